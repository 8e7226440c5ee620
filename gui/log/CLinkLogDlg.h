#pragma once
// The link log window (View menu): every datagram the link sends and
// receives, newest last, with time, direction, peer, the text and its
// meaning; level reports can be hidden, the view paused and the rows saved
// as text. It keeps the last 10,000 datagrams. While it is closed the panel
// removes its observer from the link, so a closed log costs nothing.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/PanelTexts.h"
#include "link/DatagramLog.h"
#include "log/LinkLogFeed.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace km730s {

class LinkLogTable;

class CLinkLogDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDrainIntervalMs = 100;

  explicit CLinkLogDlg(Language language, QWidget* parent = nullptr,
                       std::size_t capacity = DatagramLog::kDefaultCapacity);
  ~CLinkLogDlg() override;

  void SetLanguage(Language language);

  // What the panel installs on the link while the window is shown.
  DatagramObserver Observer() const { return feed_.Observer(); }

  // The save dialog and the message box, replaceable for tests.
  void SetSaveNameHook(std::function<QString(QWidget*)> hook) { saveName_ = std::move(hook); }
  void SetMessageHook(std::function<void(QWidget*, const QString&, const QString&)> hook) {
    message_ = std::move(hook);
  }

  // Takes what the observer collected now rather than at the next tick.
  void Drain();
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  void SaveAsText();

  // For tests and screenshots.
  QTableView* View() const { return view_; }
  LinkLogTable* Table() const { return table_; }
  QCheckBox* HideLevelsBox() const { return hideLevels_; }
  QPushButton* PauseButton() const { return pause_; }
  QLabel* CountLabel() const { return count_; }

 signals:
  // The window was shown (true) or hidden or closed (false).
  void shownChanged(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Build();
  void ShowCount();
  void AddToTable(std::vector<LogEntry> batch);

  Language language_;
  std::size_t capacity_;
  LinkLogFeed feed_;
  LinkLogTable* table_ = nullptr;
  QTableView* view_ = nullptr;
  QCheckBox* hideLevels_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* count_ = nullptr;
  QTimer drainTimer_;
  bool paused_ = false;
  std::vector<LogEntry> held_;  // arrived while paused, at most `capacity_`
  std::function<QString(QWidget*)> saveName_;
  std::function<void(QWidget*, const QString&, const QString&)> message_;
};

}  // namespace km730s
