/*
 * Draws either a skin picture or a response chart with numbered markers, and turns mouse and key
 * input into marker movement. The first paint in chart mode builds the markers and the drag tool
 * from the values set so far; before that, chart input finds no tool to act on. Marker positions
 * in pixels and stored gain and frequency are two forms of the same state: RefreshPoints goes from
 * values to pixels, DeriveValues from pixels to values.
 */
#include "response/CResponseGraph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "controls/Skin.h"
#include "response/GraphGrid.h"
#include "response/GraphPainting.h"

namespace km730s {
namespace {

PixelPoint ToPixel(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

// Points on the edges count as inside: with right at 300, x = 300 is still in the plot and 301 is
// not.
bool Outside(const PlotRect& plot, PixelPoint p) {
  return p.x < plot.left || p.y < plot.top || p.x > plot.right || p.y > plot.bottom;
}

bool IsArrow(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

CResponseGraph::CResponseGraph(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole client area, so no erase is needed.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Focus is taken by hand on an accepted press: a locked graph must not take it.
  setFocusPolicy(Qt::NoFocus);
}

CResponseGraph::~CResponseGraph() = default;

void CResponseGraph::SetPicture(int skinId) {
  picture_ = SkinPixmap(skinId, devicePixelRatioF());
  mode_ = Mode::kPicture;
  const QSize size = SkinSize(skinId);
  // An image with an empty size leaves the widget at its current size.
  if (!size.isEmpty()) resize(size);
}

// Series are numbered from 1 but stored from 0, so series 1 goes to series_[0]. Out-of-range
// numbers are ignored. No repaint is requested here, so a caller can fill a whole curve and then
// ask for one.
void CResponseGraph::SetSeriesValue(int series, int index, double value) {
  if (series < 1 || series > kSeriesCount || index < 0 || index >= static_cast<int>(kGridSize)) return;
  series_[series - 1][index] = value;
}

void CResponseGraph::ClearSeries(int series) {
  if (series < 1 || series > kSeriesCount) return;
  series_[series - 1].fill(0.0);
}

void CResponseGraph::SetXValue(int index, double value) {
  if (index < 0 || index >= static_cast<int>(kGridSize)) return;
  xValues_[index] = value;
}

void CResponseGraph::SetBandCurvesShown(bool shown) {
  if (shown == bandCurvesShown_) return;
  bandCurvesShown_ = shown;
  update();
}

// The button must be down and the press must have hit a marker. Before the drag tool exists the
// answer is false.
bool CResponseGraph::IsDragging() const { return dragTool_ && dragTool_->ButtonDown() && dragTool_->MarkerHit(); }

// Call this after changing stored gains or frequencies, or the markers stay at their old pixels.
// Before the first paint there are no markers and it just requests a repaint.
void CResponseGraph::RefreshPoints() {
  const PlotRect plot = plotRect();
  for (GraphMarker& marker : markers_) {
    marker.centre = MarkerPosition(plot, pointGain_[marker.band], pointFreq_[marker.band]);
  }
  update();
}

// Every marker and the tool's current one are deselected first, so a band without a marker leaves
// none marked. The change becomes visible with the next paint.
void CResponseGraph::SelectPoint(int band) {
  for (GraphMarker& marker : markers_) marker.selected = false;
  if (dragTool_) dragTool_->ClearCurrent();
  auto it = std::find_if(markers_.begin(), markers_.end(), [band](const GraphMarker& m) { return m.band == band; });
  if (it == markers_.end()) return;
  it->selected = true;
  selectedPoint_ = band;
}

void CResponseGraph::NotifyOwner(int band, int dragging) { emit graphNotify(band, dragging); }

// Reads the marker's pixel centre, so the marker has to be moved before this is called. An unknown
// band changes nothing.
void CResponseGraph::DeriveValues(int band) {
  auto it = std::find_if(markers_.begin(), markers_.end(), [band](const GraphMarker& m) { return m.band == band; });
  if (it == markers_.end()) return;
  const BandValues values = ValuesFromMarker(plotRect(), it->centre);
  pointGain_[band] = values.gain;
  pointFreq_[band] = values.freq;
}

bool CResponseGraph::event(QEvent* event) {
  // Every key press addressed to the graph ends here, Tab included, so no
  // dialog or shortcut handling acts on the arrows meant for the markers.
  if (event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  // Qt sends this event before it matches shortcuts. Accepting it makes the arrow arrive as an
  // ordinary key press instead of triggering a shortcut.
  if (event->type() == QEvent::ShortcutOverride && IsArrow(static_cast<QKeyEvent*>(event)->key())) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void CResponseGraph::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || locked_) return;
  // A double click acts as one click: its second press (and so its release) does nothing.
  if (doubleClick_.IsSecondPress(*event)) return;
  setFocus(Qt::MouseFocusReason);
  // In picture mode the graph acts like a button that reports its id on the press, not on the
  // release.
  if (mode_ == Mode::kPicture) {
    emit clickedId(controlId_);
    return;
  }
  if (dragTool_) dragTool_->Press(ToPixel(event), event->modifiers().testFlag(Qt::ControlModifier));
}

void CResponseGraph::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (mode_ != Mode::kChart || !dragTool_) return;
  const PixelPoint p = ToPixel(event);
  // Leaving the plot is passed to the tool as a release, even though the mouse button may still be
  // down.
  if (Outside(plotRect(), p)) {
    dragTool_->Release(p);
  } else {
    dragTool_->Move(p);
  }
}

void CResponseGraph::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || mode_ != Mode::kChart || !dragTool_) return;
  dragTool_->Release(ToPixel(event));
}

// QWidget's default handler would forward this to mousePressEvent, so the override keeps it from
// acting as another press.
void CResponseGraph::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CResponseGraph::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (locked_ || mode_ == Mode::kPicture) return;
  setFocus(Qt::OtherFocusReason);
  switch (event->key()) {
    case Qt::Key_Left:
      HandleArrow(-1, 0);
      break;
    case Qt::Key_Up:
      HandleArrow(0, -1);
      break;
    case Qt::Key_Right:
      HandleArrow(1, 0);
      break;
    case Qt::Key_Down:
      HandleArrow(0, 1);
      break;
    default:
      update();
      break;
  }
}

