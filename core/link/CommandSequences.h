#pragma once
// The command sequences the editing operations send, built from a snapshot of
// the model taken by the caller, so the sender thread never reads the model.
// Callers send them only while the link is connected.
#include "eq/EqModel.h"
#include "link/LinkCommand.h"

namespace km730s {

// Single commands of a channel (0 = A, 1 = B), each with the 20 ms pause.
LinkCommand BandCommand(const EqModel& model, int channel, int band);
LinkCommand ChannelGainCommand(const EqModel& model, int channel);
LinkCommand FeedbackCommand(const EqModel& model, int channel);
LinkCommand ReportSwitchCommand(bool on, std::chrono::milliseconds pauseAfter = kSequencePause);

// Band k (0..9) of the addressed channel(s): A, B, or A then B.
CommandList BandEditSequence(const EqModel& model, int band);
// Slot choice, Reset, Bypass: bands 0..9 of the addressed channel(s).
CommandList AllBandsSequence(const EqModel& model);
// The FBK button: feedback of the addressed channel(s).
CommandList FeedbackSequence(const EqModel& model);
// Releasing a channel gain fader.
CommandList ChannelGainSequence(const EqModel& model, int channel);
// Choosing view 1 or 2: feedback of channel A carrying the new selection.
CommandList ViewFeedbackSequence(const EqModel& model);
// Choosing view 3, after B has become a copy of A: reports off, bands A/B,
// feedback A, B, gains A, B, reports on.
CommandList LinkingSequence(const EqModel& model);
// Opening a preset file: bands A/B, feedback A, B, gains A, B, whatever the selection.
CommandList FileLoadSequence(const EqModel& model);

}  // namespace km730s
