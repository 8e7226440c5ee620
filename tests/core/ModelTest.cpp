// Factory contents, the start-up sync and the commit of the live bands.
#include <gtest/gtest.h>

#include "eq/EqModel.h"

namespace km730s {
namespace {

// Builds a fresh model on each call, so a test can edit its own copy and compare it with another.
EqModel Factory() {
  EqModel m;
  m.InitFactoryPresets();
  return m;
}

// Gain step 15 means 0 dB and Q counts in tenths, so {1, 1, 130, 21, 9} is slot 1, band 1 at 130
// with +6 dB and Q 0.9. Both channels must hold the same cell.
TEST(FactoryPresets, SpotCellsOfTheTable) {
  struct Cell {
    int slot, band, frequency, gainStep, qStep;
  };
  // Corners, the unsorted band 7 of slot 1, and cells with unusual Q.
  const Cell cells[] = {{0, 0, 50, 15, 20},    {0, 6, 5000, 15, 20},  {1, 1, 130, 21, 9},  {1, 4, 8310, 17, 10},
                        {1, 6, 1900, 7, 10},   {2, 3, 3000, 17, 7},   {3, 2, 400, 13, 2},  {4, 4, 4000, 17, 8},
                        {5, 2, 1350, 10, 10},  {6, 1, 130, 23, 10},   {7, 0, 50, 11, 8},   {8, 4, 3000, 21, 12},
                        {8, 6, 13000, 11, 10}, {9, 5, 10000, 21, 12}, {9, 6, 13000, 8, 10}};
  const EqModel m = Factory();
  for (const Cell& c : cells) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const BandParams& r = m.Bank(ch).Reference(c.slot, c.band);
      EXPECT_EQ(r.frequency, c.frequency) << c.slot << "/" << c.band;
      EXPECT_EQ(r.gainStep, c.gainStep) << c.slot << "/" << c.band;
      EXPECT_EQ(r.qStep, c.qStep) << c.slot << "/" << c.band;
    }
  }
}

