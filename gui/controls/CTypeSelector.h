#pragma once
// The 64 x 14 drop-down bar of a band's filter type. A click opens a CPopupList
// under it, the wheel steps through the items; every choice is emitted as
// typeChanged(notifyId, index) through the event loop (UM_TYPE_CHANGED).
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRect>

#include "controls/DoubleClickFilter.h"
#include "controls/SkinImages.h"

namespace km730s {

class CPopupList;
class CPopupListBox;

// The popup's screen rectangle under a bar: it overlaps the bar's bottom row
// and is as tall as its items (at most maxHeight).
QRect PopupPlacement(const QRect& barOnScreen, int popupWidth, int count, int itemHeight, int maxHeight);

// Wheel deltas that add up to whole notches; smaller deltas are kept.
class SelectorWheel {
 public:
  // The index step for a delta (-1, 0 or +1), given toward-user as negative.
  int Add(int delta);

 private:
  int accumulator_ = 0;
};

class CTypeSelector : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kMaxPopupHeight = 100;
  static constexpr int kFontHeight = 12;  // caption and list items

  explicit CTypeSelector(QWidget* parent = nullptr);
  ~CTypeSelector() override;

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  void SetBitmaps(int normal, int hover);
  // Creates the popup; `ownerDialog` is recorded, notifyId is the first
  // argument of typeChanged.
  bool CreatePopup(QWidget* ownerDialog, int notifyId);
  void AddString(const QString& text);
  // Selects and shows an item without notifying. Safe from any thread.
  void SetCurSel(int index);
  int GetCurSel() const;
  // The item the caption shows (-1 before the first): the list opens on it and
  // returns to it when it closes without a choice.
  int CaptionIndex() const { return captionIndex_; }

  int notifyId() const { return notifyId_; }
  CPopupList* popup() const { return popup_; }
  CPopupListBox* list() const;
  bool IsPopupShown() const;
  QRect popupRect() const { return popupRect_; }
  bool IsHovering() const { return hovering_; }

  // The popup's report of a choice (sent, handled at once).
  void OnPopupChoice(int index);

 signals:
  void typeChanged(int notifyId, int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void OpenPopup();
  void Post(int index);

  SkinImages images_;
  DoubleClickFilter doubleClick_;
  int controlId_ = 0;
  int normalImage_ = 0;
  int hoverImage_ = 0;
  QColor textColour_{255, 255, 255};
  QFont font_;
  bool hovering_ = false;
  CPopupList* popup_ = nullptr;
  int popupWidth_ = 0;
  QWidget* ownerDialog_ = nullptr;
  int notifyId_ = 0;
  int captionIndex_ = -1;
  QRect popupRect_;
  SelectorWheel wheel_;
};

}  // namespace km730s