// Steps are in widget directions, where y grows downwards, so Up arrives as dy = -1. A negative
// band from Nudge means there is nothing to derive or report. The values are derived before the
// signal, so a receiver reading them gets the new ones.
void CResponseGraph::HandleArrow(int dx, int dy) {
  if (dragTool_) {
    const int band = dragTool_->Nudge(dx, dy);
    if (band >= 0) {
      DeriveValues(band);
      // Key nudges use the graph's own target, which may have changed since the first paint.
      if (notifyTarget_) emit graphNotify(band, 0);
    }
  }
  update();
}

// Runs once, so the point count and the starting values must be set before the first paint. The
// clamp keeps the loop within kMaxPoints and turns a negative count into no markers.
void CResponseGraph::FirstPaintSetup() {
  firstPaintDone_ = true;
  if (mode_ != Mode::kChart) return;
  const PlotRect plot = plotRect();
  const int count = std::clamp(pointCount_, 0, kMaxPoints);
  markers_.clear();
  for (int b = 0; b < count; ++b) {
    markers_.push_back(GraphMarker::Create(b, MarkerPosition(plot, pointGain_[b], pointFreq_[b]), plot));
  }
  dragTool_ = std::make_unique<GraphDragTool>(markers_, plot, !notifyTarget_.isNull(), static_cast<Sink&>(*this));
}

void CResponseGraph::paintEvent(QPaintEvent* /*event*/) {
  if (!firstPaintDone_) FirstPaintSetup();
  QPainter painter(this);
  if (mode_ == Mode::kPicture) {
    // The black fill shows through where the picture is transparent, and covers the area when
    // there is no picture.
    painter.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) painter.drawPixmap(rect(), picture_);
    return;
  }
  PaintChart(painter);
}

// The order of the calls is the stacking order: grid at the bottom, then band curves and markers,
// with the summed curve on top.
void CResponseGraph::PaintChart(QPainter& painter) {
  const PlotRect plot = plotRect();
  painter.fillRect(rect(), kChartBackground);
  PaintGrid(painter, BuildGrid(plot, yMin_, yMax_));
  if (bandCurvesShown_) PaintBandCurves(painter, plot);
  PaintMarkers(painter);
  PaintCurve(painter, plot);
}

void CResponseGraph::PaintMarkers(QPainter& painter) const {
  painter.setFont(LabelFont());
  const int r = GraphMarker::kDrawRadius;
  for (const GraphMarker& marker : markers_) {
    // The square is centred on the marker: a radius of 8 around x = 50 would span 42 to 58. The
    // same square centres the number.
    const QRect square(marker.centre.x - r, marker.centre.y - r, 2 * r, 2 * r);
    painter.setPen(QPen(marker.selected ? kMarkerSelectedColour : kMarkerPenColour, 2));
    painter.setBrush(kMarkerFill);
    painter.drawEllipse(square);
    painter.setPen(kMarkerPenColour);
    painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(marker.number));
  }
  painter.setBrush(Qt::NoBrush);
}

// Grid entries outside the drawn frequency range are skipped, so the result can be shorter than
// the grid or even empty. Callers therefore check for two points before drawing.
QPolygonF CResponseGraph::CurvePolygon(const PlotRect& plot, const Curve& values) const {
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(kGridSize));
  for (std::size_t i = 0; i < kGridSize; ++i) {
    const double f = xValues_[i];
    if (f < kGraphMinFreq || f > kGraphMaxFreq) continue;
    points.append(QPointF(FreqToX(plot, f), ValueToY(plot, values[i], yMin_, yMax_)));
  }
  return points;
}

void CResponseGraph::PaintCurve(QPainter& painter, const PlotRect& plot) const {
  Curve sum;
  // The series are added point by point: 3, -1 and 2 at one index draw as 4.
  for (std::size_t i = 0; i < kGridSize; ++i) sum[i] = series_[0][i] + series_[1][i] + series_[2][i];
  const QPolygonF points = CurvePolygon(plot, sum);
  if (points.size() < 2) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kCurveColour, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  painter.drawPolyline(points);
  // Switched off again so that later drawing with the same painter is not smoothed.
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void CResponseGraph::PaintBandCurves(QPainter& painter, const PlotRect& plot) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (int b = 0; b < kEditableBands; ++b) {
    const QPolygonF points = CurvePolygon(plot, bandCurves_[b]);
    // A band with too few points is passed over and the remaining bands are still drawn.
    if (points.size() < 2) continue;
    painter.setPen(QPen(BandCurveColour(b), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(points);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace km730s
