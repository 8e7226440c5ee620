// The history's model half: a step restores only the parts it changed, the
// depth is bounded, a new step forgets the redo side, and what an undo sends.
#include "eq/EditHistory.h"

#include <gtest/gtest.h>

#include "link/CommandSequences.h"
#include "link/StepSequences.h"

namespace km730s {
namespace {

EqModel Fresh() {
  EqModel model;
  model.InitFactoryPresets();
  model.SyncFromReference();
  return model;
}

TEST(EditHistory, RestoresOnlyWhatTheStepChanged) {
  EqModel model = Fresh();
  EditStep step;
  step.before = CaptureEditState(model, false);
  model.Bank(0).liveBands[2].gainStep = 27;
  model.Bank(0).Preset(0, 2).gainStep = 27;
  model.link.gain[1] = 9;
  step.after = CaptureEditState(model, false);
  EditHistory history;
  ASSERT_TRUE(history.Push(step));
  // Something later, not part of the step: a preset the receiver reported.
  model.Bank(0).currentPreset = 4;
  const EditStep* undo = history.Undo();
  ASSERT_NE(undo, nullptr);
  RestoreParts(model, undo->before, undo->changed);
  EXPECT_EQ(model.Bank(0).liveBands[2].gainStep, 15);
  EXPECT_EQ(model.link.gain[1], 0);
  EXPECT_EQ(model.Bank(0).currentPreset, 4);
  // The undo sends band 3 of A (the only band that changed) and B's gain.
  const CommandList sent = StepSequence(model, undo->changed, StepSend::kChangedBands);
  const CommandList want = {BandCommand(model, 0, 2), ChannelGainCommand(model, 1)};
  EXPECT_EQ(sent, want);
  EXPECT_EQ(StepSequence(model, undo->changed, StepSend::kEverything), FileLoadSequence(model));
}

TEST(EditHistory, BoundedDepthAndNewStepForgetsRedo) {
  EqModel model = Fresh();
  EditHistory history;
  EditStep same;
  same.before = same.after = CaptureEditState(model, false);
  EXPECT_FALSE(history.Push(same));
  for (int i = 0; i < 300; ++i) {
    EditStep step;
    step.before = CaptureEditState(model, false);
    model.link.gain[0] = (model.link.gain[0] + 1) % 31;
    step.after = CaptureEditState(model, false);
    ASSERT_TRUE(history.Push(step));
  }
  EXPECT_EQ(history.UndoCount(), EditHistory::kDepth);
  history.Undo();
  history.Undo();
  EXPECT_EQ(history.RedoCount(), 2u);
  EditStep step;
  step.before = CaptureEditState(model, false);
  step.after = CaptureEditState(model, true);
  ASSERT_TRUE(history.Push(step));
  EXPECT_EQ(history.RedoCount(), 0u);
  EXPECT_TRUE(history.NextUndo()->changed.bypassSwitch);
}

}  // namespace
}  // namespace km730s
