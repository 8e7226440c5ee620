/*
 * Holds the English and Chinese texts of the edit commands and builds the finished strings from
 * them. A lookup by command, action, note or error finds a format, and the number, name or value
 * is then filled into its places. Import messages are the exception: their tables hold only the
 * Chinese, and the English comes from EnglishText. Nothing here keeps state, so the window asks
 * again whenever the language or the history changes.
 */
#include "app/EditTexts.h"

#include <QStringList>

namespace km730s {
namespace {

// Searched by command, so the order of rows is free. The Undo and Redo rows are the bare texts for
// an empty history.
constexpr struct {
  int command;
  TextPair text;
} kMenuTexts[] = {
    {kMenuUndo, {"Undo", "撤销"}},
    {kMenuRedo, {"Redo", "重做"}},
    {kMenuStoreCompare1, {"Store in Compare 1", "存入比较1"}},
    {kMenuStoreCompare2, {"Store in Compare 2", "存入比较2"}},
    {kMenuRecallCompare1, {"Recall Compare 1", "调用比较1"}},
    {kMenuRecallCompare2, {"Recall Compare 2", "调用比较2"}},
    {kMenuBandCurves, {"Per-band curves", "分频段曲线"}},
    {kMenuImportEq, {"Import equalizer...", "导入均衡..."}},
    {kMenuExportEq, {"Export equalizer...", "导出均衡..."}},
};

// Step names; %1 is the band number, the slot's name, the channel or the memory.
constexpr struct {
  // A step action without a row here would give an empty name, so a new action needs a row and,
  // unless its %1 is a band number, a case in StepName.
  EditAction action;
  TextPair text;
} kStepNames[] = {
    {EditAction::kFrequency, {"band %1 frequency", "频段%1频率"}},
    {EditAction::kGain, {"band %1 gain", "频段%1增益"}},
    {EditAction::kQ, {"band %1 Q", "频段%1 Q值"}},
    {EditAction::kType, {"band %1 type", "频段%1类型"}},
    {EditAction::kFader, {"band %1 fader", "频段%1推子"}},
    {EditAction::kDrag, {"band %1 marker drag", "频段%1标记拖动"}},
    {EditAction::kSlot, {"choice of %1", "选择%1"}},
    {EditAction::kReset, {"Reset", "复位"}},
    {EditAction::kBypassOn, {"Bypass on", "直通开"}},
    {EditAction::kBypassOff, {"Bypass off", "直通关"}},
    {EditAction::kFbk, {"FBK", "反馈抑制"}},
    {EditAction::kChannelGain, {"channel %1 gain", "通道%1增益"}},
    {EditAction::kOpenFile, {"opening a file", "打开文件"}},
    {EditAction::kImport, {"equalizer import", "均衡导入"}},
    {EditAction::kCompareRecall, {"recall of %1", "调用%1"}},
};

// %1 takes the whole step name, which is why the English step names begin in lower case unless
// they are names of controls.
constexpr TextPair kUndoWith{"Undo %1", "撤销%1"};
constexpr TextPair kRedoWith{"Redo %1", "重做%1"};

// The other language's import texts, beside the core's English ones.
constexpr struct {
  // Places are the same for all notes: %1 the value given, %2 the value taken, %3 the field. A
  // text may use them in any order or leave some out, as the preamp note does.
  EqNoteKind key;
  const char* chinese;
} kNoteTexts[] = {
    {EqNoteKind::kFrequency, "频率%1 Hz取为%2 Hz"},
    {EqNoteKind::kGain, "增益%1 dB取为%2 dB"},
    {EqNoteKind::kQ, "Q值%1取为%2"},
    {EqNoteKind::kStoredValue, "%3 %1取为%2"},
    {EqNoteKind::kPreamp, "前置增益%1未应用（接收机没有此项）"},
};

// %1 is the error's detail and %2 the offending token. A kind left out of this table is shown in
// English.
constexpr struct {
  EqError key;
  const char* chinese;
} kErrorTexts[] = {
    {EqError::kNone, ""},
    {EqError::kNotJson, "不是有效的JSON"},
    {EqError::kNotObject, "应为JSON对象"},
    {EqError::kBadChannel, "\"channel\"必须为\"A\"或\"B\""},
    {EqError::kBadBandList, "\"bands\"必须是七个频段的列表"},
    {EqError::kBandNotObject, "频段必须是对象"},
    {EqError::kBandField, "\"%1\"必须是整数"},
    {EqError::kNoState, "滤波器行缺少ON或OFF"},
    {EqError::kBadState, "应为ON或OFF，实际为\"%1\""},
    {EqError::kUnknownType, "未知的滤波器类型\"%1\""},
    {EqError::kUnsupportedType, "接收机没有%1类型的滤波器（只有PK、LS、HS）"},
    {EqError::kNotNumber, "%1的数值\"%2\"不是数字"},
    {EqError::kNoValue, "%1缺少数值"},
    {EqError::kBadBandwidth, "BW Oct必须大于0"},
    {EqError::kNoFc, "滤波器缺少Fc"},
    {EqError::kNoGain, "滤波器缺少Gain"},
    {EqError::kNoQ, "峰值滤波器缺少Q"},
    {EqError::kTooMany, "启用的滤波器超过七个"},
    {EqError::kUnexpected, "无法识别\"%1\""},
};

// %1..%3 filled in one pass, so a value holding "%2" stays as it is.
QString Fill(const QString& format, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
  // Substitute works on UTF-8 std::string, and toStdString and fromStdString both use UTF-8, so
  // Chinese text survives the round trip.
  return QString::fromStdString(Substitute(format.toStdString(), a, b, c));
}

// The other language's text of a key, or the core's English one.
template <typename Table, typename Key>
QString ImportFormat(const Table& table, Key key, Language language) {
  // Falls through to the English text when the table has no row for the key, so the user sees a
  // message in either case.
  if (language == Language::kChinese) {
    for (const auto& entry : table) {
      if (entry.key == key) return QString::fromUtf8(entry.chinese);
    }
  }
  return QString::fromUtf8(EnglishText(key));
}

QString LinePrefix(bool json, int line, Language language) {
  const TextPair prefix = json ? TextPair{"band %1: ", "频段%1："} : TextPair{"line %1: ", "第%1行："};
  return prefix.In(language).arg(line);
}

}  // namespace

QString TextPair::In(Language language) const {
  // The literals are read as UTF-8, so the source has to be saved that way. A language other than
  // Chinese gets the English text.
  return QString::fromUtf8(language == Language::kChinese ? chinese : english);
}

QString EditMenuText(int command, Language language) {
  for (const auto& m : kMenuTexts) {
    if (m.command == command) return m.text.In(language);
  }
  // An unknown command gives an empty text, not an error.
  return {};
}

QString EditMenuTitle(Language language) { return TextPair{"Edit", "编辑"}.In(language); }
QString ViewMenuTitle(Language language) { return TextPair{"View", "视图"}.In(language); }

QString CompareName(int memory, Language language) {
  // Memories count from 0 in the code and from 1 on screen: memory 0 is "Compare 1".
  return TextPair{"Compare %1", "比较%1"}.In(language).arg(memory + 1);
}

// Finds the format by action, then fills %1 according to what the step's index means for that
// action: a slot, a channel, a memory or a band.
QString StepName(const EditStep& step, Language language) {
  QString format;
  for (const auto& s : kStepNames) {
    if (s.action == step.action) format = s.text.In(language);
  }
  switch (step.action) {
    case EditAction::kSlot:
      // Uses the slot's own label, found by adding the slot index to the control id of the first
      // one.
      return format.arg(ControlText(1144 + step.index, language));
    case EditAction::kChannelGain:
      return format.arg(QLatin1String(ChannelName(step.index)));
    case EditAction::kCompareRecall:
      return format.arg(CompareName(step.index, language));
    case EditAction::kReset:
    case EditAction::kBypassOn:
    case EditAction::kBypassOff:
    case EditAction::kFbk:
    case EditAction::kOpenFile:
    case EditAction::kImport:
      // These formats have no %1. They are returned as they are, because arg on a text without a
      // place only logs a warning.
      return format;
    default:
      // The remaining actions belong to a band, counted from 0 in the step: kGain with index 2
      // becomes "band 3 gain".
      return format.arg(step.index + 1);
  }
}

QString UndoText(const EditStep* step, bool redo, Language language) {
  // A null step means nothing to undo or redo, and the item then shows its bare name.
  if (!step) return EditMenuText(redo ? kMenuRedo : kMenuUndo, language);
  // An undo step of kGain with index 2 reads "Undo band 3 gain".
  return (redo ? kRedoWith : kUndoWith).In(language).arg(StepName(*step, language));
}

// Gives one line per note under a heading, each with its band or line number in front.
QString ImportNotesText(const EqImport& import, Language language) {
  QStringList lines;
  for (const EqImportNote& note : import.notes) {
    lines << LinePrefix(import.json, note.line, language) +
                 Fill(ImportFormat(kNoteTexts, note.kind, language), note.given, note.taken, note.field);
  }
  // No notes means no heading either, so an empty result tells the caller there is nothing to
  // report.
  if (lines.isEmpty()) return {};
  return TextPair{"Imported, with these values changed to what the receiver holds:\n",
                  "已导入，以下数值按接收机可保存的值取用：\n"}
             .In(language) +
         lines.join(QLatin1Char('\n'));
}

QString ImportErrorText(const EqImport& import, Language language) {
  const QString text = Fill(ImportFormat(kErrorTexts, import.error, language), import.detail, import.token);
  const QString where = import.errorLine > 0 ? LinePrefix(import.json, import.errorLine, language) : QString();
  return TextPair{"Nothing was imported: ", "未导入："}.In(language) + where + text;
}

QString EqFileErrorText(const QString& path, bool writing, Language language) {
  const TextPair text =
      writing ? TextPair{"Could not write %1.", "无法写入%1。"} : TextPair{"Could not read %1.", "无法读取%1。"};
  // A single arg call does not scan what it inserted, so a path containing "%1" is shown
  // unchanged.
  return text.In(language).arg(path);
}

// Also the title of the message boxes that report on the import or export.
QString EqDialogTitle(bool exporting, Language language) {
  return exporting ? TextPair{"Export equalizer", "导出均衡"}.In(language)
                   : TextPair{"Import equalizer", "导入均衡"}.In(language);
}

QString EqFileFilters(Language language) {
  // Two semicolons separate the entries in Qt's filter format, and the translation has to keep
  // them along with the patterns in brackets.
  return TextPair{"Filter text (*.txt);;JSON (*.json);;All files (*)",
                  "滤波器文本 (*.txt);;JSON (*.json);;所有文件 (*)"}
      .In(language);
}

}  // namespace km730s
