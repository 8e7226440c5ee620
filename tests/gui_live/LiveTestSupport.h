#pragma once
// A main window on its own profile, talking to simulators on loopback, with
// its modal dialogs and message boxes answered by the test and a link clock
// the test moves by hand.
#include <QDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "search/CSearchDlg.h"
#include "sim/Simulator.h"

namespace km730s::live {

using namespace std::chrono_literals;

constexpr int kDeadlineMs = 20000;

struct Message {
  QString title;
  QString text;
};

// Stands still until the test advances it, so the 5 s and 20 s supervision
// fire exactly when the test says.
class TestClock {
 public:
  SteadyClock::time_point Now() const { return base_ + std::chrono::milliseconds(offsetMs_.load()); }
  void Advance(std::chrono::milliseconds by) { offsetMs_ += by.count(); }
  ClockFunction Function() {
    return [this] { return Now(); };
  }

 private:
  const SteadyClock::time_point base_ = SteadyClock::now();
  std::atomic<long long> offsetMs_{0};
};

// The panel on its own loopback address and link port.
inline PanelOptions PanelAt(const Ipv4& local, uint16_t port) {
  PanelOptions options;
  options.local = local;
  options.port = port;
  return options;
}

inline SimulatorOptions SimAt(const std::string& address, uint16_t port) {
  SimulatorOptions options;
  options.address = address;
  options.port = port;
  return options;
}

struct LivePanel {
  QTemporaryDir dir;
  std::unique_ptr<PanelSettings> settings;
  std::unique_ptr<CPanelDlg> window;
  std::vector<Message> messages;
  // Drives the next modal dialog; the default closes it as Offline would.
  std::function<int(QDialog&)> onDialog;
  int dialogsRun = 0;
  QString imagePath;  // what the update's file dialog answers

  LivePanel(const PanelOptions& options, TestClock* clock = nullptr) {
    settings = std::make_unique<PanelSettings>(dir.filePath(QStringLiteral("panel.ini")));
    window = std::make_unique<CPanelDlg>(*settings, options, Language::kEnglish);
    if (clock) window->SetLinkClock(clock->Function());
    DialogHooks hooks;
    hooks.openFileName = [](QWidget*) { return QString(); };
    hooks.saveFileName = [](QWidget*) { return QString(); };
    hooks.message = [this](QWidget*, const QString& title, const QString& text) { messages.push_back({title, text}); };
    hooks.runDialog = [this](QDialog& dialog) {
      ++dialogsRun;
      dialog.show();
      return onDialog ? onDialog(dialog) : QDialog::Rejected;
    };
    hooks.openImageName = [this](QWidget*) { return imagePath; };
    window->SetDialogHooks(hooks);
  }

  CPanelDlg& w() { return *window; }
  CSkinButton* Button(int id) { return window->ControlAs<CSkinButton>(id); }
  CSkinButton* Segment(int meter, int fromTop) {
    return Button((meter == 1 ? panel_id::kMeterA : panel_id::kMeterB) + fromTop);
  }
  int LitSegments(int meter) {
    int lit = 0;
    for (int i = 0; i < panel_id::kMeterSegments; ++i) lit += Segment(meter, i)->GetCheck();
    return lit;
  }
  int Count(const QString& text) const {
    int n = 0;
    for (const Message& m : messages) n += m.text == text ? 1 : 0;
    return n;
  }
  bool Indicator(bool lit, const char* text) {
    CSkinButton* b = Button(panel_id::kConnection);
    return b->GetCheck() == (lit ? 1 : 0) && b->text() == QLatin1String(text);
  }
  // Runs the queued link events the window has not handled yet.
  static void Drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

// Answers a search dialog: chooses the row of `address` from the rows it
// shows and opens it.
inline std::function<int(QDialog&)> OpenRow(const QString& address) {
  return [address](QDialog& dialog) {
    auto* search = qobject_cast<CSearchDlg*>(&dialog);
    if (!search) return int(QDialog::Rejected);
    const auto rows = search->List()->findItems(address, Qt::MatchExactly, 0);
    if (rows.isEmpty()) return int(QDialog::Rejected);
    search->List()->setCurrentItem(rows.first());
    rows.first()->setSelected(true);
    search->OnOpen();
    return dialog.result();
  };
}

// Answers a message box with its button captioned `answer`, keeping the
// box's text in `questions`; any other dialog goes to `otherwise`.
inline std::function<int(QDialog&)> AnswerQuestion(const QString& answer, QStringList* questions,
                                                   std::function<int(QDialog&)> otherwise = {}) {
  return [=](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box) return otherwise ? otherwise(dialog) : int(QDialog::Rejected);
    questions->append(box->text());
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == answer) button->click();
    }
    return box->result();
  };
}

// Puts receivers in the table a reopened search dialog shows.
inline void RememberReceivers(const std::vector<DeviceEntry>& rows) {
  CSearchDlg::LastTable().Clear();
  for (const DeviceEntry& row : rows) CSearchDlg::LastTable().Add(row);
}

inline DeviceEntry Row(const std::string& address, uint16_t port, const std::string& name = "KM-RX01",
                       const std::string& model = "KM-730S") {
  return DeviceEntry{address, std::to_string(port), model, name};
}

// Connects the window through its Connect and a remembered search row, and
// waits until the read-back's status reply has lit the indicator.
inline bool ConnectThroughSearch(LivePanel& panel, const std::string& address, uint16_t port) {
  RememberReceivers({Row(address, port)});
  panel.onDialog = OpenRow(QString::fromStdString(address));
  panel.w().MenuAction(kMenuConnect)->trigger();
  return QTest::qWaitFor([&] { return panel.w().IsConnected() && panel.Indicator(true, "Connect"); }, kDeadlineMs);
}

}  // namespace km730s::live
