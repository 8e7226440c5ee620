/*
 * Paints the static grid from prepared items and supplies the chart's label font and band colours.
 * PaintGrid follows the list order, drawing an item's line before its label, so later items cover
 * earlier ones.
 */
#include "response/GraphPainting.h"

#include <QFontMetrics>
#include <QPen>
#include <QString>
#include <iterator>
#include "controls/PanelFonts.h"

namespace km730s {
namespace {

constexpr int kLabelCellHeight = 12;

QFont MakeLabelFont() { return FitCellHeight(ChartLabelFont(), kLabelCellHeight); }

QPen GridPenFor(GridPen pen) {
  if (pen == GridPen::kMajor) return QPen(kGridColour, 2, Qt::SolidLine, Qt::FlatCap);
  return QPen(kGridColour, 1, Qt::DotLine, Qt::FlatCap);
}

void PaintLabel(QPainter& painter, const QFontMetrics& metrics, const GridLabel& label) {
  const QString text = QString::fromStdString(label.text);
  const int x = label.topLeft.x;
  const int y = label.topLeft.y;
  if (label.opaque) {
    // The box hides whatever was drawn beneath the text, so it has to come before drawText.
    painter.fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(), kChartBackground);
  }
  painter.setPen(kLabelColour);
  // drawText takes the baseline, so the ascent is added to the label's top.
  painter.drawText(x, y + metrics.ascent(), text);
}

}  // namespace

QColor BandCurveColour(int band) {
  static const QColor kColours[] = {{239, 83, 80},  {255, 167, 38}, {212, 225, 87}, {102, 187, 106},
                                    {66, 165, 245}, {126, 87, 194}, {236, 64, 122}};
  constexpr int kCount = static_cast<int>(std::size(kColours));
  // The double modulo keeps negative bands in range: -1 gives 6, and 7 wraps to 0.
  return kColours[((band % kCount) + kCount) % kCount];
}

const QFont& LabelFont() {
  // Built on first use, since a QFont needs the GUI application to exist.
  static const QFont font = MakeLabelFont();
  return font;
}

void PaintGrid(QPainter& painter, const std::vector<GridItem>& items) {
  painter.setFont(LabelFont());
  const QFontMetrics metrics(LabelFont());
  for (const GridItem& item : items) {
    if (item.hasLine) {
      painter.setPen(GridPenFor(item.line.pen));
      painter.drawLine(item.line.from.x, item.line.from.y, item.line.to.x, item.line.to.y);
    }
    if (item.hasLabel) PaintLabel(painter, metrics, item.label);
  }
}

}  // namespace km730s
