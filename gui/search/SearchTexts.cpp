#include "search/SearchTexts.h"

#include <array>

namespace km730s {

namespace {

struct SearchText {
  int id;
  const char* english;
  const char* chinese;
};

constexpr std::array kButtonTexts{
    SearchText{1142, "Search", "搜索"},
    SearchText{1143, "Open", "打开"},
    SearchText{1144, "Offline", "离线"},
};

constexpr std::array kColumnTexts{
    SearchText{0, "Device ID", "设备地址"},
    SearchText{1, "Port", "端口"},
    SearchText{2, "Model", "型号"},
    SearchText{3, "Name", "名称"},
};

QString Pick(const SearchText& text, Language language) {
  return QString::fromUtf8(language == Language::kChinese ? text.chinese : text.english);
}

}  // namespace

QString SearchButtonText(int controlId, Language language) {
  for (const auto& text : kButtonTexts) {
    if (text.id == controlId) return Pick(text, language);
  }
  return {};
}

QStringList SearchColumnTitles(Language language) {
  QStringList titles;
  for (const auto& text : kColumnTexts) titles << Pick(text, language);
  return titles;
}

QString SearchWindowTitle(Language language) { return SearchButtonText(1142, language); }

}  // namespace km730s
