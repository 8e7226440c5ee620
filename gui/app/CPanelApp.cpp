#include "app/CPanelApp.h"

#include <QTimer>
#include <cstdio>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "link/UdpSocket.h"

namespace km730s {

namespace {
constexpr int kScreenshotDelayMs = 300;  // lets the first paints and snapshots settle
}

CPanelApp::CPanelApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("km730s-panel"));
  setOrganizationName(QStringLiteral("Tarnovel"));
  setQuitOnLastWindowClosed(true);
}

CPanelApp::~CPanelApp() { window_.reset(); }

bool CPanelApp::InitInstance() {
  QString error;
  const auto parsed = ParsePanelOptions(arguments(), &error);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return false;
  }
  options_ = *parsed;
  if (options_.local) SetLocalAddressOverride(options_.local);
  settings_ = std::make_unique<PanelSettings>(options_.settingsFile);
  // The stored language is applied, so the Chinese interface survives a restart.
  const Language language = LanguageFromSetting(settings_->ReadLanguage());
  window_ = std::make_unique<CPanelDlg>(*settings_, options_, language);
  // The close sequence hides the window before it ends, so quit on its end.
  connect(window_.get(), &CPanelDlg::closeFinished, this, &QCoreApplication::quit, Qt::QueuedConnection);
  window_->show();
  if (!options_.screenshot.isEmpty()) QTimer::singleShot(kScreenshotDelayMs, this, &CPanelApp::SaveScreenshot);
  return true;
}

void CPanelApp::SaveScreenshot() {
  if (!window_->grab().save(options_.screenshot)) {
    std::fprintf(stderr, "cannot write %s\n", options_.screenshot.toLocal8Bit().constData());
  }
  window_->OnExit();
}

int CPanelApp::Run() { return InitInstance() ? exec() : 2; }

}  // namespace km730s
