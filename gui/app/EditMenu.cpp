// The Edit and View menus, the equalizer items of the System menu, the
// compare buttons beside the menus and the keys of the menu items.
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "app/CPanelDlg.h"
#include "app/EditTexts.h"
#include "app/PanelSettings.h"
#include "response/CResponseGraph.h"

namespace km730s {

namespace {
constexpr int kDescriptionDelayMs = 50;  // coalesces the refreshes of one burst of edits
}

// Runs once, after the Help and System menus, the Language item and the graph exist. Most items
// are created without text; ApplyEditTexts fills it in. Setting editMenu_ also opens the guard in
// UpdateEditActions, so that must not be called until the actions and compare buttons below are
// all made.
void CPanelDlg::CreateEditMenus() {
  editMenu_ = new QMenu(this);
  viewMenu_ = new QMenu(this);
  // Both menus are inserted before Help, one after the other, which gives the order Edit, View,
  // Help.
  menuBar()->insertMenu(helpMenu_->menuAction(), editMenu_);
  menuBar()->insertMenu(helpMenu_->menuAction(), viewMenu_);

  const struct {
    QMenu* menu;
    int command;
    QList<QKeySequence> keys;
    // Null for items whose handler needs an argument; those are connected below the loop.
    void (CPanelDlg::*handler)();
  } items[] = {
      {editMenu_, kMenuUndo, {QKeySequence::Undo}, &CPanelDlg::Undo},
      {editMenu_,
       kMenuRedo,
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
       &CPanelDlg::Redo},
      {editMenu_, kMenuStoreCompare1, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1)}, nullptr},
      {editMenu_, kMenuStoreCompare2, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2)}, nullptr},
      {editMenu_, kMenuRecallCompare1, {QKeySequence(Qt::CTRL | Qt::Key_1)}, nullptr},
      {editMenu_, kMenuRecallCompare2, {QKeySequence(Qt::CTRL | Qt::Key_2)}, nullptr},
      {viewMenu_, kMenuBandCurves, {}, nullptr},
  };
  for (const auto& item : items) {
    // A separator before each pair sets the stores and the recalls apart from what stands above
    // them.
    if (item.command == kMenuStoreCompare1 || item.command == kMenuRecallCompare1) item.menu->addSeparator();
    QAction* action = item.menu->addAction(QString());
    action->setShortcuts(item.keys);
    actions_[item.command] = action;
    if (item.handler) connect(action, &QAction::triggered, this, item.handler);
  }
  for (int m = 0; m < 2; ++m) {
    // Adding m to the first command works only while the two commands of each pair have
    // consecutive numbers.
    connect(actions_[kMenuStoreCompare1 + m], &QAction::triggered, this, [this, m] { StoreCompare(m); });
    connect(actions_[kMenuRecallCompare1 + m], &QAction::triggered, this, [this, m] { RecallCompare(m); });
  }
  QAction* curves = actions_[kMenuBandCurves];
  curves->setCheckable(true);
  connect(curves, &QAction::toggled, this, &CPanelDlg::SetBandCurvesShown);
  // Set after connecting, so that a saved "shown" reaches the graph through toggled. A saved
  // "hidden" matches the unchecked start and emits nothing. The action must already be in
  // actions_, because SetBandCurvesShown looks it up.
  curves->setChecked(settings_.ReadBandCurves());

  // Import and export sit with the file items of the System menu.
  QAction* before = MenuAction(kMenuLanguage);
  // Each is inserted before the Language item, so import comes first and export second.
  for (int command : {kMenuImportEq, kMenuExportEq}) {
    auto* action = new QAction(systemMenu_);
    systemMenu_->insertAction(before, action);
    actions_[command] = action;
  }
  connect(actions_[kMenuImportEq], &QAction::triggered, this, &CPanelDlg::OnImportEq);
  connect(actions_[kMenuExportEq], &QAction::triggered, this, &CPanelDlg::OnExportEq);
  MenuAction(kMenuOpenFile)->setShortcut(QKeySequence::Open);
  MenuAction(kMenuSaveFile)->setShortcut(QKeySequence::Save);

  // One click flips between the compare memories.
  auto* corner = new QWidget(menuBar());
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(0, 0, 4, 0);
  for (int m = 0; m < 2; ++m) {
    compareButtons_[m] = new QToolButton(corner);
    compareButtons_[m]->setCheckable(true);
    compareButtons_[m]->setAutoRaise(true);
    row->addWidget(compareButtons_[m]);
    // Connected to clicked, not toggled: UpdateEditActions calls setChecked to mark the matching
    // memory, and with toggled that would start a recall.
    connect(compareButtons_[m], &QToolButton::clicked, this, [this, m] { RecallCompare(m); });
  }
  menuBar()->setCornerWidget(corner, Qt::TopRightCorner);

  // This policy makes Qt emit customContextMenuRequested instead of calling the widget's own
  // context menu handler.
  graph_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(graph_, &QWidget::customContextMenuRequested, this, &CPanelDlg::ShowGraphMenu);

  descriptionTimer_.setSingleShot(true);
  descriptionTimer_.setInterval(kDescriptionDelayMs);
  // One timeout refreshes both the descriptions and the actions, so a compare mark goes out soon
  // after an edit moves the bands away from the stored values.
  connect(&descriptionTimer_, &QTimer::timeout, this, [this] {
    UpdateControlDescriptions();
    UpdateEditActions();
  });
  // The receiver changes values too (reports, notices): the link's tick keeps them current.
  connect(&linkTimer_, &QTimer::timeout, this, &CPanelDlg::ScheduleDescriptions);
}

