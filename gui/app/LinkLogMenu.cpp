// Our menu items: the reconnect switch in the System menu, the View menu with
// the link log, and the link status text at the right of the menu bar.
#include <QAction>
#include <QBoxLayout>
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

  // The View menu holds the band curves already; the log goes below them.
  viewMenu_->addSeparator();
  actions_[kMenuLinkLog] = viewMenu_->addAction(QString());
  connect(actions_[kMenuLinkLog], &QAction::triggered, this, &CPanelDlg::ShowLinkLog);

  // At the right of the menu bar, left of the compare buttons there.
  linkStatus_ = new QLabel;
  linkStatus_->setObjectName(QStringLiteral("linkStatus"));
  linkStatus_->setContentsMargins(0, 0, 8, 0);
  QWidget* corner = menuBar()->cornerWidget(Qt::TopRightCorner);
  if (auto* row = corner ? qobject_cast<QBoxLayout*>(corner->layout()) : nullptr) {
    row->insertWidget(0, linkStatus_);
  } else {
    menuBar()->setCornerWidget(linkStatus_, Qt::TopRightCorner);
  }
  ShowLinkStatus({});

  autoReconnect_ = settings_.ReadAutoReconnect();
  reconnect->setChecked(autoReconnect_);
}

void CPanelDlg::ApplyLinkLanguage() {
  actions_[kMenuAutoReconnect]->setText(LinkTextOf(LinkText::kAutoReconnectItem, language_));
  actions_[kMenuLinkLog]->setText(LinkTextOf(LinkText::kLinkLogItem, language_));
  if (linkLog_) linkLog_->SetLanguage(language_);
  if (!missingPresets_.isEmpty()) ShowSessionStatus(link_ ? link_->Session() : SessionStatus{});
}

void CPanelDlg::ShowLinkStatus(const QString& text) {
  linkStatus_->setText(text);
  linkStatus_->setVisible(!text.isEmpty());
  // The menu bar lays out its corner only when the corner is set (or shown).
  if (QWidget* corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
  }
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
