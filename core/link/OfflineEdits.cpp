#include "link/OfflineEdits.h"

#include <algorithm>

#include "link/CommandSequences.h"

namespace km730s {
namespace {

// The fields a status reply's band block carries, the rest left at zero.
BandParams WireBand(const BandParams& band) {
  BandParams wire;
  CopyWireBand(wire, band);
  return wire;
}

}  // namespace

DeviceSettings SettingsOf(const EqModel& model) {
  DeviceSettings settings;
  for (int c = 0; c < kChannels; ++c) {
    ChannelSettings& s = settings[c];
    const PresetBank& bank = model.Bank(c);
    for (int b = 0; b < kBands; ++b) s.liveBands[b] = WireBand(bank.liveBands[b]);
    s.currentPreset = bank.currentPreset;
    s.gain = model.link.gain[c];
    s.feedback = model.link.feedback[c];
  }
  return settings;
}

DeviceSettings SettingsOf(const StatusReply& reply) {
  DeviceSettings settings;
  for (int c = 0; c < kChannels; ++c) {
    ChannelSettings& s = settings[c];
    for (int b = 0; b < kBands; ++b) s.liveBands[b] = WireBand(reply.liveBands[c][b]);
    s.currentPreset = reply.preset[c];
    s.gain = reply.gain[c];
    s.feedback = reply.feedback[c];
  }
  return settings;
}

bool ChannelEdits::Any() const {
  return slot || gain || feedback || std::any_of(bands.begin(), bands.end(), [](bool b) { return b; });
}

bool OfflineEdits::Any() const {
  return std::any_of(channels.begin(), channels.end(), [](const ChannelEdits& c) { return c.Any(); });
}

OfflineEdits FindOfflineEdits(const DeviceSettings& atLinkDown, const DeviceSettings& ours,
                              const DeviceSettings& receiver) {
  OfflineEdits edits;
  auto changed = [](const auto& before, const auto& now, const auto& theirs) { return now != before && now != theirs; };
  for (int c = 0; c < kChannels; ++c) {
    const ChannelSettings &down = atLinkDown[c], &mine = ours[c], &theirs = receiver[c];
    ChannelEdits& e = edits.channels[c];
    for (int b = 0; b < kBands; ++b) e.bands[b] = changed(down.liveBands[b], mine.liveBands[b], theirs.liveBands[b]);
    e.slot = changed(down.currentPreset, mine.currentPreset, theirs.currentPreset);
    e.gain = changed(down.gain, mine.gain, theirs.gain);
    e.feedback = changed(down.feedback, mine.feedback, theirs.feedback);
  }
  return edits;
}

void RestoreOfflineEdits(EqModel& model, const EqModel& ours, const OfflineEdits& edits) {
  for (int c = 0; c < kChannels; ++c) {
    const ChannelEdits& e = edits.channels[c];
    PresetBank& bank = model.Bank(c);
    const PresetBank& mine = ours.Bank(c);
    if (e.slot) bank.currentPreset = mine.currentPreset;
    // Our bands go into the slot the model now has, which their band
    // commands name and which showing the slot loads back.
    const int slot = std::clamp<int>(bank.currentPreset, 0, kSlots - 1);
    for (int b = 0; b < kBands; ++b) {
      if (!e.slot && !e.bands[b]) continue;
      CopyWireBand(bank.liveBands[b], mine.liveBands[b]);
      CopyWireBand(bank.Preset(slot, b), mine.liveBands[b]);
    }
    if (e.gain) model.link.gain[c] = ours.link.gain[c];
    if (e.feedback) model.link.feedback[c] = ours.link.feedback[c];
  }
}

CommandList OfflineEditSequence(const EqModel& model, const OfflineEdits& edits) {
  CommandList list;
  for (int c = 0; c < kChannels; ++c) {
    const ChannelEdits& e = edits.channels[c];
    for (int b = 0; b < kBands; ++b) {
      if (e.slot || e.bands[b]) list.push_back(BandCommand(model, c, b));
    }
  }
  for (int c = 0; c < kChannels; ++c) {
    if (edits.channels[c].feedback) list.push_back(FeedbackCommand(model, c));
  }
  for (int c = 0; c < kChannels; ++c) {
    if (edits.channels[c].gain) list.push_back(ChannelGainCommand(model, c));
  }
  return list;
}

void OfflineEditTracker::Online(const EqModel& model) {
  if (!base_) lastOnline_ = SettingsOf(model);
}

void OfflineEditTracker::LinkDown(const EqModel& model, const Endpoint& receiver) {
  if (base_) return;
  base_ = lastOnline_ ? *lastOnline_ : SettingsOf(model);
  receiver_ = receiver;
}

OfflineEdits OfflineEditTracker::LinkResumed(const EqModel& model) {
  // During a read-back the reports resume too; the question still stands.
  if (ours_ || !base_) return {};
  // The receiver still holds what it held when it fell silent: the base.
  const OfflineEdits held = FindOfflineEdits(*base_, SettingsOf(model), *base_);
  Settle();
  return held;
}

bool OfflineEditTracker::ReadBackStarts(const EqModel& ours, const StatusReply& reply, const Endpoint& receiver) {
  if (!base_ || receiver != receiver_) {
    // Another receiver, or no link before: its read-back stands as it is.
    Settle();
    return false;
  }
  // A read-back cut short already replaced part of the model: ours stay the
  // ones kept then.
  if (!ours_) ours_ = ours;
  edits_ = FindOfflineEdits(*base_, SettingsOf(*ours_), SettingsOf(reply));
  if (!edits_.Any()) Settle();
  return QuestionPending();
}

void OfflineEditTracker::Settle() {
  lastOnline_.reset();
  base_.reset();
  ours_.reset();
  edits_ = {};
}

}  // namespace km730s
