#pragma once
// Tells the second press of a double click from a fresh press. Qt 6 delivers
// that press as an ordinary press before the double-click event; the controls
// give it no behaviour of their own, as the platform's double click gets none.
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace km730s {

class DoubleClickFilter {
 public:
  // True when this press completes a double click with the previous one.
  bool IsSecondPress(const QMouseEvent& event) {
    const QPoint where = event.globalPosition().toPoint();
    const bool second =
        havePrevious_ && event.button() == previousButton_ &&
        event.timestamp() - previousTime_ < static_cast<quint64>(QApplication::doubleClickInterval()) &&
        (where - previousPos_).manhattanLength() <= QApplication::styleHints()->mouseDoubleClickDistance();
    // A third press starts over, as the platform does.
    havePrevious_ = !second;
    previousTime_ = event.timestamp();
    previousPos_ = where;
    previousButton_ = event.button();
    return second;
  }

 private:
  bool havePrevious_ = false;
  quint64 previousTime_ = 0;
  QPoint previousPos_;
  Qt::MouseButton previousButton_ = Qt::NoButton;
};

}  // namespace km730s
