#pragma once
// Edits made while the link was down. The owner keeps the settings the model
// held when the link went down; when a reconnect's read-back starts, the
// settings the model holds then (ours) and the receiver's status reply show
// what the user changed that the receiver does not hold. Either the
// receiver's read-back stands, or ours go back into the model and out with
// the commands the edits themselves send.
#include <array>
#include <optional>

#include "eq/EqModel.h"
#include "link/LinkCommand.h"
#include "link/Replies.h"
#include "link/UdpSocket.h"

namespace km730s {

// What a status reply carries of a channel: what the user can change.
struct ChannelSettings {
  BandBlock liveBands{};  // frequency, Q, gain and type only
  int currentPreset = 0;  // slot index 0..9
  int gain = 0;           // attenuation 0..30
  int feedback = 0;
  bool operator==(const ChannelSettings&) const = default;
};
using DeviceSettings = std::array<ChannelSettings, kChannels>;

DeviceSettings SettingsOf(const EqModel& model);
DeviceSettings SettingsOf(const StatusReply& reply);

struct ChannelEdits {
  std::array<bool, kBands> bands{};
  bool slot = false;
  bool gain = false;
  bool feedback = false;
  bool Any() const;
  bool operator==(const ChannelEdits&) const = default;
};

struct OfflineEdits {
  std::array<ChannelEdits, kChannels> channels{};
  bool Any() const;
  bool operator==(const OfflineEdits&) const = default;
};

// What changed from `atLinkDown` to `ours` and differs from `receiver`: a
// value the receiver already holds needs no question.
OfflineEdits FindOfflineEdits(const DeviceSettings& atLinkDown, const DeviceSettings& ours,
                              const DeviceSettings& receiver);

// Puts our values of the edits back into `model` after the read-back: our
// slot where it changed, our live bands where they or the slot changed (into
// the live bands and the current slot), gains and FBK. Everything else stays
// the receiver's.
void RestoreOfflineEdits(EqModel& model, const EqModel& ours, const OfflineEdits& edits);

// What the edits send, from `model` after RestoreOfflineEdits: the band
// command of each changed band (every band of a channel whose slot changed,
// as a slot choice sends), then FBK, then the channel gains.
CommandList OfflineEditSequence(const EqModel& model, const OfflineEdits& edits);

// The owner's bookkeeping between the link going down and the question.
class OfflineEditTracker {
 public:
  // While the link is up (the owner's supervision tick): the settings the
  // receiver was last seen to share. Ignored once the link is down.
  void Online(const EqModel& model);
  // The link to `receiver` went down: the settings of the last Online call
  // are the base, or the model's now without one (the first call counts
  // until the edits are settled). An edit made after the last tick but
  // before the owner heard of the loss counts as an offline edit.
  void LinkDown(const EqModel& model, const Endpoint& receiver);
  // The link came back without a read-back (reports resumed, the receiver
  // was only silent). Settles and returns what changed since the base, for
  // an owner that held its edits back meanwhile to send now; nothing during
  // a read-back, whose question still stands.
  OfflineEdits LinkResumed(const EqModel& model);

  // A connect's first status reply, before it is applied. With a base for
  // the same receiver, keeps our model and finds the edits; true when the
  // question is to be asked once the read-back is over.
  bool ReadBackStarts(const EqModel& ours, const StatusReply& reply, const Endpoint& receiver);
  bool QuestionPending() const { return ours_.has_value() && edits_.Any(); }
  const OfflineEdits& Edits() const { return edits_; }
  const EqModel& Ours() const { return *ours_; }

  // The question was answered (or nothing was edited): back to the start.
  void Settle();
  bool Tracking() const { return base_.has_value(); }

 private:
  std::optional<DeviceSettings> lastOnline_;
  std::optional<DeviceSettings> base_;
  Endpoint receiver_;
  std::optional<EqModel> ours_;
  OfflineEdits edits_;
};

}  // namespace km730s
