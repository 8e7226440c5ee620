#include "response/GraphPainting.h"

#include <QFontMetrics>
#include <QPen>
#include <QString>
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
    painter.fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(), kChartBackground);
  }
  painter.setPen(kLabelColour);
  painter.drawText(x, y + metrics.ascent(), text);
}

}  // namespace

const QFont& LabelFont() {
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
