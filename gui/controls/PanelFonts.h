#pragma once
// The faces the skin is drawn for, with metric-compatible stand-ins for
// machines that lack them (Liberation Sans has Arial's widths, so texts fit the
// same bars); CJK glyphs fall back per character to a face that has them.
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace km730s {

// Sizes a font so its cell (ascent + descent) is at most `cellHeight` pixels,
// the height the font descriptions give; Qt's pixel size is the em, which for
// these faces is about an eighth smaller than the cell.
inline QFont FitCellHeight(QFont font, int cellHeight) {
  int pixelSize = cellHeight;
  font.setPixelSize(pixelSize);
  while (pixelSize > 1 && QFontMetrics(font).height() > cellHeight) font.setPixelSize(--pixelSize);
  return font;
}

// Steps a font down until `text` fits `width` pixels, no smaller than
// `minPixelSize`: long captions and values stay inside their bars.
inline QFont FitWidth(QFont font, const QString& text, int width, int minPixelSize) {
  while (font.pixelSize() > minPixelSize && QFontMetrics(font).horizontalAdvance(text) > width) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  return font;
}

// The panel's text face for a cell of `cellHeight` pixels.
inline QFont PanelFont(int cellHeight) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial Unicode MS"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setStyleHint(QFont::SansSerif);
  return FitCellHeight(font, cellHeight);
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
