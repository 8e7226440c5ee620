/*
 * Paints one centred line of text, either straight over the parent's pixels or over a fill colour
 * and a bitmap. The setters record state and request a repaint where one is needed, and paintEvent
 * reads that state when Qt next draws.
 */
#include "controls/CTipLabel.h"

#include <QPainter>
#include <QThread>
#include "controls/PanelFonts.h"

namespace km730s {

CTipLabel::CTipLabel(QWidget* parent) : QWidget(parent) { font_ = PanelFont(16); }

void CTipLabel::SetText(const QString& text) {
  // The queued call carries its own copy of the text, and text_ is written here only on the
  // label's thread.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, text] { SetText(text); }, Qt::QueuedConnection);
    return;
  }
  if (text == text_) return;
  text_ = text;
  update();
}

void CTipLabel::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void CTipLabel::SetBitmap(int id) {
  bitmap_ = id;
  const QSize size = SkinImages::Size(id);
  if (size.isValid()) setFixedSize(size);
  update();
}

void CTipLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A transparent label paints nothing behind its text: Qt composes the
  // parent's current pixels under it.
  if (!transparent_) {
    painter.fillRect(rect(), fillColour_);
    const QPixmap& image = images_.Get(bitmap_, devicePixelRatioF());
    if (!image.isNull()) painter.drawPixmap(0, 0, image);
  }
  if (text_.isEmpty()) return;
  painter.setFont(font_);
  painter.setPen(textColour_);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace km730s
