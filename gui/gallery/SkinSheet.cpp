#include "gallery/SkinSheet.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include "controls/Skin.h"

namespace km730s {
namespace {

// Small images are blown up so single pixels show; the big ones are shown at 1x
// (at 2x device pixels, which is how a high-DPI screen sees them).
int Zoom(QSize size) {
  if (size.width() >= 600) return 1;
  if (size.width() >= 200) return 1;
  if (size.width() <= 16) return 8;
  return size.height() >= 100 ? 3 : 4;
}

}  // namespace

QImage RenderSkinSheet() {
  struct Cell {
    int id;
    QRect rect;
  };
  constexpr int kWidth = 1100, kGap = 14, kLabel = 14;
  std::vector<Cell> cells;
  int x = kGap, y = kGap, rowHeight = 0;
  for (const int id : SkinIds()) {
    const QSize size = SkinSize(id) * Zoom(SkinSize(id));
    if (x + size.width() + kGap > kWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kLabel + kGap;
      rowHeight = 0;
    }
    cells.push_back({id, QRect(QPoint(x, y + kLabel), size)});
    x += size.width() + kGap;
    rowHeight = std::max(rowHeight, size.height());
  }
  QImage sheet(kWidth, y + rowHeight + kLabel + kGap, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(120, 124, 130));
  QPainter painter(&sheet);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  for (const Cell& cell : cells) {
    painter.setPen(Qt::black);
    painter.drawText(cell.rect.left(), cell.rect.top() - 3, QString::number(cell.id));
    const int zoom = cell.rect.width() / SkinSize(cell.id).width();
    // Drawn from the high-DPI rendering where the zoom allows, else from the
    // 1x pixels enlarged without smoothing.
    const QPixmap pixmap = SkinPixmap(cell.id, zoom >= 2 ? 2.0 : 1.0);
    painter.drawPixmap(cell.rect, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
  }
  return sheet;
}

}  // namespace km730s
