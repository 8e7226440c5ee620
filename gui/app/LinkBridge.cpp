/*
 * Carries link events from the threads that produce them to Qt signals on this object's own
 * thread. The base queue stores an event and calls the wake-up, which posts ScheduleTurn; that
 * either runs Turn at once or arms the single-shot timer. Turn then takes a batch and has Emit
 * raise the signal that matches the event's type. The timer and the clock belong to the receiving
 * thread, while the level probe is shared with the link's thread under its own mutex.
 */
#include "app/LinkBridge.h"

namespace km730s {
namespace {

// Joins the lambdas into one callable for std::visit. There is no catch-all overload, so an event
// type added to the variant without a lambda here fails to compile.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

LinkBridge::LinkBridge(QObject* parent) : QObject(parent) {
  qRegisterMetaType<StatusReply>();
  qRegisterMetaType<PresetReply>();
  qRegisterMetaType<LevelReport>();
  qRegisterMetaType<StateNotice>();
  qRegisterMetaType<AddressReply>();
  qRegisterMetaType<SessionStatus>();
  turnTimer_.setSingleShot(true);
  connect(&turnTimer_, &QTimer::timeout, this, &LinkBridge::Turn);
  // Posted once per empty queue, so the UI thread's queue holds one wake-up at most.
  SetWakeUp([this] { QMetaObject::invokeMethod(this, &LinkBridge::ScheduleTurn, Qt::QueuedConnection); });
}

void LinkBridge::SetLevelProbe(std::function<void(const LevelReport&)> probe) {
  std::lock_guard lock(probeMutex_);
  levelProbe_ = std::move(probe);
}

void LinkBridge::OnLevelReport(const LevelReport& report, bool connected) {
  {
    // The probe runs under the lock, so once SetLevelProbe has returned the old probe is no longer
    // running. A probe must not call SetLevelProbe itself, as the mutex is not recursive.
    std::lock_guard lock(probeMutex_);
    if (levelProbe_) levelProbe_(report);
  }
  LinkEventQueue::OnLevelReport(report, connected);
}

void LinkBridge::ScheduleTurn() {
  // Before the first turn the clock is invalid and counts as a full gap, so that turn runs at
  // once. With the last turn 2 ms ago, the timer is set for the remaining 3 ms.
  const qint64 since = lastTurn_.isValid() ? lastTurn_.elapsed() : kTurnGapMs;
  if (since >= kTurnGapMs) {
    Turn();
  } else if (!turnTimer_.isActive()) {
    turnTimer_.start(static_cast<int>(kTurnGapMs - since));
  }
}

void LinkBridge::Turn() {
  // Restarted before the events are emitted, so the gap runs from start to start. A backlog of 40
  // events takes three turns of 16, 16 and 8.
  lastTurn_.start();
  for (const LinkEvent& event : TakeUpTo(kBatch)) Emit(event);
  // Events left behind bring no wake-up: the queue was not empty.
  if (Size() > 0 && !turnTimer_.isActive()) turnTimer_.start(kTurnGapMs);
}

void LinkBridge::Emit(const LinkEvent& event) {
  std::visit(
      Overloaded{
          [this](const link_event::Status& e) { emit statusReply(e.reply, e.completedConnect); },
          [this](const link_event::Preset& e) { emit presetReply(e.reply); },
          [this](const link_event::Level& e) { emit levelReport(e.report, e.connected); },
          [this](const link_event::Notice& e) { emit stateNotice(e.notice); },
          [this](const link_event::Address& e) { emit addressReply(e.reply); },
          [this](const link_event::ReportsResumed&) { emit reportsResumed(); },
          [this](const link_event::ReportSilence&) { emit reportSilence(); },
          [this](const link_event::ConnectFailed&) { emit connectFailed(); },
          [this](const link_event::AddressChanged&) { emit addressChanged(); },
          [this](const link_event::AddressChangeTimedOut&) { emit addressChangeTimedOut(); },
          [this](const link_event::BandAcknowledged& e) { emit bandAcknowledged(QString::fromStdString(e.message)); },
          [this](const link_event::BandAbandoned& e) { emit bandAbandoned(QString::fromStdString(e.message)); },
          [this](const link_event::LinkLost&) { emit linkLost(); },
          [this](const link_event::SocketError& e) { emit socketError(QString::fromStdString(e.text)); },
          [this](const link_event::Session& e) { emit sessionState(e.status); },
          [this](const link_event::PresetsMissing& e) {
            QStringList presets;
            for (const PresetId& p : e.missing) {
              presets << QStringLiteral("%1 %2").arg(p.channel == 0 ? 'A' : 'B').arg(p.slot + 1);
            }
            emit presetsMissing(presets.join(QStringLiteral(", ")));
          },
      },
      event);
}

}  // namespace km730s
