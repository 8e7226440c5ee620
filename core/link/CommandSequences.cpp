/*
 * Builds the ordered command lists that the editing operations send. The single-command functions
 * take the current values from the model and have the message text made at once, so a finished
 * list no longer depends on the model, and the model must hold its new values before a sequence is
 * built. The sequences string these commands together, either for the channels that
 * model.Addresses accepts or for both channels whatever the selection.
 */
#include "link/CommandSequences.h"

#include "link/Commands.h"

namespace km730s {
namespace {

// The channels a command goes to under the selection: A, B, or A then B.
template <typename Make>
CommandList ForAddressed(const EqModel& model, Make make) {
  CommandList list;
  for (int c = 0; c < kChannels; ++c) {
    if (model.Addresses(c)) list.push_back(make(c));
  }
  return list;
}

void Append(CommandList& to, const CommandList& from) { to.insert(to.end(), from.begin(), from.end()); }

// Bands of A and B in turn, then feedback and gain of A and B: linking and file load share it.
CommandList BothChannelsBody(const EqModel& model) {
  // The bands alternate, A band 0, B band 0, A band 1 and so on. With ten bands and two channels
  // that makes 20 band commands, then 2 feedback and 2 gain commands, 24 in all.
  CommandList list;
  for (int b = 0; b < kBands; ++b) {
    for (int c = 0; c < kChannels; ++c) list.push_back(BandCommand(model, c, b));
  }
  for (int c = 0; c < kChannels; ++c) list.push_back(FeedbackCommand(model, c));
  for (int c = 0; c < kChannels; ++c) list.push_back(ChannelGainCommand(model, c));
  return list;
}

}  // namespace

// The values come from the live bands, not from the stored slot; currentPreset only travels along
// as the slot's number.
LinkCommand BandCommand(const EqModel& model, int channel, int band) {
  const PresetBank& bank = model.Bank(channel);
  return {BuildBandCommand(kDeviceAddress, channel, band, bank.liveBands[band], bank.currentPreset), true,
          kSequencePause};
}

LinkCommand ChannelGainCommand(const EqModel& model, int channel) {
  return {BuildChannelGain(kDeviceAddress, channel, model.link.echoValue[channel], model.link.gain[channel]), false,
          kSequencePause};
}

// Besides the channel's own flag the message carries the selection of the whole model, which is
// what ViewFeedbackSequence relies on.
LinkCommand FeedbackCommand(const EqModel& model, int channel) {
  return {BuildFeedbackMode(kDeviceAddress, channel, model.link.feedback[channel], model.channelSelection), false,
          kSequencePause};
}

LinkCommand ReportSwitchCommand(bool on, std::chrono::milliseconds pauseAfter) {
  return {BuildReportSwitch(kDeviceAddress, on), false, pauseAfter};
}

CommandList BandEditSequence(const EqModel& model, int band) {
  return ForAddressed(model, [&](int c) { return BandCommand(model, c, band); });
}

CommandList AllBandsSequence(const EqModel& model) {
  CommandList list;
  // Going band by band keeps A and B in step when both are addressed: 20 commands then, 10 for a
  // single channel.
  for (int b = 0; b < kBands; ++b) Append(list, BandEditSequence(model, b));
  return list;
}

CommandList FeedbackSequence(const EqModel& model) {
  return ForAddressed(model, [&](int c) { return FeedbackCommand(model, c); });
}

CommandList ChannelGainSequence(const EqModel& model, int channel) { return {ChannelGainCommand(model, channel)}; }

// Channel A is used even when the selection is B, so ForAddressed would not do here.
CommandList ViewFeedbackSequence(const EqModel& model) { return {FeedbackCommand(model, 0)}; }

CommandList LinkingSequence(const EqModel& model) {
  CommandList list{ReportSwitchCommand(false)};
  Append(list, BothChannelsBody(model));
  // Nothing follows in this sequence, so the last command needs no pause after it.
  list.push_back(ReportSwitchCommand(true, std::chrono::milliseconds{0}));
  return list;
}

CommandList FileLoadSequence(const EqModel& model) { return BothChannelsBody(model); }

}  // namespace km730s