void CPanelDlg::ShowGraphMenu(const QPoint& at) {
  QMenu menu(this);
  // The same action as in the View menu, so its check mark agrees in both places. The temporary
  // menu does not own it and leaves it alive.
  menu.addAction(MenuAction(kMenuBandCurves));
  if (hooks_.runMenu) {
    hooks_.runMenu(menu);
  } else {
    // The position arrives in the graph's coordinates, while exec expects screen coordinates.
    menu.exec(graph_->mapToGlobal(at));
  }
}

void CPanelDlg::ApplyEditTexts() {
  editMenu_->setTitle(EditMenuTitle(language_));
  viewMenu_->setTitle(ViewMenuTitle(language_));
  // Undo and Redo are not in this list because their texts name a step; UpdateEditActions writes
  // them.
  for (int command : {kMenuStoreCompare1, kMenuStoreCompare2, kMenuRecallCompare1, kMenuRecallCompare2, kMenuBandCurves,
                      kMenuImportEq, kMenuExportEq}) {
    actions_[command]->setText(EditMenuText(command, language_));
  }
  for (int m = 0; m < 2; ++m) compareButtons_[m]->setText(CompareName(m, language_));
  UpdateEditActions();
  // Called directly instead of through the timer, so no description stays in the old language.
  UpdateControlDescriptions();
}

// Derives texts, enabled states and check marks afresh from the history, the lock and the
// memories, so it can be called after any change. Undo and Redo still name their step when the
// lock disables them.
void CPanelDlg::UpdateEditActions() {
  if (!editMenu_) return;  // during construction
  QAction* undo = actions_[kMenuUndo];
  QAction* redo = actions_[kMenuRedo];
  undo->setText(UndoText(history_.NextUndo(), false, language_));
  redo->setText(UndoText(history_.NextRedo(), true, language_));
  undo->setEnabled(CanUndo());
  redo->setEnabled(CanRedo());
  const bool unlocked = !graph_->IsLocked();
  const int matching = MatchingCompare();
  for (int m = 0; m < 2; ++m) {
    const bool recallable = unlocked && HasCompare(m);
    actions_[kMenuRecallCompare1 + m]->setEnabled(recallable);
    // The matching button stays enabled even when the graph is locked, so its mark is not greyed
    // out. A click on it then ends in RecallCompare's early return, which restores the mark.
    compareButtons_[m]->setEnabled(recallable || matching == m);
    compareButtons_[m]->setChecked(matching == m);
  }
  // Only the import writes bands, so the export item is left enabled.
  actions_[kMenuImportEq]->setEnabled(unlocked);
}

void CPanelDlg::ScheduleDescriptions() {
  // A running timer is not restarted. Ten calls within 50 ms give one refresh, and a steady stream
  // of calls cannot keep putting it off.
  if (!descriptionTimer_.isActive()) descriptionTimer_.start();
}

}  // namespace km730s
