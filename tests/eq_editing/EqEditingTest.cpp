/*
 * Tries the EQ edits on a model with factory presets and compares the banks before and after.
 * Selection 1 addresses channel A, 2 addresses B and 3 both, and what an edit does not address has
 * to stay as it was. A band exists twice, live and in a stored slot: field edits write both, while
 * a graph drag goes to the live bands and is stored by CommitAndCompute. In the linked selection,
 * loading and resetting take A's values for B as well. Gains are steps from 0 to 30, with 15 as 0
 * dB.
 */
#include "eq/EqEditing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace km730s {
namespace {

// After these calls the live bands hold slot 0 in both banks, which later tests rely on. The
// selection is set last and changes no band.
EqModel FreshModel(int selection) {
  EqModel model;
  model.InitFactoryPresets();
  model.SyncFromReference();
  model.channelSelection = selection;
  return model;
}

// The written form of a bank lets one comparison cover everything that WriteBank puts out, not
// just the field under test.
std::vector<uint8_t> BankBytes(const PresetBank& bank) {
  std::vector<uint8_t> bytes(kPresetBankSize);
  WriteBank(bank, bytes.data());
  return bytes;
}

// The pointer to member names the field that should change, so one loop can check three fields.
struct FieldCase {
  BandField field;
  int value;
  int16_t BandParams::*member;
};

TEST(EqEditing, BandFieldWritesLiveAndShownSlotOfAddressedChannels) {
  const FieldCase cases[] = {
      {BandField::kFrequency, 1234, &BandParams::frequency},
      {BandField::kGain, 27, &BandParams::gainStep},
      {BandField::kQ, 55, &BandParams::qStep},
  };
  for (int selection : {1, 2, 3}) {
    for (const FieldCase& c : cases) {
      EqModel model = FreshModel(selection);
      const EqModel before = model;
      EditBandField(model, 2, 4, c.field, c.value);
      for (int ch = 0; ch < kChannels; ++ch) {
        // Channels count from 0 and selections from 1: selection 2 gives false for ch 0 and true
        // for ch 1, and 3 addresses both.
        const bool addressed = selection == 3 || selection == ch + 1;
        const PresetBank& bank = model.Bank(ch);
        if (!addressed) {
          EXPECT_EQ(BankBytes(bank), BankBytes(before.Bank(ch))) << "selection " << selection;
          continue;
        }
        EXPECT_EQ(bank.liveBands[4].*c.member, c.value);
        EXPECT_EQ(bank.Preset(2, 4).*c.member, c.value);
        EXPECT_EQ(bank.Preset(1, 4), before.Bank(ch).Preset(1, 4)) << "other slots untouched";
        EXPECT_EQ(bank.liveBands[3], before.Bank(ch).liveBands[3]) << "other bands untouched";
      }
    }
  }
}

TEST(EqEditing, TypeFieldAndIgnoredIndexes) {
  EqModel model = FreshModel(kSelectA);
  EditBandField(model, 0, 6, BandField::kType, kHighShelf);
  EXPECT_EQ(model.Bank(0).liveBands[6].filterType, kHighShelf);
  EXPECT_EQ(model.Bank(0).Preset(0, 6).filterType, kHighShelf);
  // Taken after the two valid edits, so equal banks at the end show that the three edits below did
  // nothing. Band index 7 is band 8, the first without controls.
  const EqModel before = model;
  EditBandField(model, 0, 7, BandField::kGain, 3);   // bands 8..10 have no controls
  EditBandField(model, 10, 0, BandField::kGain, 3);  // no such slot
  EditBandField(model, -1, 0, BandField::kGain, 3);
  EXPECT_EQ(model.banks, before.banks);
}

TEST(EqEditing, GraphReadBackFloorsAndTruncatesAllSevenPoints) {
  EqModel model = FreshModel(kSelectLinked);
  // Points hold dB and bands hold steps, so reading back adds 15 and cuts off the fraction: 14.99
  // + 15 = 29.99 gives 29, not 30.
  GraphPoints points = PointsFromLiveBands(model);
  points.freq[0] = 5.0;    // below the floor
  points.freq[3] = 999.9;  // truncated
  points.gain[3] = -0.7;   // 14.3 -> 14
  points.gain[5] = 14.99;  // 29.99 -> 29
  points.gain[6] = -15.0;  // 0
  points.freq[6] = 19999.6;
  // The points are passed by reference and corrected as well: a frequency of 5 becomes 20 both in
  // the bands and in the graph.
  ReadBackGraphPoints(model, points);
  EXPECT_EQ(points.freq[0], 20.0) << "the graph gets the floored point back";
  for (int ch = 0; ch < kChannels; ++ch) {
    const auto& live = model.Bank(ch).liveBands;
    EXPECT_EQ(live[0].frequency, 20);
    EXPECT_EQ(live[3].frequency, 999);
    EXPECT_EQ(live[3].gainStep, 14);
    EXPECT_EQ(live[5].gainStep, 29);
    EXPECT_EQ(live[6].gainStep, 0);
    EXPECT_EQ(live[6].frequency, 19999);
    EXPECT_EQ(live[1].frequency, 200) << "untouched points read back unchanged";
    EXPECT_EQ(live[7].frequency, 50) << "band 8 has no point";
  }
}

TEST(EqEditing, GraphReadBackOfSelectionOneLeavesBankBUnchanged) {
  EqModel model = FreshModel(kSelectA);
  const auto bBefore = BankBytes(model.Bank(1));
  GraphPoints points = PointsFromLiveBands(model);
  // 7.5 + 15 = 22.5, stored as step 22.
  points.gain[2] = 7.5;
  ReadBackGraphPoints(model, points);
  // The read-back goes to the live bands. This call then copies them into slot 0, where the drag
  // is looked for below.
  CommitAndCompute(model, 0);
  EXPECT_EQ(model.Bank(0).Preset(0, 2).gainStep, 22) << "the commit stores the drag";
  EXPECT_EQ(BankBytes(model.Bank(1)), bBefore);
}

TEST(EqEditing, CommitAndComputeDrawsTheShownChannel) {
  EqModel model = FreshModel(kSelectB);
  model.Bank(1).liveBands[0].gainStep = 21;
  model.Bank(1).liveBands[0].frequency = 1000;
  const Curve curve = CommitAndCompute(model, 0);
  // Step 21 is 21 - 15 = 6 dB, and the curve is expected to show it in full at this index, with
  // B's band set to 1000 Hz.
  EXPECT_NEAR(curve[136], 6.0, 1e-6);
  EXPECT_EQ(model.Bank(1).Preset(0, 0).gainStep, 21);
  EXPECT_EQ(model.Bank(0).Preset(0, 0).gainStep, 15);
  model.channelSelection = kSelectA;
  // Channel A was not edited and is flat, so its curve is exactly 0 here. The same index tells
  // which channel was drawn.
  EXPECT_EQ(CommitAndCompute(model, 0)[136], 0.0);
}

TEST(EqEditing, LoadPresetBandsBySelection) {
  for (int selection : {1, 2, 3}) {
    EqModel model = FreshModel(selection);
    // Slot 4 now starts with step 1 in B alone, so the live value in B shows whose slot was
    // loaded.
    model.Bank(1).Preset(4, 0).gainStep = 1;  // B's own slot differs from A's
    model.link.feedback = {1, 0};
    const PresetBank bBefore = model.Bank(1);
    LoadPresetBands(model, 4);
    // These are references into the model, so they show its state after the load.
    const auto& a = model.Bank(0);
    const auto& b = model.Bank(1);
    if (selection != 2) {
      EXPECT_EQ(a.liveBands[0], a.Preset(4, 0));
    }
    switch (selection) {
      case 1:
        EXPECT_EQ(b, bBefore);
        EXPECT_EQ(model.link.feedback[1], 0);
        break;
      case 2:
        EXPECT_EQ(b.liveBands[0].gainStep, 1);
        // With B selected, A still has slot 0 live, as FreshModel left it.
        EXPECT_EQ(a.liveBands[0], a.Preset(0, 0));
        break;
      case 3:
        EXPECT_EQ(b.liveBands[0], a.Preset(4, 0)) << "linked loads A's slot into B";
        EXPECT_EQ(model.link.feedback[1], 1) << "and A's FBK";
        break;
    }
    // The live band 8 still comes from slot 0, although slot 4 was loaded.
    EXPECT_EQ(a.liveBands[7], a.Preset(0, 7)) << "bands 8..10 are not loaded";
  }
}

TEST(EqEditing, CurrentPresetOnlyInAddressedBanks) {
  EqModel model = FreshModel(kSelectA);
  SetCurrentPreset(model, 3);
  EXPECT_EQ(model.Bank(0).currentPreset, 3);
  // Each bank keeps its own current preset, so an edit of A leaves B at 0.
  EXPECT_EQ(model.Bank(1).currentPreset, 0);
  model.channelSelection = kSelectLinked;
  SetCurrentPreset(model, 8);
  EXPECT_EQ(model.Bank(0).currentPreset, 8);
  EXPECT_EQ(model.Bank(1).currentPreset, 8);
}

TEST(EqEditing, ResetGivesBackTheReferenceOfTheSlot) {
  for (int selection : {1, 2, 3}) {
    EqModel model = FreshModel(selection);
    // Step 30 appears nowhere in the expected list, so a band that the reset skips is noticed.
    for (int band = 0; band < kEditableBands; ++band) EditBandField(model, 1, band, BandField::kGain, 30);
    model.Bank(1).Reference(1, 2).gainStep = 4;  // linked takes A's reference, not this
    ResetPresetBands(model, 1);
    // The factory gain steps of slot 1, one for each of the seven editable bands.
    const int16_t expected[] = {3, 21, 15, 15, 17, 15, 7};
    for (int ch = 0; ch < kChannels; ++ch) {
      if (!model.Addresses(ch)) continue;
      for (int band = 0; band < kEditableBands; ++band) {
        // The changed reference of B counts only if B is selected alone: selection 2 expects 4 in
        // the third band, while 3 expects A's 15 in both channels.
        const int16_t want = (selection == 2 && band == 2) ? 4 : expected[band];
        EXPECT_EQ(model.Bank(ch).Preset(1, band).gainStep, want) << selection << " " << ch << " " << band;
        EXPECT_EQ(model.Bank(ch).liveBands[band].gainStep, want);
      }
    }
  }
}

TEST(EqEditing, BypassOnOffRestoresEveryGainPerChannel) {
  EqModel model = FreshModel(kSelectLinked);
  LoadPresetBands(model, 2);
  model.Bank(1).liveBands[0].gainStep = 9;  // each channel keeps its own gains
  model.Bank(0).liveBands[8].gainStep = 22;
  const EqModel before = model;
  // The last argument is the present state and the result is the new one. Switching on saves the
  // live gains and sets both live bands and slot to step 15, which is 0 dB.
  EXPECT_TRUE(ToggleBypassGains(model, 2, false));
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int band = 0; band < kEditableBands; ++band) {
      EXPECT_EQ(model.Bank(ch).liveBands[band].gainStep, 15);
      EXPECT_EQ(model.Bank(ch).Preset(2, band).gainStep, 15);
      // The saved value is the live gain from before, so 9 for the first band of B and not what
      // its slot held.
      EXPECT_EQ(model.Bank(ch).bypassSavedGain[band], before.Bank(ch).liveBands[band].gainStep);
    }
  }
  EXPECT_EQ(model.Bank(0).liveBands[8].gainStep, 22) << "bands 8..10 never bypassed";
  // Switching off writes the saved gains back and clears them to 0, so a new bypass starts from an
  // empty store.
  EXPECT_FALSE(ToggleBypassGains(model, 2, true));
  for (int ch = 0; ch < kChannels; ++ch) {
    EXPECT_EQ(model.Bank(ch).liveBands, before.Bank(ch).liveBands);
    for (int band = 0; band < kEditableBands; ++band) {
      // The slot receives the former live gains too. The 9 was set in B's live bands alone and is
      // in the slot after the round trip.
      EXPECT_EQ(model.Bank(ch).Preset(2, band).gainStep, before.Bank(ch).liveBands[band].gainStep);
      EXPECT_EQ(model.Bank(ch).bypassSavedGain[band], 0);
    }
  }
}

