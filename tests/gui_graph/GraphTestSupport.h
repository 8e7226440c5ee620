/*
 * Prepares a seven-band CResponseGraph, sends it mouse and key events, and captures what its owner
 * was told and what it painted. The set-up comes first and then Render, because the first paint
 * creates the markers that Centre looks up. Events go through sendEvent, so the graph's handlers
 * have run when a helper returns. Owner logs each notification with the frequency and gain the
 * graph holds at that instant, which lets a test tell whether values changed before or after the
 * report.
 */
#pragma once
// Helpers for driving a CResponseGraph with real events on the offscreen platform.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "response/CResponseGraph.h"
#include "response/FilterMath.h"

namespace km730s::test {

// What the owner saw at each notification, with the values it could read then.
struct Report {
  int band;
  int dragging;
  double freq;
  double gain;
  bool operator==(const Report&) const = default;
};

// The owner side: records every notification on a direct connection.
class Owner : public QObject {
 public:
  explicit Owner(CResponseGraph& graph) : graph_(graph) {
    connect(
        &graph, &CResponseGraph::graphNotify, this,
        [this](int band, int dragging) {
          reports.push_back({band, dragging, graph_.pointFreq()[band], graph_.pointGain()[band]});
        },
        Qt::DirectConnection);
  }
  std::vector<Report> reports;

 private:
  CResponseGraph& graph_;
};

// The main window's set-up: seven bands, the -15..+15 range, the grid's x values.
inline void SetUpMainGraph(CResponseGraph& graph, QObject* owner, int w = 600, int h = 200) {
  graph.resize(w, h);
  graph.SetPointCount(7);
  graph.SetNotifyTarget(owner);
  graph.SetYMin(-15.0);
  graph.SetYMax(15.0);
  for (int i = 0; i < static_cast<int>(kGridSize); ++i) graph.SetXValue(i, FrequencyGrid[i]);
  const double freqs[7] = {100, 250, 500, 1000, 2000, 5000, 10000};
  for (int b = 0; b < 7; ++b) {
    graph.pointFreq()[b] = freqs[b];
    graph.pointGain()[b] = 0.0;
  }
  // With the three series cleared, the sum is a flat 0 dB curve.
  for (int s = 1; s <= 3; ++s) graph.ClearSeries(s);
}

inline QImage Render(CResponseGraph& graph) { return graph.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // Qt names no causing button for a move; what is held goes in buttons, which is why Move passes
  // the left button and Release none.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(p), QPointF(w.mapToGlobal(p)), button, buttons, mods);
  QApplication::sendEvent(&w, &event);
}
inline void Press(QWidget& w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
}
inline void Move(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::LeftButton); }
inline void Release(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
inline void Click(QWidget& w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Press(w, p, mods);
  Release(w, p);
}

// Returns whether the event was accepted.
inline bool Key(QWidget& w, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
  return event.isAccepted();
}

inline QPoint Centre(const CResponseGraph& graph, int band) {
  // Throws if the graph has not been painted, since the marker list is empty until then.
  const PixelPoint c = graph.Markers().at(band).centre;
  return {c.x, c.y};
}

inline int CountColour(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    // QRect's right and bottom are the last pixels inside, hence the inclusive loops. The mask
    // drops the alpha byte.
    for (int x = r.left(); x <= r.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  }
  return n;
}

}  // namespace km730s::test
