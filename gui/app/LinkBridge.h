#pragma once
// Turns the link's callbacks (made on its own threads) into Qt signals that
// reach the window on the UI thread, so only the UI thread touches the model
// and the controls. The callbacks only fill a bounded queue (the newest level
// report wins, replies beyond a limit are dropped) and wake the UI thread once;
// the UI thread then takes the events in small batches, spaced a few
// milliseconds apart, so a flood of datagrams from the receiver's address can
// neither grow the panel's memory nor keep its window from answering.
#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <mutex>

#include "link/LinkEventQueue.h"

Q_DECLARE_METATYPE(km730s::StatusReply)
Q_DECLARE_METATYPE(km730s::PresetReply)
Q_DECLARE_METATYPE(km730s::LevelReport)
Q_DECLARE_METATYPE(km730s::StateNotice)
Q_DECLARE_METATYPE(km730s::AddressReply)
Q_DECLARE_METATYPE(km730s::SessionStatus)

namespace km730s {

class LinkBridge : public QObject, public LinkEventQueue {
  Q_OBJECT

 public:
  static constexpr std::size_t kBatch = 16;  // events handled per turn of the UI thread
  static constexpr int kTurnGapMs = 5;       // at least this long from one turn to the next

  explicit LinkBridge(QObject* parent = nullptr);

  // Runs on the link's thread for every level report as it arrives, before it
  // is queued (benchmarks time the way to the meters from there).
  void SetLevelProbe(std::function<void(const LevelReport&)> probe);
  void OnLevelReport(const LevelReport& report, bool connected) override;

 signals:
  // Emitted on the UI thread, in the order the link produced the events.
  void statusReply(const km730s::StatusReply& reply, bool completedConnect);
  void presetReply(const km730s::PresetReply& reply);
  void levelReport(const km730s::LevelReport& report, bool connected);
  void stateNotice(const km730s::StateNotice& notice);
  void addressReply(const km730s::AddressReply& reply);
  void reportsResumed();
  void reportSilence();
  void connectFailed();
  void addressChanged();
  void addressChangeTimedOut();
  void bandAcknowledged(const QString& message);
  void bandAbandoned(const QString& message);
  void linkLost();
  void socketError(const QString& text);
  void sessionState(const km730s::SessionStatus& status);
  // The presets the read-back did not get after asking again, as "A 3, B 7".
  void presetsMissing(const QString& presets);

 private:
  void ScheduleTurn();
  void Turn();
  void Emit(const LinkEvent& event);

  std::mutex probeMutex_;
  std::function<void(const LevelReport&)> levelProbe_;
  QTimer turnTimer_;
  QElapsedTimer lastTurn_;
};

}  // namespace km730s
