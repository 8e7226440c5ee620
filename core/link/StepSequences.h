#pragma once
// What an undo or redo sends: the messages an edit of the same values sends,
// for the parts that changed, in the same order and with the same pauses.
#include "eq/EditHistory.h"
#include "link/LinkCommand.h"

namespace km730s {

// Band messages first (band by band, A before B), then feedback, then gains;
// kEverything is the opened file's sequence.
CommandList StepSequence(const EqModel& model, const ChangedParts& changed, StepSend send);

}  // namespace km730s
