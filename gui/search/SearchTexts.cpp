/*
 * Looks captions up in constant tables by id and returns them in the language asked for. The
 * window title comes from the button table, and an id without a row yields an empty string.
 */
#include "search/SearchTexts.h"

#include <array>

namespace km730s {

namespace {

// The meaning of `id` depends on the table: a button's control id, a column position or a
// SearchExtraText value.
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

// The titles are handed out in row order and the id is not read, so moving a row moves its column
// title.
constexpr std::array kColumnTexts{
    SearchText{0, "Device ID", "设备地址"},
    SearchText{1, "Port", "端口"},
    SearchText{2, "Model", "型号"},
    SearchText{3, "Name", "名称"},
};

constexpr std::array kExtraTexts{
    SearchText{static_cast<int>(SearchExtraText::kStateColumn), "State", "状态"},
    SearchText{static_cast<int>(SearchExtraText::kRemembered), "remembered, not answered yet", "已记住，尚未应答"},
    SearchText{static_cast<int>(SearchExtraText::kAddressCaption), "Address", "地址"},
    SearchText{static_cast<int>(SearchExtraText::kOpenAddress), "Open Address", "按地址打开"},
    SearchText{static_cast<int>(SearchExtraText::kBadAddress), "Enter the receiver's address, for example 10.1.2.3.",
               "请输入接收机地址，例如 10.1.2.3。"},
};

// Every language other than Chinese gets the English text.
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

// Shares the Search button's caption, so changing that row changes the title too.
QString SearchWindowTitle(Language language) { return SearchButtonText(1142, language); }

QString SearchExtra(SearchExtraText text, Language language) {
  for (const auto& entry : kExtraTexts) {
    if (entry.id == static_cast<int>(text)) return Pick(entry, language);
  }
  return {};
}

}  // namespace km730s
