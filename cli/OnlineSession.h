#pragma once
// One receiver session of the online commands: the link, the model it fills
// (owned by the main thread, which applies every event), and waits bounded by
// --timeout.
#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/Interrupt.h"
#include "cli/OfflineSupport.h"
#include "eq/EqModel.h"
#include "link/Link.h"
#include "link/LinkEventQueue.h"

namespace km730s::cli {

class OnlineSession {
 public:
  explicit OnlineSession(const GlobalOptions& options);
  ~OnlineSession();

  // Opens the link and waits through the whole read-back (status, twenty
  // presets, the second status). False with a one-line reason.
  bool Connect(std::string& reason);

  // Sends the commands and waits until all are out and every band command is
  // acknowledged. False with a reason when one is abandoned or time runs out.
  bool Send(CommandList commands, std::string& reason);

  // Applies events as they come until `done` holds or the time is up; runs the
  // link's supervision every 200 ms. False on time-out, a failed connect/lost
  // link, or Ctrl+C (then Cancelled() holds).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration limit);

  // Report switch "00", then the link stops.
  void Disconnect();

  bool Cancelled() const { return cancelled_; }
  EqModel& Model() { return model_; }
  Link& GetLink() { return link_; }
  std::chrono::steady_clock::duration Timeout() const { return timeout_; }
  std::string ReceiverText() const { return options_.receiver + ":" + std::to_string(options_.port); }

  // Called for each level report while connected (monitor).
  std::function<void(const LevelReport&)> onLevel;

 private:
  void Apply(const LinkEvent& event);

  GlobalOptions options_;
  std::chrono::steady_clock::duration timeout_;
  EqModel model_;
  LinkEventQueue events_;
  Link link_;

  int statusReplies_ = 0;
  bool connectCompleted_ = false;
  int presetReplies_ = 0;
  std::array<bool, kChannels * kSlots> presetSeen_{};
  bool presetsGivenUp_ = false;  // the link stopped asking for the missing ones
  int bandAcks_ = 0;
  bool failed_ = false;
  bool cancelled_ = false;
  std::string failure_;
};

// Connects, runs the work, disconnects; the work returns an exit code. Ctrl+C
// anywhere in it still disconnects first, then ends with kExitCancelled.
template <typename Work>
int WithReceiver(const GlobalOptions& options, Work work) {
  InterruptScope interrupt;
  OnlineSession session(options);
  std::string reason;
  if (!session.Connect(reason)) {
    if (!session.Cancelled()) return offline::Failure(reason);
    session.Disconnect();
    return Cancelled();
  }
  const int code = work(session);
  session.Disconnect();
  return session.Cancelled() ? Cancelled() : code;
}

inline int SendAll(OnlineSession& s, CommandList commands) {
  std::string why;
  if (s.Send(std::move(commands), why)) return kExitOk;
  return s.Cancelled() ? kExitCancelled : offline::Failure(why);
}

}  // namespace km730s::cli
