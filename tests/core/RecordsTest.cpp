// Byte layouts of the band, bank and link records (the preset file format).
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "eq/EqModel.h"
#include "link/LinkState.h"
#include "util/ByteIo.h"

namespace km730s {
namespace {

TEST(BandRecord, LayoutIsLittleEndianTenBytes) {
  // The values show the byte order and the sign: 0x1234 is stored as 34 12, and -2 as FE FF. Three
  // two-byte numbers and four single bytes make ten.
  BandParams band{static_cast<int16_t>(0x1234), -2, 200, 0xA1, 0xA2, 2, 0x5A};
  uint8_t bytes[kBandParamsSize];
  WriteBand(band, bytes);
  const uint8_t expected[] = {0x34, 0x12, 0xFE, 0xFF, 200, 0, 0xA1, 0xA2, 2, 0x5A};
  EXPECT_TRUE(std::equal(bytes, bytes + 10, expected));
  EXPECT_EQ(ReadBand(bytes), band);
}

TEST(BankRecord, OffsetsOfEveryPart) {
  PresetBank bank;
  bank.Preset(9, 9).frequency = 0x0102;
  bank.Reference(0, 0).frequency = 0x0304;
  bank.liveBands[0].frequency = 0x0506;
  bank.currentPreset = 7;
  bank.bypassSavedGain[6] = -1;
  bank.tail[27] = 0x77;
  // The 0xEE filler makes a byte that the write skips show up as a difference when the bank is
  // read back at the end.
  std::vector<uint8_t> bytes(kPresetBankSize, 0xEE);
  WriteBank(bank, bytes.data());
  // Slot 9, band 9 is record 99 of ten bytes, hence 990. The references follow at 1000, the live
  // bands at 2000 and the current preset at 2100.
  EXPECT_EQ(GetI16(bytes.data(), 990), 0x0102);
  EXPECT_EQ(GetI16(bytes.data(), 1000), 0x0304);
  EXPECT_EQ(GetI16(bytes.data(), 2000), 0x0506);
  EXPECT_EQ(GetI32(bytes.data(), 2100), 7);
  EXPECT_EQ(GetI32(bytes.data(), 2104 + 24), -1);
  EXPECT_EQ(bytes[2159], 0x77);
  EXPECT_EQ(ReadBank(bytes.data()), bank);
}

TEST(BankRecord, AnyImageRoundTrips) {
  std::vector<uint8_t> bytes(kPresetBankSize);
  // The bytes count up and wrap from 255 to 0, which gives many fields values outside their
  // ranges. They must come back unchanged, so reading a bank may not correct anything.
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  std::vector<uint8_t> again(kPresetBankSize);
  WriteBank(ReadBank(bytes.data()), again.data());
  EXPECT_EQ(again, bytes);
}

TEST(LinkRecord, FieldOffsets) {
  LinkState s;
  s.deviceAddress = 1;
  s.gain = {2, 3};
  s.echoValue = {4, 5};
  s.level = {6, 7};
  s.reportedPreset = {8, 9};
  s.feedback = {1, 0};
  s.SetName("RECV");
  s.SetModel("KM730S");
  s.ackPending = 1;
  s.addressChangePending = 1;
  s.addressChangeConfirmed = 1;
  s.connected = 1;
  s.lastStatusRequestTime.year = 2024;
  s.lastReportTime.millisecond = 999;
  s.addressChangeTime.month = 12;
  s.connectPending = 1;
  s.connectRetries = 0x01020304;
  uint8_t b[kLinkStateSize];
  WriteLinkState(s, b);
  struct Field {
    std::size_t offset;
    int32_t value;
  };
  const Field ints[] = {{0, 1},  {4, 2},  {8, 3},  {12, 4}, {16, 5},
                        {20, 6}, {24, 7}, {28, 8}, {32, 9}, {112, 0x01020304}};
  for (const Field& f : ints) EXPECT_EQ(GetI32(b, f.offset), f.value) << f.offset;
  // The name takes the seven bytes from 38, so the model begins at 45.
  const Field bytes[] = {{36, 1}, {37, 0}, {38, 'R'}, {45, 'K'}, {53, 0}, {54, 1}, {57, 1}, {58, 1}, {59, 1}, {108, 1}};
  for (const Field& f : bytes) EXPECT_EQ(b[f.offset], f.value) << f.offset;
  // The three times take 16 bytes each, at 60, 76 and 92, and connectPending follows at 108.
  // Within a time the year is at 0, the month at 2 and the millisecond at 14.
  EXPECT_EQ(GetU16(b, 60), 2024);
  EXPECT_EQ(GetU16(b, 76 + 14), 999);
  EXPECT_EQ(GetU16(b, 92 + 2), 12);
  EXPECT_EQ(ReadLinkState(b), s);
}

TEST(LinkRecord, NameOfSevenCharactersHasNoTerminator) {
  LinkState s;
  // The model is set before the name, so a name that ran past its seven bytes would damage it and
  // be noticed.
  s.SetModel("MODEL12");
  s.SetName("ABCDEFGHIJ");  // longer names are cut to seven
  EXPECT_EQ(s.Name(), "ABCDEFG");
  EXPECT_EQ(s.Model(), "MODEL12");
  uint8_t b[kLinkStateSize];
  WriteLinkState(s, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 38), 7), "ABCDEFG");
  EXPECT_EQ(b[45], 'M');  // the model starts right after, untouched
  const LinkState back = ReadLinkState(b);
  EXPECT_EQ(back.Name(), "ABCDEFG");
  EXPECT_EQ(back.Model(), "MODEL12");
}

TEST(LinkRecord, ModelWithoutTerminatorInFileReadsSevenCharacters) {
  uint8_t b[kLinkStateSize] = {};
  // Fills the model's bytes up to offset 53 without a zero, so the read has to stop by length and
  // not by a terminator.
  for (int i = 0; i < 9; ++i) b[45 + i] = 'M';
  EXPECT_EQ(ReadLinkState(b).Model(), "MMMMMMM");
}

TEST(LinkRecord, TakeDeviceSettingsLeavesBookkeeping) {
  LinkState from;
  from.deviceAddress = 5;
  from.gain = {10, 20};
  from.echoValue = {3, 4};
  from.level = {100, 200};
  from.reportedPreset = {2, 6};
  from.feedback = {1, 1};
  from.SetName("N");
  from.SetModel("M");
  from.ackPending = 1;
  from.connected = 1;
  from.connectPending = 1;
  from.connectRetries = 9;
  from.addressChangePending = 1;
  from.lastReportTime.second = 30;
  LinkState to;
  to.TakeDeviceSettings(from);
  // Starting from a full copy and resetting the bookkeeping means that a field added later counts
  // as a device setting until it is reset here.
  LinkState expected = from;
  expected.ackPending = 0;
  expected.connected = 0;
  expected.connectPending = 0;
  expected.connectRetries = 0;
  expected.addressChangePending = 0;
  expected.lastReportTime = {};
  EXPECT_EQ(to, expected);
}

}  // namespace
}  // namespace km730s
