// The System and Help menus and the language switch.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"

namespace km730s {

namespace {

// Chinese titles stand a pixel taller than English ones, so the bar takes the
// height of the taller set: then nothing below it moves on a language switch.
void FixMenuBarHeight(QMenuBar* bar, QMenu* system, QMenu* help, Language shown) {
  // The size hint depends on the titles in place, so both sets are really put on the menus and
  // measured. The loop ends on the Chinese titles, which is why the shown language is set again
  // afterwards.
  int tallest = 0;
  for (Language language : {Language::kEnglish, Language::kChinese}) {
    system->setTitle(SystemMenuTitle(language));
    help->setTitle(HelpMenuTitle(language));
    tallest = std::max(tallest, bar->sizeHint().height());
  }
  system->setTitle(SystemMenuTitle(shown));
  help->setTitle(HelpMenuTitle(shown));
  bar->setFixedHeight(tallest);
}

}  // namespace

void CPanelDlg::CreateMenus() {
  systemMenu_ = menuBar()->addMenu(SystemMenuTitle(language_));
  for (const MenuItemText& item : SystemMenuItems()) {
    QAction* action = systemMenu_->addAction(MenuText(item, language_));
    // Kept by command, so that ApplyLanguage can retitle the item and the handlers can be
    // connected to it.
    actions_[item.command] = action;
  }
  helpMenu_ = menuBar()->addMenu(HelpMenuTitle(language_));
  actions_[kMenuAbout] = helpMenu_->addAction(AboutItemText());

  // Connect, Disconnect and Update Device are wired by the link handlers.
  const struct {
    int command;
    void (CPanelDlg::*handler)();
  } handlers[] = {
      {kMenuOpenFile, &CPanelDlg::OnOpenFile},     {kMenuSaveFile, &CPanelDlg::OnSaveFile},
      {kMenuLanguage, &CPanelDlg::ToggleLanguage}, {kMenuExit, &CPanelDlg::OnExit},
      {kMenuAbout, &CPanelDlg::ShowAbout},
  };
  for (const auto& h : handlers) connect(actions_[h.command], &QAction::triggered, this, h.handler);
  FixMenuBarHeight(menuBar(), systemMenu_, helpMenu_, language_);
}

void CPanelDlg::ApplyLanguage(Language language) {
  // A value cast from some other integer leaves the language and the texts as they are.
  if (language != Language::kEnglish && language != Language::kChinese) return;
  language_ = language;
  systemMenu_->setTitle(SystemMenuTitle(language));
  for (const MenuItemText& item : SystemMenuItems()) actions_[item.command]->setText(MenuText(item, language));
  helpMenu_->setTitle(HelpMenuTitle(language));
  for (const ControlTextEntry& entry : ControlTexts()) {
    QWidget* control = Control(entry.id);
    const QString text = ControlText(entry.id, language);
    // Labels and skin buttons set their text through different methods; a control of another class
    // is passed over.
    if (auto* label = qobject_cast<CTipLabel*>(control)) {
      label->SetText(text);
    } else if (auto* button = qobject_cast<CSkinButton*>(control)) {
      button->setText(text);
    }
  }
  // This text depends on the button's check state as well as the language, so it is set after the
  // table.
  connection_->setText(ConnectionText(connection_->GetCheck() != 0, language));
  ApplyEditTexts();
}

void CPanelDlg::ToggleLanguage() {
  const Language next = language_ == Language::kEnglish ? Language::kChinese : Language::kEnglish;
  ApplyLanguage(next);
  // The setting is written here and not in ApplyLanguage, which can therefore be called without
  // changing what is stored.
  settings_.WriteLanguage(static_cast<int>(next));
}

}  // namespace km730s
