#include "ReceiverActions.h"

#include <algorithm>

#include "eq/EqEditing.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"

namespace km730s::bridge {
namespace {

constexpr const char* kFilterTypes[] = {"PARA", "LSHF", "HSHF"};

bool InRange(const std::optional<int>& v, int low, int high) { return !v || (*v >= low && *v <= high); }

// Runs an edit under the channel view that addresses `channels`, leaving the
// receiver's own selection in the model afterwards; the J command carries the
// view, as the panel's does.
template <typename Edit>
CommandList UnderView(EqModel& model, ChannelSet channels, Edit edit) {
  const int selection = model.channelSelection;
  model.channelSelection = static_cast<int>(channels);
  CommandList commands = edit();
  model.channelSelection = selection;
  return commands;
}

CommandList ApplyOne(EqModel& model, const PresetAction& a) {
  return UnderView(model, a.channels, [&] {
    // Linked, B takes A's FBK in the panel's model, but no feedback is sent for a slot choice.
    const auto feedback = model.link.feedback;
    SetCurrentPreset(model, a.slot);
    LoadPresetBands(model, a.slot);
    model.link.feedback = feedback;
    for (int c = 0; c < kChannels; ++c) {
      if (model.Addresses(c)) model.link.reportedPreset[c] = a.slot;
    }
    return AllBandsSequence(model);
  });
}

CommandList ApplyOne(EqModel& model, const FbkAction& a) {
  CommandList commands = UnderView(model, a.channels, [&] {
    SetFeedback(model, a.on);
    return FeedbackSequence(model);
  });
  // The receiver takes the view the J command carries as its selection.
  model.channelSelection = static_cast<int>(a.channels);
  return commands;
}

CommandList ApplyOne(EqModel& model, const GainAction& a) {
  SetChannelGain(model, a.channel, a.attenuation);
  return ChannelGainSequence(model, a.channel);
}

CommandList ApplyOne(EqModel& model, const BandAction& a) {
  return UnderView(model, a.channels, [&] {
    // Linked, both channels take A's band with the changes, as a linked edit in the panel.
    const int source = a.channels == ChannelSet::kB ? 1 : 0;
    BandParams params = model.Bank(source).liveBands[a.band];
    if (a.frequency) params.frequency = static_cast<int16_t>(*a.frequency);
    if (a.gainDb) params.gainStep = static_cast<int16_t>(*a.gainDb + 15);
    if (a.qStep) params.qStep = static_cast<int16_t>(*a.qStep);
    if (a.type) params.filterType = static_cast<uint8_t>(*a.type);
    for (int c = 0; c < kChannels; ++c) {
      if (!model.Addresses(c)) continue;
      PresetBank& bank = model.Bank(c);
      bank.liveBands[a.band] = params;
      if (a.band < kEditableBands) bank.Preset(bank.currentPreset, a.band) = params;
    }
    return BandEditSequence(model, a.band);
  });
}

CommandList ApplyOne(EqModel& model, const LoadAction& a) {
  // As km730s-ctl load: the file over the model, its values into their ranges, then opened as the panel does.
  ApplyPresetImage(model, a.image);
  ClampToFieldRanges(model);
  ApplyOpenedFile(model);
  return FileLoadSequence(model);
}

}  // namespace

std::optional<ChannelSet> ParseChannelSet(std::string_view text) {
  if (text == "A") return ChannelSet::kA;
  if (text == "B") return ChannelSet::kB;
  if (text == "AB") return ChannelSet::kAB;
  return std::nullopt;
}

std::optional<int> ParseFilterType(std::string_view text) {
  for (int t = 0; t < 3; ++t) {
    if (text == kFilterTypes[t]) return t;
  }
  return std::nullopt;
}

bool ValidateAction(const ReceiverAction& action, std::string& error) {
  struct Check {
    std::string& error;
    bool Fail(const char* why) {
      error = why;
      return false;
    }
    bool operator()(const PresetAction& a) { return IsSlot(a.slot) || Fail("slot must be 0 to 9"); }
    bool operator()(const FbkAction&) { return true; }
    bool operator()(const GainAction& a) {
      if (a.channel < 0 || a.channel >= kChannels) return Fail("channel must be A or B");
      return (a.attenuation >= 0 && a.attenuation <= 30) || Fail("attenuation must be 0 to 30");
    }
    bool operator()(const BandAction& a) {
      if (a.band < 0 || a.band >= kBands) return Fail("band must be 1 to 10");
      if (!a.frequency && !a.gainDb && !a.qStep && !a.type) return Fail("nothing to change");
      if (!InRange(a.frequency, 20, 20000)) return Fail("frequency must be 20 to 20000");
      if (!InRange(a.gainDb, -15, 15)) return Fail("gainDb must be -15 to 15");
      if (!InRange(a.qStep, 2, 200)) return Fail("q must be 0.2 to 20");
      return InRange(a.type, 0, 2) || Fail("type must be PARA, LSHF or HSHF");
    }
    bool operator()(const LoadAction& a) {
      return a.image.size() == kPresetFileSize || Fail("a preset file is 4436 bytes");
    }
  };
  return std::visit(Check{error}, action);
}

CommandList ApplyAction(EqModel& model, const ReceiverAction& action) {
  return std::visit([&](const auto& a) { return ApplyOne(model, a); }, action);
}

}  // namespace km730s::bridge
