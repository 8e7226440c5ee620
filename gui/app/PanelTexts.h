#pragma once
// The interface texts of both languages, by control id, and the menu texts.
#include <QString>
#include <span>

namespace km730s {

enum class Language : int { kEnglish = 1, kChinese = 2 };

// The language from a stored value: 2 is Chinese, anything else English.
Language LanguageFromSetting(int value);

// Text of a control in a language; an empty string for ids without a text.
// The connection indicator (1154) uses ConnectionText instead.
QString ControlText(int controlId, Language language);

// Connection indicator: pressed (connected) or released.
QString ConnectionText(bool pressed, Language language);

struct ControlTextEntry {
  int id;
  const char* english;
  const char* chinese;
};

// Every control with a fixed text, in the order ApplyLanguage sets them.
std::span<const ControlTextEntry> ControlTexts();

// Menu commands.
constexpr int kMenuConnect = 32771;
constexpr int kMenuDisconnect = 32772;
constexpr int kMenuExit = 32773;
constexpr int kMenuSaveFile = 32774;
constexpr int kMenuOpenFile = 32775;
constexpr int kMenuLanguage = 32776;
constexpr int kMenuUpdate = 32777;
constexpr int kMenuAbout = 16;

struct MenuItemText {
  int command;
  const char* english;
  const char* chinese;
};

// The System menu, top to bottom; "System" / "系统" is its title.
std::span<const MenuItemText> SystemMenuItems();
QString SystemMenuTitle(Language language);
QString MenuText(const MenuItemText& item, Language language);

// The About item (string 101), the same in both languages.
QString AboutItemText();
QString HelpMenuTitle(Language language);

// Our own commands: the reconnect switch (System menu) and the link log (View menu).
constexpr int kMenuAutoReconnect = 32790;
constexpr int kMenuLinkLog = 32791;

// Texts of the reconnect, the offline-edit question and the link log. A "%1"
// stands for a number or a list.
enum class LinkText : int {
  kAutoReconnectItem,
  kLinkLogItem,
  kIndicatorReconnect,  // the connection indicator while reconnecting
  kReconnectingIn,      // %1 seconds
  kReconnectingNow,
  kPresetsMissing,  // %1: "A 3, B 7"
  kEditsTitle,
  kEditsQuestion,  // %1: the list of edits
  kEditsKeep,
  kEditsSend,
  kEditsBand,      // %1: "A 3"
  kEditsSlot,      // %1: "A"
  kEditsGain,      // %1: "A"
  kEditsFeedback,  // %1: "A"
  kLogTitle,
  kLogHideLevels,
  kLogPause,
  kLogSave,
  kLogClear,
  kLogCount,   // %1 shown, %2 kept
  kLogPaused,  // %1 waiting
  kLogColumnTime,
  kLogColumnDirection,
  kLogColumnPeer,
  kLogColumnDatagram,
  kLogColumnDecoded,
  kLogSent,
  kLogReceived,
  kLogSaveTitle,
  kLogSaveFailed,  // %1 file name
};

QString LinkTextOf(LinkText text, Language language);

}  // namespace km730s
