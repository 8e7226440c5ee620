#pragma once
// The texts of the editing additions (Edit and View menus, compare memories,
// equalizer import and export, control descriptions) in both languages.
#include <QString>

#include "app/PanelTexts.h"
#include "eq/EditHistory.h"
#include "eq/EqText.h"

namespace km730s {

// Menu commands of the additions (beside the System menu's).
constexpr int kMenuUndo = 32800;
constexpr int kMenuRedo = 32801;
constexpr int kMenuStoreCompare1 = 32802;
constexpr int kMenuStoreCompare2 = 32803;
constexpr int kMenuRecallCompare1 = 32804;
constexpr int kMenuRecallCompare2 = 32805;
constexpr int kMenuBandCurves = 32806;
constexpr int kMenuImportEq = 32807;
constexpr int kMenuExportEq = 32808;

// One text in both languages, picked by the window's language.
struct TextPair {
  const char* english;
  const char* chinese;
  QString In(Language language) const;
};

// Menu item texts by command (without the action name of Undo and Redo).
QString EditMenuText(int command, Language language);
QString EditMenuTitle(Language language);
QString ViewMenuTitle(Language language);

// "Compare 1" / "Compare 2".
QString CompareName(int memory, Language language);

// "Undo band 3 frequency" / "Redo Reset"; plain "Undo" / "Redo" without a step.
QString UndoText(const EditStep* step, bool redo, Language language);
// The step's own name: "band 3 frequency".
QString StepName(const EditStep& step, Language language);

// Import and export messages.
QString ImportNotesText(const EqImport& import, Language language);
QString ImportErrorText(const EqImport& import, Language language);
QString EqFileErrorText(const QString& path, bool writing, Language language);
QString EqDialogTitle(bool exporting, Language language);
QString EqFileFilters(Language language);

}  // namespace km730s
