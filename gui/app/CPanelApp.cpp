#include "app/CPanelApp.h"

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/CPanelDlg.h"
#include "app/DemoReceiver.h"
#include "app/PanelSettings.h"
#include "link/UdpSocket.h"

namespace km730s {

CPanelApp::CPanelApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("km730s-panel"));
  setOrganizationName(QStringLiteral("Tarnovel"));
  setQuitOnLastWindowClosed(true);
}

CPanelApp::~CPanelApp() {
  window_.reset();
  demo_.reset();
}

bool CPanelApp::InitInstance() {
  QString error;
  const auto parsed = ParsePanelOptions(arguments(), &error);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return false;
  }
  options_ = *parsed;
  if (const QString problem = PanelSettings::ProfileProblem(options_.settingsFile); !problem.isEmpty()) {
    std::fprintf(stderr, "km730s-panel: %s\n", problem.toLocal8Bit().constData());
    return false;
  }
  if (options_.local) SetLocalAddressOverride(options_.local);
  if (options_.demo) {
    demo_ = std::make_unique<DemoReceiver>();
    std::string demoError;
    if (!demo_->Start(options_.port, QFile::encodeName(options_.demoState).toStdString(), &demoError)) {
      std::fprintf(stderr, "demo receiver: %s\n", demoError.c_str());
      return false;
    }
  }
  settings_ = std::make_unique<PanelSettings>(options_.settingsFile);
  // The stored language is applied, so the Chinese interface survives a restart.
  const Language language = LanguageFromSetting(settings_->ReadLanguage());
  window_ = std::make_unique<CPanelDlg>(*settings_, options_, language);
  // The close sequence hides the window before it ends, so quit on its end.
  connect(window_.get(), &CPanelDlg::closeFinished, this, &QCoreApplication::quit, Qt::QueuedConnection);
  window_->show();
  if (!options_.screenshot.isEmpty()) QTimer::singleShot(options_.screenshotDelayMs, this, &CPanelApp::SaveScreenshot);
  return true;
}

void CPanelApp::SaveScreenshot() {
  // A modal dialog in front (the search at start-up) is what the user sees.
  QWidget* modal = activeModalWidget();
  QWidget* shown = modal ? modal : window_.get();
  // Quality 0 is the strongest PNG compression: the pictures are committed.
  if (!shown->grab().save(options_.screenshot, nullptr, 0)) {
    std::fprintf(stderr, "cannot write %s\n", options_.screenshot.toLocal8Bit().constData());
  }
  window_->OnExit();
  if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
}

int CPanelApp::Run() { return InitInstance() ? exec() : 2; }

}  // namespace km730s