TEST(FactoryPresets, StartUpState) {
  EqModel m;
  // These fields are set to non-zero values first, so the checks below show that the initialiser
  // clears them itself and does not lean on a new model's defaults.
  m.link.connected = 1;
  m.link.gain = {5, 6};
  m.link.feedback = {1, 1};
  m.link.connectPending = 1;
  m.InitFactoryPresets();
  EXPECT_EQ(m.link.deviceAddress, 1);
  EXPECT_EQ(m.link.connected, 0);
  EXPECT_EQ(m.link.gain, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(m.link.feedback, (std::array<uint8_t, 2>{0, 0}));
  EXPECT_EQ(m.link.connectPending, 0);
  // With both banks equal, the checks below need to look at channel A alone.
  EXPECT_EQ(m.Bank(0), m.Bank(1));
  const PresetBank& a = m.Bank(0);
  for (int slot = 0; slot < kSlots; ++slot) {
    for (int b = 0; b < kBands; ++b) {
      const BandParams& r = a.Reference(slot, b);
      EXPECT_EQ(r.filterType, kPara);
      EXPECT_EQ(a.Preset(slot, b), r);
      // Bands 7 to 9 lie past the editable ones and hold the same flat filler in every slot.
      if (b >= kEditableBands) {
        EXPECT_EQ(r, (BandParams{50, 15, 20, 0, 0, kPara, 0}));
      }
    }
  }
  for (int b = 0; b < kBands; ++b) {
    EXPECT_EQ(a.liveBands[b], a.Reference(0, b));
    EXPECT_EQ(a.liveBands[b].gainStep, 15);  // slot 0 is flat
  }
  EXPECT_EQ(a.currentPreset, 0);
}

TEST(FactoryPresets, SyncCopiesReferencesIntoPresetsAndSlotZeroLive) {
  EqModel m = Factory();
  m.Bank(1).Reference(0, 2) = {777, 20, 30, 1, 2, kHighShelf, 9};
  // Slot 6 must reach its preset, while the live bands are filled from slot 0.
  m.Bank(1).Reference(6, 0) = {888, 3, 4, 0, 0, kPara, 0};
  // The preset's pad is 5 and the reference's is 9, so the result tells which of the two survives.
  m.Bank(1).Preset(0, 2).pad = 5;
  m.SyncFromReference();
  const BandParams copied{777, 20, 30, 1, 2, kHighShelf, 5};  // pad stays, reserved1 is copied
  EXPECT_EQ(m.Bank(1).Preset(0, 2), copied);
  EXPECT_EQ(m.Bank(1).Preset(6, 0).frequency, 888);
  EXPECT_EQ(m.Bank(1).liveBands[2].frequency, 777);
  // The live band keeps its own pad too: neither the 9 nor the 5 arrives here.
  EXPECT_EQ(m.Bank(1).liveBands[2].pad, 0);
  // Channel A was not edited, so its 500 shows that the sync keeps the channels apart.
  EXPECT_EQ(m.Bank(0).liveBands[2].frequency, 500);
}

// A live band with every field set, so the commit's choice of fields shows.
BandParams Marked(int16_t frequency, uint8_t reserved1, uint8_t pad) {
  return {frequency, 21, 33, reserved1, 0x22, kLowShelf, pad};
}

TEST(CommitLiveBands, ByChannelSelection) {
  struct Case {
    int selection;
    // In linked mode channel B takes A's values in both its live bands and its preset, which
    // bLiveFromA marks.
    bool aChanged, bChanged, bLiveFromA;
  };
  const Case cases[] = {
      {kSelectA, true, false, false}, {kSelectB, false, true, false}, {kSelectLinked, true, true, true}};
  for (const Case& c : cases) {
    EqModel m = Factory();
    m.channelSelection = c.selection;
    for (int b = 0; b < kBands; ++b) {
      // 1000 + b marks channel A and 2000 + b channel B, so a frequency alone tells where a band
      // came from.
      m.Bank(0).liveBands[b] = Marked(static_cast<int16_t>(1000 + b), 0x11, 0x44);
      m.Bank(1).liveBands[b] = Marked(static_cast<int16_t>(2000 + b), 0x55, 0x66);
    }
    const EqModel before = m;
    m.CommitLiveBands(4);
    for (int b = 0; b < kBands; ++b) {
      const BandParams& pa = m.Bank(0).Preset(4, b);
      const BandParams& pb = m.Bank(1).Preset(4, b);
      // Copied: frequency, gainStep, qStep, reserved2, filterType; reserved1 and pad stay.
      const BandParams fromA{static_cast<int16_t>(1000 + b), 21, 33, 0, 0x22, kLowShelf, 0};
      // The zeros for reserved1 and pad are what the factory preset in slot 4 already held, not
      // the 0x55 and 0x66 of the live band.
      const BandParams fromB{static_cast<int16_t>(2000 + b), 21, 33, 0, 0x22, kLowShelf, 0};
      EXPECT_EQ(pa, c.aChanged ? fromA : before.Bank(0).Preset(4, b)) << c.selection << " band " << b;
      EXPECT_EQ(pb, !c.bChanged ? before.Bank(1).Preset(4, b) : c.bLiveFromA ? fromA : fromB) << c.selection;
      // When linked, band 3 of B becomes 1003 from A but keeps B's own 0x55 and 0x66.
      const BandParams bLive =
          c.bLiveFromA ? Marked(static_cast<int16_t>(1000 + b), 0x55, 0x66) : before.Bank(1).liveBands[b];
      EXPECT_EQ(m.Bank(1).liveBands[b], bLive) << c.selection;
    }
    // Other slots and the references are never touched.
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slot == 4) continue;
      for (int ch = 0; ch < kChannels; ++ch) {
        for (int b = 0; b < kBands; ++b) EXPECT_EQ(m.Bank(ch).Preset(slot, b), before.Bank(ch).Preset(slot, b));
      }
    }
    for (int ch = 0; ch < kChannels; ++ch) EXPECT_EQ(m.Bank(ch).referencePresets, before.Bank(ch).referencePresets);
  }
}

TEST(CommitLiveBands, SlotOutOfRangeDoesNothing) {
  EqModel m = Factory();
  // Factory live bands equal slot 0, so without this edit a commit that wrongly landed in slot 0
  // would go unseen.
  m.Bank(0).liveBands[0].frequency = 1234;
  const EqModel before = m;
  // -1 and kSlots are the nearest values outside the valid range 0 to kSlots - 1.
  m.CommitLiveBands(-1);
  m.CommitLiveBands(kSlots);
  EXPECT_EQ(m.banks, before.banks);
}

TEST(BandValues, GainAndQ) {
  EXPECT_EQ(GainDb(BandParams{0, 15, 0, 0, 0, 0, 0}), 0.0);
  EXPECT_EQ(GainDb(BandParams{0, 0, 0, 0, 0, 0, 0}), -15.0);
  EXPECT_EQ(GainDb(BandParams{0, 30, 0, 0, 0, 0, 0}), 15.0);
  EXPECT_DOUBLE_EQ(QValue(BandParams{0, 0, 2, 0, 0, 0, 0}), 0.2);
  EXPECT_DOUBLE_EQ(QValue(BandParams{0, 0, 200, 0, 0, 0, 0}), 20.0);
}

}  // namespace
}  // namespace km730s