TEST(EqEditing, EnteringTheLinkedViewCopiesBankAndSettingsOfA) {
  EqModel model = FreshModel(kSelectA);
  EditBandField(model, 0, 1, BandField::kGain, 2);
  model.Bank(0).currentPreset = 2;
  model.Bank(0).bypassSavedGain[3] = 11;
  model.link.feedback = {1, 0};
  model.link.gain = {7, 20};
  model.link.echoValue = {3, 9};
  model.link.level = {100, 5};
  model.link.reportedPreset = {2, 6};
  // The selection is still A here: the copy always goes from A to B and does not ask which
  // channels are addressed.
  CopyChannelAToB(model);
  // The bytes cover the whole bank, with the edited band, the current preset and the saved bypass
  // gain.
  EXPECT_EQ(BankBytes(model.Bank(1)), BankBytes(model.Bank(0)));
  EXPECT_EQ(model.link.feedback[1], 1);
  EXPECT_EQ(model.link.gain[1], 7);
  EXPECT_EQ(model.link.echoValue[1], 3);
  EXPECT_EQ(model.link.level[1], 100);
  EXPECT_EQ(model.link.reportedPreset[1], 2);
}

TEST(EqEditing, FeedbackAndChannelGain) {
  EqModel model = FreshModel(kSelectB);
  SetFeedback(model, true);
  // With B selected the value goes to index 1 alone. Linked, it goes to both.
  EXPECT_EQ(model.link.feedback[0], 0);
  EXPECT_EQ(model.link.feedback[1], 1);
  model.channelSelection = kSelectLinked;
  SetFeedback(model, true);
  EXPECT_EQ(model.link.feedback[0], 1);
  // This setter takes the channel as an index and ignores the selection: the model is linked, yet
  // gain[0] stays 0.
  SetChannelGain(model, 1, 12);
  SetChannelGain(model, 2, 5);  // ignored
  EXPECT_EQ(model.link.gain[1], 12);
  EXPECT_EQ(model.link.gain[0], 0);
}

