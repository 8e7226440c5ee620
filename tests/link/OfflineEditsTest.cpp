// Edits made while the link was down: which ones need the question, what
// "send ours" puts back into the model and what it sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/CommandSequences.h"
#include "link/OfflineEdits.h"

namespace km730s {
namespace {

EqModel Factory() {
  EqModel model;
  model.InitFactoryPresets();
  model.SyncFromReference();
  return model;
}

StatusReply ReplyOf(const EqModel& model) {
  StatusReply reply;
  for (int c = 0; c < kChannels; ++c) {
    reply.liveBands[c] = model.Bank(c).liveBands;
    reply.preset[c] = model.Bank(c).currentPreset;
    reply.gain[c] = model.link.gain[c];
    reply.feedback[c] = model.link.feedback[c];
  }
  return reply;
}

TEST(OfflineEdits, OnlyOurChangesThatTheReceiverLacks) {
  using Change = std::function<void(DeviceSettings&)>;
  const Change none = [](DeviceSettings&) {};
  const Change bandA3 = [](DeviceSettings& s) { s[0].liveBands[2].gainStep = 22; };
  const Change slotB = [](DeviceSettings& s) { s[1].currentPreset = 6; };
  const Change gainB = [](DeviceSettings& s) { s[1].gain = 9; };
  const Change fbkA = [](DeviceSettings& s) { s[0].feedback = 1; };
  auto edits = [](auto set) {
    OfflineEdits e;
    set(e);
    return e;
  };
  const struct {
    const char* what;
    Change ours, receiver;
    OfflineEdits expected;
  } cases[] = {
      {"nothing changed", none, none, {}},
      {"a band of ours", bandA3, none, edits([](OfflineEdits& e) { e.channels[0].bands[2] = true; })},
      {"the receiver already holds it", bandA3, bandA3, {}},
      {"the receiver changed, we did not", none, gainB, {}},
      {"slot of ours", slotB, none, edits([](OfflineEdits& e) { e.channels[1].slot = true; })},
      {"gain of ours", gainB, fbkA, edits([](OfflineEdits& e) { e.channels[1].gain = true; })},
      {"FBK of ours", fbkA, none, edits([](OfflineEdits& e) { e.channels[0].feedback = true; })},
  };
  const DeviceSettings down = SettingsOf(Factory());
  for (const auto& c : cases) {
    DeviceSettings ours = down, receiver = down;
    c.ours(ours);
    c.receiver(receiver);
    const OfflineEdits found = FindOfflineEdits(down, ours, receiver);
    EXPECT_EQ(found, c.expected) << c.what;
    EXPECT_EQ(found.Any(), c.expected.channels[0].Any() || c.expected.channels[1].Any()) << c.what;
  }
}

TEST(OfflineEdits, StatusReplyAndModelGiveTheSameSettings) {
  EqModel model = Factory();
  model.link.gain = {4, 9};
  model.Bank(1).currentPreset = 3;
  EXPECT_EQ(SettingsOf(ReplyOf(model)), SettingsOf(model));
}

// The read-back left the receiver's values in the model; ours go back for
// the edited items only and leave with the commands an edit sends.
TEST(OfflineEdits, SendOursRestoresAndSendsTheEditedItems) {
  EqModel ours = Factory();
  ours.link.echoValue = {5, 6};
  EqModel model = ours;  // the receiver's, after the read-back
  model.link.gain = {3, 4};
  model.Bank(0).liveBands[4].frequency = 777;  // the receiver's own, not edited by us

  ours.Bank(0).liveBands[1].gainStep = 25;
  ours.Bank(0).Preset(0, 1).gainStep = 25;
  ours.Bank(1).currentPreset = 2;
  for (int b = 0; b < kBands; ++b) ours.Bank(1).liveBands[b] = ours.Bank(1).Preset(2, b);
  ours.link.gain[1] = 20;
  ours.link.feedback[0] = 1;

  OfflineEdits edits;
  edits.channels[0].bands[1] = true;
  edits.channels[0].feedback = true;
  edits.channels[1].slot = true;
  edits.channels[1].gain = true;
  RestoreOfflineEdits(model, ours, edits);

  EXPECT_EQ(model.Bank(0).liveBands[1].gainStep, 25);
  EXPECT_EQ(model.Bank(0).Preset(0, 1).gainStep, 25);
  EXPECT_EQ(model.Bank(0).liveBands[4].frequency, 777);
  EXPECT_EQ(model.Bank(1).currentPreset, 2);
  EXPECT_EQ(model.Bank(1).liveBands, ours.Bank(1).liveBands);
  EXPECT_EQ(model.link.gain, (std::array<int32_t, 2>{3, 20}));
  EXPECT_EQ(model.link.feedback[0], 1);

  CommandList expected = {BandCommand(model, 0, 1)};
  for (int b = 0; b < kBands; ++b) expected.push_back(BandCommand(model, 1, b));
  expected.push_back(FeedbackCommand(model, 0));
  expected.push_back(ChannelGainCommand(model, 1));
  EXPECT_EQ(OfflineEditSequence(model, edits), expected);
  EXPECT_NE(expected[0].text.find(",19,0,1,"), std::string::npos) << expected[0].text;  // gain step 25, slot 1
}

// From the link going down to the question: asked for our edits on the same
// receiver only, not after reports simply resumed, still after reports
// resumed during the read-back, and with ours kept across a read-back cut short.
TEST(OfflineEditTracker, AsksOnlyForEditsOnTheSameReceiver) {
  const Endpoint receiver{{127, 0, 0, 2}, 39030}, other{{127, 0, 0, 3}, 39030};
  const EqModel down = Factory();
  EqModel edited = down;
  edited.link.gain[0] = 17;
  EqModel later = edited;
  later.link.gain[0] = 5;  // changed again after the first base: the first base counts
  const StatusReply theirs = ReplyOf(down);

  OfflineEditTracker tracker;
  EXPECT_FALSE(tracker.ReadBackStarts(edited, theirs, receiver)) << "no link before";

  tracker.LinkDown(down, receiver);
  tracker.LinkDown(later, receiver);
  EXPECT_TRUE(tracker.ReadBackStarts(edited, theirs, receiver));
  EXPECT_TRUE(tracker.Edits().channels[0].gain);
  EXPECT_FALSE(tracker.LinkResumed(edited).Any());  // reports come back during the read-back
  EXPECT_TRUE(tracker.QuestionPending());
  // The read-back was cut short and started again: the model now holds the
  // receiver's first reply, ours are still the edited ones.
  EXPECT_TRUE(tracker.ReadBackStarts(down, theirs, receiver));
  EXPECT_EQ(tracker.Ours().link.gain[0], 17);
  tracker.Settle();
  EXPECT_FALSE(tracker.Tracking());

  // Reports resumed without a read-back: the edits since the base are handed
  // back to be sent, and there is nothing left to ask.
  tracker.LinkDown(down, receiver);
  const OfflineEdits held = tracker.LinkResumed(edited);
  EXPECT_TRUE(held.channels[0].gain);
  EXPECT_FALSE(held.channels[1].Any());
  EXPECT_FALSE(tracker.ReadBackStarts(edited, theirs, receiver));
  EXPECT_FALSE(tracker.LinkResumed(edited).Any()) << "nothing tracked";

  tracker.LinkDown(down, receiver);
  EXPECT_FALSE(tracker.ReadBackStarts(edited, theirs, other));
  EXPECT_FALSE(tracker.Tracking());

  tracker.LinkDown(down, receiver);
  EXPECT_FALSE(tracker.ReadBackStarts(edited, ReplyOf(edited), receiver)) << "the receiver holds ours already";

  // An edit made before the owner heard of the loss: the base is the last
  // settings seen online, not the model at the moment the loss is noticed.
  tracker.Settle();
  tracker.Online(down);
  tracker.LinkDown(edited, receiver);
  tracker.Online(edited);  // ignored once the link is down
  EXPECT_TRUE(tracker.ReadBackStarts(edited, theirs, receiver));
  EXPECT_TRUE(tracker.Edits().channels[0].gain);
}

}  // namespace
}  // namespace km730s
