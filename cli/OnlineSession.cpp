/*
 * Runs one receiver connection from the thread that calls it. The link puts events in a queue,
 * PumpUntil pops them, and Apply folds each one into the model and into a few counters and flags.
 * Connect and Send are waits on those counters, so a reply has no effect until a running PumpUntil
 * has popped it. Nothing here clears failed_ once it is set, so later waits return false at once
 * unless their condition already holds.
 */
#include "cli/OnlineSession.h"

#include <type_traits>

#include "cli/Interrupt.h"
#include "cli/OfflineSupport.h"
#include "cli/Trace.h"
#include "eq/PresetFile.h"
#include "link/Frame.h"

namespace km730s::cli {
namespace {

constexpr std::chrono::milliseconds kTickPeriod{200};
// Upper bound on one wait for an event, so that Ctrl+C is noticed within about 50 ms even when
// nothing arrives.
constexpr std::chrono::milliseconds kPumpSlice{50};

// %g drops trailing zeros, so 5 s reads "5" and 2500 ms reads "2.5".
std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

// link_ is given events_, so events_ has to stay declared before link_ in the class: it is then
// built first and destroyed last.
OnlineSession::OnlineSession(const GlobalOptions& options)
    : options_(options),
      timeout_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(options.timeoutSeconds))),
      link_(events_) {
  // The panel's start: factory presets, the numbered reference files, live bands from them.
  model_ = offline::FactoryModel();
  LoadReferenceFiles(model_, ReferenceFolders(offline::ExecutableDir()));
  model_.SyncFromReference();
  link_.SetObserver(TraceObserver(options));
}

OnlineSession::~OnlineSession() { link_.Close(); }

bool OnlineSession::Connect(std::string& reason) {
  Ipv4 receiver{};
  ParseIpv4(options_.receiver, receiver);
  const Ipv4 bind = options_.local.value_or(Ipv4{});
  if (!link_.Open(receiver, bind, options_.port)) {
    reason = std::string(kTextWinsockError) + " cannot bind " + Endpoint{bind, options_.port}.ToString();
    return false;
  }
  // Presets the link gave up on after asking again were told on stderr; the rest is usable.
  const bool done = PumpUntil(
      [&] {
        // The second status reply is required as well because it ends the read-back.
        // presetReplies_ counts distinct presets, so a repeated reply cannot stand in for one
        // still missing.
        return connectCompleted_ && statusReplies_ >= 2 && (presetReplies_ == kChannels * kSlots || presetsGivenUp_);
      },
      timeout_);
  if (done) return true;
  // The definite causes come first. Only when there was neither a cancel nor a reported failure
  // was it the time that ran out, and connectCompleted_ then tells a silent receiver from a
  // partial read-back.
  if (cancelled_) {
    reason = "cancelled";
  } else if (failed_) {
    reason = failure_;
  } else if (!connectCompleted_) {
    reason = "no answer from " + ReceiverText() + " within " + Seconds(timeout_) + " s";
  } else {
    reason =
        "read-back incomplete: " + std::to_string(presetReplies_) + " of 20 presets within " + Seconds(timeout_) + " s";
  }
  return false;
}

bool OnlineSession::Send(CommandList commands, std::string& reason) {
  // bandAcks_ is a running total for the whole session, so the target is relative to it: with 7
  // already counted and 3 commands that need an acknowledgement, the wait is for 10. It must be
  // worked out before the list is moved into the link below.
  int expectedAcks = bandAcks_;
  for (const LinkCommand& c : commands) expectedAcks += c.needsAck ? 1 : 0;
  link_.Enqueue(std::move(commands));
  // Taken before the first wait so that both waits share one timeout: if the acknowledgements use
  // 4 of 5 seconds, about 1 is left for the sending.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  // When no command needs an acknowledgement the condition holds at once, and only the wait for
  // sending below remains.
  const bool acked = PumpUntil([&] { return bandAcks_ >= expectedAcks; }, timeout_);
  if (!acked) {
    reason = cancelled_ ? "cancelled"
             : failed_  ? failure_
                        : "no acknowledgement from " + ReceiverText() + " within " + Seconds(timeout_) + " s";
    return false;
  }
  // Commands without an acknowledgement may still be queued when the last acknowledgement comes
  // in. The remainder can be negative by now, hence the floor of zero in the call below.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (!link_.WaitUntilSent(std::max(left, std::chrono::milliseconds{0}))) {
    reason = "commands not sent within " + Seconds(timeout_) + " s";
    return false;
  }
  return true;
}

