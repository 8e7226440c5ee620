// Our menu items: the reconnect switch in the System menu, the View menu with
// the link log, and the link status text at the right of the menu bar.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "log/CLinkLogDlg.h"

namespace km730s {

void CPanelDlg::CreateLinkMenus() {
  QAction* reconnect = new QAction(this);
  reconnect->setCheckable(true);
  // Above Exit, with the other commands that decide how the link runs.
  systemMenu_->insertAction(actions_[kMenuExit], reconnect);
  actions_[kMenuAutoReconnect] = reconnect;
  connect(reconnect, &QAction::triggered, this, &CPanelDlg::SetAutoReconnect);

  if (!viewMenu_) {
    viewMenu_ = new QMenu(this);
    menuBar()->insertMenu(helpMenu_->menuAction(), viewMenu_);
  }
  actions_[kMenuLinkLog] = viewMenu_->addAction(QString());
  connect(actions_[kMenuLinkLog], &QAction::triggered, this, &CPanelDlg::ShowLinkLog);

  linkStatus_ = new QLabel(this);
  linkStatus_->setObjectName(QStringLiteral("linkStatus"));
  linkStatus_->setContentsMargins(0, 0, 8, 0);
  menuBar()->setCornerWidget(linkStatus_, Qt::TopRightCorner);
  ShowLinkStatus({});

  autoReconnect_ = settings_.ReadAutoReconnect();
  reconnect->setChecked(autoReconnect_);
}

void CPanelDlg::ApplyLinkLanguage() {
  actions_[kMenuAutoReconnect]->setText(LinkTextOf(LinkText::kAutoReconnectItem, language_));
  viewMenu_->setTitle(LinkTextOf(LinkText::kViewMenu, language_));
  actions_[kMenuLinkLog]->setText(LinkTextOf(LinkText::kLinkLogItem, language_));
  if (linkLog_) linkLog_->SetLanguage(language_);
}

void CPanelDlg::ShowLinkStatus(const QString& text) {
  linkStatus_->setText(text);
  linkStatus_->setVisible(!text.isEmpty());
}

void CPanelDlg::ShowLinkLog() {
  if (!linkLog_) {
    linkLog_ = new CLinkLogDlg(language_, this);
    linkLog_->SetMessageHook(hooks_.message);
    connect(linkLog_, &CLinkLogDlg::shownChanged, this, [this](bool) { InstallLinkObserver(); });
  }
  linkLog_->show();
  linkLog_->raise();
  linkLog_->activateWindow();
}

void CPanelDlg::InstallLinkObserver() {
  if (!link_) return;
  // Only an open log watches the link: closed, it costs nothing.
  const bool watching = linkLog_ && linkLog_->isVisible();
  link_->SetObserver(watching ? linkLog_->Observer() : DatagramObserver{});
}

}  // namespace km730s
