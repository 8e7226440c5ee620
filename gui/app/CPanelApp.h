#pragma once
// The application object: the Qt application, the command line, the profile
// and the language the panel starts in, and the main window.
#include <QApplication>
#include <memory>

#include "app/PanelOptions.h"

namespace km730s {

class CPanelDlg;
class DemoReceiver;
class PanelSettings;

class CPanelApp : public QApplication {
  Q_OBJECT

 public:
  CPanelApp(int& argc, char** argv);
  ~CPanelApp() override;

  // Reads the command line and the profile and shows the main window; false
  // (with the reason printed) when the command line is bad.
  bool InitInstance();
  // Runs until the main window has closed; returns the exit code.
  int Run();

  CPanelDlg* window() const { return window_.get(); }
  const PanelOptions& options() const { return options_; }

 private:
  void SaveScreenshot();

  PanelOptions options_;
  std::unique_ptr<DemoReceiver> demo_;  // --demo; outlives the window
  std::unique_ptr<PanelSettings> settings_;
  std::unique_ptr<CPanelDlg> window_;
};

}  // namespace km730s
