#pragma once
// The equalizer response chart (log frequency axis, dB axis, summed curve and
// draggable band markers) and, in picture mode, a clickable slot image.
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "controls/DoubleClickFilter.h"
#include "response/FilterMath.h"
#include "response/GraphDragTool.h"
#include "response/GraphMapping.h"
#include "response/GraphMarker.h"

namespace km730s {

class CResponseGraph : public QWidget, private GraphDragTool::Sink {
  Q_OBJECT

 public:
  static constexpr int kMaxPoints = 15;
  static constexpr int kSeriesCount = 3;
  using PointArray = std::array<double, kMaxPoints>;
  using BandCurves = std::array<Curve, kEditableBands>;

  explicit CResponseGraph(QWidget* parent = nullptr);
  ~CResponseGraph() override;

  // Picture mode: shows skin image `skinId` and takes its size.
  void SetPicture(int skinId);
  bool IsPicture() const { return mode_ == Mode::kPicture; }
  // The id carried by clickedId() in picture mode.
  void SetControlId(int id) { controlId_ = id; }
  int ControlId() const { return controlId_; }

  void SetYMax(double value) { yMax_ = value; }
  void SetYMin(double value) { yMin_ = value; }
  double YMin() const { return yMin_; }
  double YMax() const { return yMax_; }

  // series is 1, 2 or 3; index 0..240. Out-of-range calls are ignored.
  void SetSeriesValue(int series, int index, double value);
  void ClearSeries(int series);
  void SetXValue(int index, double value);

  // Each band's own response, drawn thin under the summed curve while shown
  // (off by default).
  void SetBandCurves(const BandCurves& curves) { bandCurves_ = curves; }
  void SetBandCurvesShown(bool shown);
  bool BandCurvesShown() const { return bandCurvesShown_; }

  // Between the press on a marker and its release.
  bool IsDragging() const;

  // Band changes are emitted as graphNotify() only while a target is set.
  void SetNotifyTarget(QObject* target) { notifyTarget_ = target; }
  // Number of markers; only the value at the first paint counts.
  void SetPointCount(int count) { pointCount_ = count; }
  void SetLocked(bool locked) { locked_ = locked; }
  bool IsLocked() const { return locked_; }

  // Band values by band index: written before RefreshPoints, read when notified.
  PointArray& pointGain() { return pointGain_; }
  const PointArray& pointGain() const { return pointGain_; }
  PointArray& pointFreq() { return pointFreq_; }
  const PointArray& pointFreq() const { return pointFreq_; }

  // Moves every marker to its band's pointGain/pointFreq and repaints.
  void RefreshPoints();
  // Makes band b's marker the only selected one; no repaint.
  void SelectPoint(int band);
  int selectedPoint() const { return selectedPoint_; }

  // The plot area for the current size.
  PlotRect plotRect() const { return PlotRectFor(width(), height()); }
  // Empty until the first paint in chart mode.
  const std::vector<GraphMarker>& Markers() const { return markers_; }

 signals:
  // UM_GRAPH_NOTIFY: band index, 1 while dragging, 0 for press, release and key nudge.
  // Connect directly: the owner must handle it before the graph goes on.
  void graphNotify(int bandIndex, int dragging);
  // Picture mode: one per click, with the control id.
  void clickedId(int id);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Mode { kChart, kPicture };

  // GraphDragTool::Sink
  void NotifyOwner(int band, int dragging) override;
  void DeriveValues(int band) override;
  void SetSelectedPoint(int band) override { selectedPoint_ = band; }
  void Repaint() override { update(); }

  void FirstPaintSetup();
  void PaintChart(QPainter& painter);
  void PaintMarkers(QPainter& painter) const;
  void PaintCurve(QPainter& painter, const PlotRect& plot) const;
  void PaintBandCurves(QPainter& painter, const PlotRect& plot) const;
  QPolygonF CurvePolygon(const PlotRect& plot, const Curve& values) const;
  void HandleArrow(int dx, int dy);

  Mode mode_ = Mode::kChart;
  QPixmap picture_;
  int controlId_ = 0;
  double yMin_ = 0.0;
  double yMax_ = 100.0;
  std::array<Curve, kSeriesCount> series_{};
  BandCurves bandCurves_{};
  bool bandCurvesShown_ = false;
  Curve xValues_{};
  PointArray pointGain_{};
  PointArray pointFreq_{};
  int pointCount_ = 5;
  std::vector<GraphMarker> markers_;
  int selectedPoint_ = -1;
  bool locked_ = false;
  QPointer<QObject> notifyTarget_;
  std::unique_ptr<GraphDragTool> dragTool_;
  DoubleClickFilter doubleClick_;
  bool firstPaintDone_ = false;
};

}  // namespace km730s
