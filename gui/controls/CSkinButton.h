#pragma once
// The skinned push button of the panel's windows and, captionless with 11 x 4
// colour images, the segments of the level meters. Its picture depends on the
// check state (set by the parent), the pointer and enabled state. Clicks come
// as QAbstractButton::clicked and as clickedId(controlId).
#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include "controls/SkinImages.h"

namespace km730s {

// Which image a skinned button shows for its state.
struct SkinButtonImages {
  int offNormal = 0, offHover = 0, offPressed = 0;
  int onNormal = 0, onHover = 0, onPressed = 0;
  int disabledOff = 0, disabledOn = 0;

  int Choose(bool enabled, bool checked, bool hovering, bool pressed) const;
};

// The lit image of level-meter segment `row` (0 at the top of 30): red for
// rows 0-4, yellow for 5-9, green below.
int MeterSegmentOnImage(int row);

class CSkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CSkinButton(QWidget* parent = nullptr);

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  // Off normal/hover/pressed, on normal/hover/pressed; an on id of 0 takes the
  // matching off id. The control takes the off normal image's size.
  void SetBitmaps(int offNormal, int offHover, int offPressed, int onNormal = 0, int onHover = 0, int onPressed = 0);
  void SetDisabledBitmaps(int offId, int onId);
  // Repaints only when the state changes. Safe to call from any thread.
  void SetCheck(int state);
  int GetCheck() const { return check_; }

  bool IsHovering() const { return hovering_; }
  int CurrentImage() const;
  int paintCount() const { return paintCount_; }

 signals:
  void clickedId(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SkinButtonImages ids_;
  SkinImages images_;
  int controlId_ = 0;
  int check_ = 0;
  bool hovering_ = false;
  bool pressed_ = false;
  QColor textColour_{255, 255, 255};
  QFont font_;
  int paintCount_ = 0;
};

}  // namespace km730s
