/*
 * Supplies the panel's fixed texts in English and Chinese, mostly from three constant tables:
 * controls by number, system menu items by command and link texts by enum value. The lookups scan
 * their table from the top and leave the choice of language to Pick; an id without a row gives an
 * empty string. The control and menu tables are also handed out as spans, which stay valid for the
 * whole run because the arrays are static.
 */
#include "app/PanelTexts.h"

namespace km730s {

namespace {

// Preset indicators, FBK, the address caption, channel buttons, OK, the three
// switches and the row and channel captions.
constexpr ControlTextEntry kControlTexts[] = {
    {1144, "Tarnovel", "塔诺"},  {1145, "Favorite1", "喜好1"}, {1146, "Favorite2", "喜好2"},
    {1147, "Capsule1", "预设1"}, {1148, "Capsule2", "预设2"},  {1149, "Capsule3", "预设3"},
    {1150, "Capsule4", "预设4"}, {1151, "Capsule5", "预设5"},  {1152, "Capsule6", "预设6"},
    {1153, "Capsule7", "预设7"}, {1155, "FBK", "反馈抑制"},    {1156, "DeviceIP", "设备IP"},
    {1161, "CHA", "通道A"},      {1162, "CHB", "通道B"},       {1163, "CHA/B", "通道A/B"},
    {1160, "OK", "确定"},        {1141, "ClearEQ", "均衡"},    {1142, "Bypass", "直通"},
    {1143, "Reset", "复位"},     {1071, "FC(Hz)", "频率(Hz)"}, {1072, "Gain(dB)", "增益(dB)"},
    {1073, "Q Value", "Q值"},    {1074, "Type", "类型"},       {1075, "CHA", "通道A"},
    {1076, "CHB", "通道B"},
};

// Id 32776 exists only in the Chinese menu ("英文"); the English one offers
// "中文" under the same id so that Chinese is reachable.
constexpr MenuItemText kSystemMenu[] = {
    {kMenuConnect, "Connect ", "连接"},
    {kMenuDisconnect, "Disconnect", "断开"},
    {kMenuUpdate, "Update Device", "升级设备"},
    {kMenuOpenFile, "OpenFile", "打开文件"},
    {kMenuSaveFile, "SaveFile", "保存文件"},
    {kMenuLanguage, "中文", "英文"},
    {kMenuExit, "Exit", "退出"},
};

// Carries its enum value in each row, so the table need not follow the order of LinkText. The
// compiler does not notice a value without a row; LinkTextOf then returns an empty string.
struct LinkTextEntry {
  LinkText id;
  const char* english;
  const char* chinese;
};

// The marks %1 and %2 stay in the text for the caller to fill with arg(), so both languages of a
// row need the same marks, though their places may differ: 5 gives "Reconnecting in 5 s" and "5
// 秒后重新连接".
constexpr LinkTextEntry kLinkTexts[] = {
    {LinkText::kAutoReconnectItem, "Reconnect automatically", "自动重新连接"},
    {LinkText::kLinkLogItem, "Link Log", "通信记录"},
    {LinkText::kIndicatorReconnect, "Reconnect", "重连"},
    {LinkText::kReconnectingIn, "Reconnecting in %1 s", "%1 秒后重新连接"},
    {LinkText::kReconnectingNow, "Reconnecting...", "正在重新连接..."},
    {LinkText::kPresetsMissing, "Presets not read back: %1", "未读回的预设：%1"},
    {LinkText::kEditsTitle, "Changes made offline", "离线时的修改"},
    {LinkText::kEditsQuestion,
     "While the link was down you changed: %1.\nThe receiver holds other values. Keep the receiver's settings, or "
     "send yours to it?",
     "连接中断期间您修改了：%1。\n接收机中的值与此不同。保留接收机的设置，还是把您的设置发送给接收机？"},
    {LinkText::kEditsKeep, "Keep the receiver's", "保留接收机的"},
    {LinkText::kEditsSend, "Send ours", "发送我们的"},
    {LinkText::kEditsBand, "band %1", "频段 %1"},
    {LinkText::kEditsSlot, "slot of %1", "%1 的预设"},
    {LinkText::kEditsGain, "gain of %1", "%1 的增益"},
    {LinkText::kEditsFeedback, "FBK of %1", "%1 的反馈抑制"},
    {LinkText::kLogTitle, "Link Log", "通信记录"},
    {LinkText::kLogHideLevels, "Hide level reports", "隐藏电平报告"},
    {LinkText::kLogPause, "Pause", "暂停"},
    {LinkText::kLogSave, "Save as Text...", "另存为文本..."},
    {LinkText::kLogClear, "Clear", "清除"},
    {LinkText::kLogCount, "%1 shown of %2 kept", "显示 %1 条，共保留 %2 条"},
    {LinkText::kLogPaused, "paused, %1 waiting", "已暂停，%1 条等待中"},
    {LinkText::kLogColumnTime, "Time", "时间"},
    {LinkText::kLogColumnDirection, "Direction", "方向"},
    {LinkText::kLogColumnPeer, "Peer", "对方"},
    {LinkText::kLogColumnDatagram, "Datagram", "数据报"},
    {LinkText::kLogColumnDecoded, "Meaning", "含义"},
    {LinkText::kLogSent, "sent", "发送"},
    {LinkText::kLogReceived, "received", "接收"},
    {LinkText::kLogSaveTitle, "Save the link log", "保存通信记录"},
    {LinkText::kLogSaveFailed, "Cannot write %1.", "无法写入 %1。"},
};

// Any value but kChinese picks the English text. The literals must reach the program as UTF-8, or
// the Chinese ones would decode to wrong characters.
QString Pick(const char* english, const char* chinese, Language language) {
  return QString::fromUtf8(language == Language::kChinese ? chinese : english);
}

}  // namespace

// Compares instead of casting, so a damaged stored value such as 7 cannot become a Language
// outside the enum.
Language LanguageFromSetting(int value) { return value == 2 ? Language::kChinese : Language::kEnglish; }

// Scans the rows because they are not sorted by id: 1160 comes after 1163. Sorting them for a
// faster search would also change the order that ControlTexts() hands out.
QString ControlText(int controlId, Language language) {
  for (const ControlTextEntry& e : kControlTexts) {
    if (e.id == controlId) return Pick(e.english, e.chinese, language);
  }
  return {};
}

// Covers the two steady states. While a reconnect is pending, the indicator's caption comes from
// LinkTextOf with kIndicatorReconnect instead.
QString ConnectionText(bool pressed, Language language) {
  return pressed ? Pick("CONNECT", "连接", language) : Pick("DISCONNECT", "断开", language);
}

std::span<const ControlTextEntry> ControlTexts() { return kControlTexts; }

std::span<const MenuItemText> SystemMenuItems() { return kSystemMenu; }

QString SystemMenuTitle(Language language) { return Pick("System", "系统", language); }

// The text is returned untrimmed, so the space at the end of "Connect " counts in a comparison.
QString MenuText(const MenuItemText& item, Language language) { return Pick(item.english, item.chinese, language); }

// In a Qt menu "&A" makes A the mnemonic key, and the ampersand itself is not drawn.
QString AboutItemText() { return QString::fromUtf8("关于 KM730S(&A)..."); }

QString HelpMenuTitle(Language language) { return Pick("Help", "帮助", language); }

// ShowSessionStatus takes an empty text to mean that no reconnect is running, so the rows of
// kReconnectingIn and kReconnectingNow must not be empty.
QString LinkTextOf(LinkText text, Language language) {
  for (const LinkTextEntry& e : kLinkTexts) {
    if (e.id == text) return Pick(e.english, e.chinese, language);
  }
  return {};
}

}  // namespace km730s