// The condition is tested before anything else, so one that already holds wins over a failure, a
// cancel or a limit that has passed. Events are applied on the calling thread, which lets `done`
// read the session's fields without a lock.
bool OnlineSession::PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto nextTick = std::chrono::steady_clock::now() + kTickPeriod;
  while (!done()) {
    if (failed_) return false;
    if (Interrupted()) {
      cancelled_ = true;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    if (now >= nextTick) {
      link_.Tick();
      // Counting on from the due time rather than from now keeps the rate steady: a tick due at
      // 200 ms but run at 230 is followed by one due at 400, not 430.
      nextTick += kTickPeriod;
    }
    // The nearest of the three ends the wait: with 30 ms to the next tick and seconds to the
    // deadline, it is 30 ms rather than the full slice.
    const auto wait = std::min({deadline - now, nextTick - now, std::chrono::steady_clock::duration(kPumpSlice)});
    if (auto event = events_.Pop(std::chrono::duration_cast<std::chrono::milliseconds>(wait))) Apply(*event);
  }
  return true;
}

// The farewell gets up to one second to go out, whatever --timeout says. The result is ignored
// because the session is ending either way.
void OnlineSession::Disconnect() {
  link_.Disconnect();
  link_.WaitUntilSent(std::chrono::seconds{1});
}

// Failures are only recorded here; PumpUntil sees failed_ on its next pass and stops the wait, and
// the caller turns failure_ into its reason.
void OnlineSession::Apply(const LinkEvent& event) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, link_event::Status>) {
          ApplyStatusReply(model_, e.reply);
          ++statusReplies_;
          // Once set it stays set, since later status replies arrive with completedConnect false.
          connectCompleted_ = connectCompleted_ || e.completedConnect;
        } else if constexpr (std::is_same_v<T, link_event::Preset>) {
          ApplyPresetReply(model_, e.reply);
          // One flag per channel and slot. A preset that arrives twice, as it can after being
          // asked for again, refreshes the model but is counted once; otherwise Connect could
          // finish with a preset missing.
          bool& seen = presetSeen_[e.reply.channel * kSlots + e.reply.slot];
          if (!seen) ++presetReplies_;
          seen = true;
        } else if constexpr (std::is_same_v<T, link_event::Level>) {
          ApplyLevelReport(model_, e.report);
          // The model takes every report, but the callback hears only those that arrive while
          // connected, and may be left unset.
          if (e.connected && onLevel) onLevel(e.report);
        } else if constexpr (std::is_same_v<T, link_event::Notice>) {
          ApplyStateNotice(model_, e.notice);
        } else if constexpr (std::is_same_v<T, link_event::Address>) {
          ApplyAddressReply(model_, e.reply);
        } else if constexpr (std::is_same_v<T, link_event::BandAcknowledged>) {
          ++bandAcks_;
        } else if constexpr (std::is_same_v<T, link_event::ConnectFailed>) {
          failed_ = true;
          failure_ = options_.receiver + kTextConnectFail;
        } else if constexpr (std::is_same_v<T, link_event::BandAbandoned>) {
          failed_ = true;
          failure_ = "no acknowledgement from " + ReceiverText() + " for " + e.message;
        } else if constexpr (std::is_same_v<T, link_event::PresetsMissing>) {
          // Not a failure: it only releases Connect from waiting for all the presets.
          presetsGivenUp_ = true;
          std::string slots;
          // Channel and slot count from zero, so channel 1, slot 4 is shown as " B5".
          for (const PresetId& p : e.missing)
            slots += std::string(" ") + static_cast<char>('A' + p.channel) + std::to_string(p.slot + 1);
          offline::Warn("no reply from " + ReceiverText() + " for these presets, after asking again:" + slots);
        } else if constexpr (std::is_same_v<T, link_event::SocketError>) {
          failed_ = true;
          failure_ = e.text;
        }
      },
      event);
}

}  // namespace km730s::cli
