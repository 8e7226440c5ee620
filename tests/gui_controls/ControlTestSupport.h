#pragma once
// Event and picture helpers shared by the control tests.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

#include "controls/Skin.h"

namespace km730s::test {

// Delivers everything posted so far (the controls' posted notifications).
inline void Drain() { QCoreApplication::sendPostedEvents(); }

// A pointer move with no button held, delivered to the widget.
inline void Hover(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

inline void Leave(QWidget* widget) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget, &leave);
}

inline void Wheel(QWidget* widget, int delta, QPoint at = QPoint(5, 5)) {
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

// A press or release with an explicit timestamp, for double-click sequences.
inline void MouseAt(QWidget* widget, QEvent::Type type, QPoint at, quint64 time) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  event.setTimestamp(time);
  QApplication::sendEvent(widget, &event);
}

inline QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline QImage SkinImage(int id) { return SkinPixmap(id, 1.0).toImage().convertToFormat(QImage::Format_RGB32); }

inline QColor PixelAt(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// True when the two images agree over the rectangle.
inline bool SameRegion(const QImage& a, const QImage& b, const QRect& region) {
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

inline int CountColour(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)) == colour) ++n;
  return n;
}

// The second arguments of every emission of a (id, value) signal.
inline QList<int> Values(const QSignalSpy& spy) {
  QList<int> values;
  for (const QList<QVariant>& call : spy) values.push_back(call.at(1).toInt());
  return values;
}

}  // namespace km730s::test
