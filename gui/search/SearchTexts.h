#pragma once
// The search dialog's captions and column titles in both languages.
#include <QString>
#include <QStringList>

#include "app/PanelTexts.h"

namespace km730s {

// The caption of button 1142, 1143 or 1144; empty for other ids.
QString SearchButtonText(int controlId, Language language);
// "Device ID", "Port", "Model", "Name" or their Chinese titles.
QStringList SearchColumnTitles(Language language);
QString SearchWindowTitle(Language language);

// Our own parts: the remembered rows' state column and the open-by-address field.
enum class SearchExtraText : int {
  kStateColumn,
  kRemembered,  // a remembered receiver that has not answered yet
  kAddressCaption,
  kOpenAddress,
  kBadAddress,  // the address field holds no usable address
};
QString SearchExtra(SearchExtraText text, Language language);

}  // namespace km730s