TEST(EqEditing, Texts) {
  // The gain is stored as a positive attenuation and shown negated. Zero is printed without a
  // minus sign.
  EXPECT_EQ(ChannelGainLabel(30), "Gain -30 dB");
  EXPECT_EQ(ChannelGainLabel(12), "Gain -12 dB");
  EXPECT_EQ(ChannelGainLabel(0), "Gain 0 dB");
  EXPECT_EQ(ChannelGainLabel(INT32_MIN), "Gain 2147483648 dB");  // a damaged file's, negated without overflow
  // Leading blanks and text after the number are ignored, so "3abc" gives 3. Text without a number
  // and values outside 1 to 3 fall back to 1.
  const std::pair<const char*, int> selections[] = {{"", 1},   {"1", 1}, {"2", 2}, {"3", 3},  {"3abc", 3},
                                                    {" 2", 2}, {"0", 1}, {"4", 1}, {"-2", 1}, {"x", 1}};
  for (const auto& [text, want] : selections) EXPECT_EQ(ChannelSelectionFromText(text), want) << text;
}

TEST(EqEditing, SlotAfterOpenFollowsTheShownChannel) {
  EqModel model = FreshModel(kSelectA);
  model.link.reportedPreset = {4, 7};
  // The linked view shows channel A, so it uses the first entry, just like selection 1, and only B
  // alone uses the second.
  EXPECT_EQ(SlotToShowAfterOpen(model), 4);
  model.channelSelection = kSelectB;
  EXPECT_EQ(SlotToShowAfterOpen(model), 7);
  model.channelSelection = kSelectLinked;
  EXPECT_EQ(SlotToShowAfterOpen(model), 4);
  model.link.reportedPreset = {42, 7};  // a damaged file
  // 42 is not one of the ten slots, so slot 0 is shown instead.
  EXPECT_EQ(SlotToShowAfterOpen(model), 0);
}

}  // namespace
}  // namespace km730s
