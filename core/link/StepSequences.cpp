/*
 * Turns the parts changed by an undo or redo into commands built from the model, which must
 * therefore already hold the values to send.
 */
#include "link/StepSequences.h"

#include "link/CommandSequences.h"

namespace km730s {

CommandList StepSequence(const EqModel& model, const ChangedParts& changed, StepSend send) {
  if (send == StepSend::kEverything) return FileLoadSequence(model);
  CommandList list;
  for (int b = 0; b < kBands; ++b) {
    for (int c = 0; c < kChannels; ++c) {
      const ChangedParts::Channel& parts = changed.channels[c];
      // A slot choice sends the whole channel, also when only its current preset moved.
      const bool whole = send == StepSend::kAllBands && parts.AnyBank();
      // Decided for each channel by itself: under kAllBands, A can send all its bands while an
      // unchanged B sends none.
      if (whole || parts.liveBand[b]) list.push_back(BandCommand(model, c, b));
    }
  }
  for (int c = 0; c < kChannels; ++c) {
    if (changed.channels[c].feedback) list.push_back(FeedbackCommand(model, c));
  }
  for (int c = 0; c < kChannels; ++c) {
    if (changed.channels[c].gain) list.push_back(ChannelGainCommand(model, c));
  }
  return list;
}

}  // namespace km730s
