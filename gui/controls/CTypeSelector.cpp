/*
 * Drives a drop-down choice: the bar draws a hover-dependent image and a caption, while the items
 * live in a popup that CreatePopup must build before AddString, SetCurSel or the wheel has an
 * effect. captionIndex_ holds the item the bar shows, and OpenPopup puts the list back on it.
 * Wheel steps and popup choices end in Post, which emits typeChanged from the event loop;
 * SetCurSel alone changes the display silently.
 */
#include "controls/CTypeSelector.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include "controls/PanelFonts.h"

#include "controls/CPopupList.h"

namespace km730s {

// A bar at y 100 and 14 high has its bottom at 114; three items of 12 give h = 36, so the popup
// starts at y 113 and is 37 high. An empty list gets the full maxHeight.
QRect PopupPlacement(const QRect& barOnScreen, int popupWidth, int count, int itemHeight, int maxHeight) {
  int h = maxHeight;
  if (count > 0 && count * itemHeight < h) h = count * itemHeight;
  // From one pixel above the bar's bottom edge down to bottom + h.
  const int bottom = barOnScreen.top() + barOnScreen.height();
  return QRect(barOnScreen.left(), bottom - 1, popupWidth, h + 1);
}

// Three deltas of 40 add up to 120 and give one step of -1. Clamping drops any surplus, so 100
// followed by 120 also yields a single step, and a turn in the other direction first uses up the
// kept amount.
int SelectorWheel::Add(int delta) {
  accumulator_ = std::clamp(accumulator_ + delta, -120, 120);
  int step = 0;
  if (accumulator_ == -120) step = 1;  // toward the user: next item
  if (accumulator_ == 120) step = -1;
  if (step != 0) accumulator_ = 0;
  return step;
}

CTypeSelector::CTypeSelector(QWidget* parent) : QAbstractButton(parent) {
  font_ = PanelFont(kFontHeight);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

// The popup goes while the selector is whole: closing it reads the caption's item.
CTypeSelector::~CTypeSelector() {
  delete popup_;
  popup_ = nullptr;
}

void CTypeSelector::SetBitmaps(int normal, int hover) {
  normalImage_ = normal;
  hoverImage_ = hover;
  const QSize size = SkinImages::Size(normal);
  if (size.isValid()) setFixedSize(size);
  update();
}

bool CTypeSelector::CreatePopup(QWidget* ownerDialog, int notifyId) {
  delete popup_;
  // The popup keeps the width the bar has now, so SetBitmaps must come first for the two to match.
  popupWidth_ = width();
  popup_ = new CPopupList(this);
  popup_->list()->SetItemFont(font_, kFontHeight);
  notifyId_ = notifyId;
  ownerDialog_ = ownerDialog;
  return true;
}

void CTypeSelector::AddString(const QString& text) {
  if (popup_) popup_->list()->AddString(text);
}

CPopupListBox* CTypeSelector::list() const { return popup_ ? popup_->list() : nullptr; }

bool CTypeSelector::IsPopupShown() const { return popup_ && popup_->IsShown(); }

void CTypeSelector::SetCurSel(int index) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, index] { SetCurSel(index); }, Qt::QueuedConnection);
    return;
  }
  if (!popup_) return;
  popup_->list()->SetCurSel(index);
  // Read back from the list, so the caption follows the item the list really selected.
  captionIndex_ = popup_->list()->GetCurSel();
  const QString caption = popup_->list()->Text(captionIndex_);
  if (caption == text()) return;
  setText(caption);
  repaint();
}

int CTypeSelector::GetCurSel() const { return popup_ ? popup_->list()->GetCurSel() : -1; }

void CTypeSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintSkinImage(painter, rect(), images_.Get(hovering_ ? hoverImage_ : normalImage_, devicePixelRatioF()), palette());
  const QString caption = text();
  if (caption.isEmpty()) return;
  painter.setFont(font_);
  painter.setPen(textColour_);
  // Clear of the drop-down triangle at the right end.
  painter.drawText(rect().adjusted(5, 0, -20, 0), Qt::AlignCenter | Qt::TextSingleLine, caption);
}

void CTypeSelector::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (doubleClick_.IsSecondPress(*event)) return;
  hovering_ = false;
  if (IsPopupShown()) {
    // Both are screen coordinates. The popup covers the bar's last row, so a press there leaves it
    // open.
    if (!popupRect_.contains(event->globalPosition().toPoint())) popup_->HidePopup();
  } else {
    OpenPopup();
  }
  update();
}

void CTypeSelector::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CTypeSelector::OpenPopup() {
  if (!popup_) return;
  const QRect bar(mapToGlobal(QPoint(0, 0)), size());
  CPopupListBox* items = popup_->list();
  items->SetCurSel(captionIndex_);
  popupRect_ = PopupPlacement(bar, popupWidth_, items->count(), items->itemHeight(), kMaxPopupHeight);
  popup_->ShowAt(popupRect_);
}

void CTypeSelector::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (hovering_) return;
  hovering_ = true;
  update();
}

void CTypeSelector::leaveEvent(QEvent*) {
  if (!hovering_) return;
  hovering_ = false;
  update();
}

void CTypeSelector::focusInEvent(QFocusEvent*) {
  if (IsPopupShown()) popup_->list()->setFocus(Qt::PopupFocusReason);
}

void CTypeSelector::focusOutEvent(QFocusEvent*) { hovering_ = false; }

void CTypeSelector::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!popup_) return;
  const int step = wheel_.Add(event->angleDelta().y());
  if (step == 0) return;
  const int count = popup_->list()->count();
  const int current = GetCurSel();
  // With 4 items and item 3 current, a step down gives min(4, 3) = 3; with nothing selected it
  // gives -1 + 1 = 0, the first item.
  const int index = step > 0 ? std::min(current + 1, count - 1) : std::max(current - 1, 0);
  SetCurSel(index);
  Post(index);  // also when the index stayed at the first or last item
}

void CTypeSelector::OnPopupChoice(int index) {
  // Set before the focus moves, because a popup that closes goes back to the caption's item.
  captionIndex_ = index;
  popup_->list()->SetCurSel(index);
  setText(popup_->list()->Text(index));
  // The bar stays lit until the pointer leaves it or it loses the focus.
  hovering_ = true;
  setFocus(Qt::OtherFocusReason);
  repaint();
  Post(index);
  popup_->list()->SetConfirmedIndex(index);
}

void CTypeSelector::Post(int index) {
  // The id is copied now, so a later CreatePopup cannot change the id of a notice already queued.
  const int id = notifyId_;
  QMetaObject::invokeMethod(
      this, [this, id, index] { emit typeChanged(id, index); }, Qt::QueuedConnection);
}

}  // namespace km730s
