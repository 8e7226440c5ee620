#pragma once
// The 64 x 14 bitmap spin control of one band parameter (frequency, gain or
// Q): arrows at both ends with auto-repeat, wheel and keys, and a typed value
// through CValueDlg on the middle. Every user change is emitted as
// valueChanged(controlId, value) through the event loop (UM_VALUE_CHANGED).
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QTimer>

#include "controls/DoubleClickFilter.h"
#include "controls/SkinImages.h"
#include "controls/ValueStepper.h"

namespace km730s {

class CValueButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kRepeatPeriodMs = 100;
  static constexpr int kPressHoverMs = 100;  // rest before the repeat starts
  static constexpr int kMoveHoverMs = 5;     // rest after a move before it resumes

  explicit CValueButton(QWidget* parent = nullptr);

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  // Image ids for idle, left arrow, middle and right arrow; the control takes
  // the idle image's size and keeps its position.
  void SetBitmaps(int normal, int leftHover, int middleHover, int rightHover);
  void SetDisabledBitmap(int id);
  void SetRange(int minimum, int maximum);  // the value is not re-clamped
  void SetKind(int kind);
  // Shows v (unclamped) without notifying. Safe to call from any thread: the
  // change is handed to this control's thread.
  void SetValue(int v);
  int GetValue() const { return stepper_.value(); }

  ValueZone zoneState() const { return zone_; }
  // The font the value text is drawn in: the control's font, stepped down
  // until the text fits between the arrows (TextRoom pixels, centred).
  QFont TextFont(const QString& shown) const;
  int TextRoom() const;
  // Repaint counter, so tests can see that nothing is redrawn needlessly.
  int paintCount() const { return paintCount_; }
  bool IsRepeating() const { return repeatTimer_.isActive(); }

  // The hover notice (pointer at rest): arms the auto-repeat after a press.
  void OnHover();
  // One auto-repeat tick; public so the timer can be driven deterministically.
  void OnRepeatTimer();

 signals:
  void valueChanged(int id, int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowValue();
  void ShowAndPost();
  void StepByOne(int step);
  void RunValueDialog();
  void SetZone(ValueZone zone);
  int ImageForState() const;

  ValueStepper stepper_;
  ValueZones zones_;
  SkinImages images_;
  DoubleClickFilter doubleClick_;
  int controlId_ = 0;
  int normalImage_ = 0;
  int leftImage_ = 0;
  int middleImage_ = 0;
  int rightImage_ = 0;
  int disabledImage_ = 0;
  QColor textColour_{255, 255, 255};
  QFont font_;
  bool pressed_ = false;
  bool repeatArmed_ = false;
  ValueZone zone_ = kZoneNone;
  int wheelAccumulator_ = 0;
  QTimer repeatTimer_;
  QTimer hoverTimer_;
  int paintCount_ = 0;
};

}  // namespace km730s
