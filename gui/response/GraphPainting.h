#pragma once
// Drawing resources of the chart and the painting of its static layer.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <vector>

#include "response/GraphGrid.h"

namespace km730s {

inline const QColor kChartBackground{0, 14, 25};
inline const QColor kGridColour{52, 77, 98};
inline const QColor kLabelColour{255, 255, 255};
inline const QColor kCurveColour{163, 213, 206};
inline const QColor kMarkerPenColour{0, 0, 0};
inline const QColor kMarkerSelectedColour{255, 0, 0};
inline const QColor kMarkerFill{255, 255, 255};

// The colour of band b's own curve (b = 0..6), one apart from each other and
// from the summed curve.
QColor BandCurveColour(int band);

// "Arial Black" sized to a 12 px cell (ascent + descent), whatever face Qt falls back to.
const QFont& LabelFont();

// Grid lines and labels, in the order given.
void PaintGrid(QPainter& painter, const std::vector<GridItem>& items);

}  // namespace km730s
