#include "controls/CPopupList.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include "controls/PanelFonts.h"

#include "controls/CTypeSelector.h"

namespace km730s {

namespace {

const QColor kPenColour(27, 34, 50);
const QColor kBackground(27, 34, 50);
const QColor kSelection(13, 133, 138);

}  // namespace

CPopupListBox::CPopupListBox(CPopupList* popup) : QWidget(popup), popup_(popup) {
  font_ = PanelFont(itemHeight_);
  boldFont_ = font_;
  boldFont_.setBold(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void CPopupListBox::SetItemFont(const QFont& font, int cellHeight) {
  font_ = font;
  boldFont_ = font;
  boldFont_.setBold(true);
  itemHeight_ = cellHeight > 0 ? cellHeight : QFontMetrics(font).height();
  update();
}

int CPopupListBox::AddString(const QString& text) {
  items_.push_back(Item{text, QColor(255, 255, 255), QColor(255, 255, 255)});
  update();
  return count() - 1;
}

QString CPopupListBox::Text(int index) const {
  if (index < 0 || index >= count()) return QString();
  return items_[static_cast<size_t>(index)].text;
}

void CPopupListBox::SetCurSel(int index) {
  if (index < 0 || index >= count()) index = -1;
  if (index == current_) return;
  current_ = index;
  update();
}

int CPopupListBox::ItemAt(QPoint point) const {
  for (int i = 0; i < count(); ++i) {
    if (QRect(0, i * itemHeight_, width(), itemHeight_).contains(point)) return i;
  }
  return -1;
}

void CPopupListBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.setFont(font_);
  for (int i = 0; i < count(); ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    const bool selected = i == current_;
    const QRect grown = QRect(0, i * itemHeight_, width(), itemHeight_).adjusted(-1, -1, 1, 1);
    painter.fillRect(grown, selected ? kSelection : kBackground);
    painter.setPen(kPenColour);
    painter.drawRect(grown.adjusted(0, 0, -1, -1));
    painter.setPen(selected ? item.highlightColour : item.textColour);
    const QRect textBox(4, grown.top(), grown.right() + 1 - 5 - 4, grown.height());
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, item.text);
  }
}

void CPopupListBox::mouseMoveEvent(QMouseEvent* event) {
  // Hot tracking: the item under the pointer is the selection.
  const int index = ItemAt(event->position().toPoint());
  if (index >= 0) SetCurSel(index);
  event->accept();
}

void CPopupListBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const int index = ItemAt(event->position().toPoint());
  if (index < 0) return;
  SetCurSel(index);
  popup_->OnSelectionChosen();
}

void CPopupListBox::keyPressEvent(QKeyEvent* event) {
  if (count() == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int last = count() - 1;
  const int visible = std::max(1, height() / std::max(1, itemHeight_));
  int index = current_;
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
      index = std::min(current_ + 1, last);
      break;
    case Qt::Key_Up:
    case Qt::Key_Left:
      index = std::max(current_ - 1, 0);
      break;
    case Qt::Key_Home:
      index = 0;
      break;
    case Qt::Key_End:
      index = last;
      break;
    case Qt::Key_PageDown:
      index = std::min(current_ + visible, last);
      break;
    case Qt::Key_PageUp:
      index = std::max(current_ - visible, 0);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  SetCurSel(index);
  popup_->OnSelectionChosen();
}

void CPopupListBox::focusOutEvent(QFocusEvent* event) {
  // Losing the focus closes the list. The popup's own focus hand-over does
  // not, nor does a click on the bar: the bar hands the focus straight back.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (QApplication::focusWidget() == popup_->owner()) return;
  popup_->HidePopup();
}

CPopupList::CPopupList(CTypeSelector* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), owner_(owner), list_(new CPopupListBox(this)) {
  setFocusProxy(list_);
  list_->show();
}

// The list goes first, while this window is still whole: a list that holds
// the focus is told it lost it as it is destroyed, and its handler must not
// reach a popup that is already half gone.
CPopupList::~CPopupList() {
  delete list_;
  list_ = nullptr;
}

void CPopupList::ShowAt(const QRect& screenRect) {
  setGeometry(screenRect);
  list_->setGeometry(rect());
  shown_ = true;
  show();
  list_->setFocus(Qt::PopupFocusReason);
}

void CPopupList::HidePopup() {
  shown_ = false;
  // Hot tracking moved the selection; without a choice it is the caption's item again.
  list_->SetCurSel(owner_->CaptionIndex());
  if (isVisible()) hide();
}

void CPopupList::OnSelectionChosen() {
  const int chosen = list_->GetCurSel();
  // A choice counts only while the pointer is over the popup; a key pressed
  // with the pointer elsewhere abandons the change.
  const bool over = geometry().contains(QCursor::pos());
  HidePopup();
  if (over) owner_->OnPopupChoice(chosen);
}

void CPopupList::resizeEvent(QResizeEvent*) { list_->setGeometry(rect()); }

void CPopupList::mousePressEvent(QMouseEvent* event) {
  // Qt routes presses outside an open popup here. A press on the selector's
  // bar closes the list and must not reopen it, so it is not replayed there.
  const QPoint global = event->globalPosition().toPoint();
  if (!rect().contains(event->position().toPoint())) {
    const QRect bar(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
    setAttribute(Qt::WA_NoMouseReplay, bar.contains(global));
    HidePopup();
  }
  event->accept();
}

void CPopupList::hideEvent(QHideEvent* event) {
  shown_ = false;
  if (list_) list_->SetCurSel(owner_->CaptionIndex());
  QWidget::hideEvent(event);
}

}  // namespace km730s
