#pragma once
// The faces the skin is drawn for, with metric-compatible stand-ins for
// machines that lack them (Liberation Sans has Arial's widths, so texts fit the
// same bars); CJK glyphs fall back per character to a face that has them.
#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace km730s {

// The panel's text face for a cell (ascent + descent) of `cellHeight` pixels,
// the height the controls' font descriptions give; Qt's pixel size is the em,
// which for these faces is about an eighth smaller than the cell.
inline QFont PanelFont(int cellHeight) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial Unicode MS"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setStyleHint(QFont::SansSerif);
  int pixelSize = cellHeight;
  font.setPixelSize(pixelSize);
  while (pixelSize > 1 && QFontMetrics(font).height() > cellHeight) font.setPixelSize(--pixelSize);
  return font;
}

// The chart's label face: Arial Black, or a bold Arial-width face in its place.
inline QFont ChartLabelFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Black);
  return font;
}

}  // namespace km730s
