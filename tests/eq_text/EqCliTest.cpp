// km730s-ctl eq export / eq import on .dat files, and set-eq against the
// simulator on loopback (127.0.149.2, port 41149), run as the built program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CtlProcess.h"
#include "TempDir.h"
#include "eq/EqText.h"
#include "eq/PresetFile.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using testing::Ctl;
using testing::CtlResult;
using testing::TempDir;

// Reads in binary mode so that two calls can be compared byte for byte. A path that cannot be
// opened gives an empty string, not a failure.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before a test starts the program that reads it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A factory file with channel B on preset 3.
std::string FactoryFile(const TempDir& dir, const char* name) {
  EqModel model;
  model.InitFactoryPresets();
  model.SyncFromReference();
  // Presets count from 0 here and from 1 on the command line, so 2 is what --preset 3 names.
  // Channel A is left on its factory choice.
  model.Bank(1).currentPreset = 2;
  const std::string path = dir.File(name);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_TRUE(SaveFile(model, path));
  return path;
}

// Loads a file into a freshly initialised model, so nothing carries over from an earlier load. A
// failed load is recorded as a test failure, but the model is still returned.
EqModel Open(const std::string& path) {
  EqModel model;
  model.InitFactoryPresets();
  EXPECT_TRUE(OpenFile(model, path).has_value());
  return model;
}

// Two active filters and one that is off. Q 0.71 lies between two Q steps on purpose, so an import
// of this text has a rounding to report.
const char* kRoom =
    "Filter  1: ON  LSC      Fc     80 Hz  Gain   5.0 dB  Q  0.71\n"
    "Filter  2: ON  PK       Fc    250 Hz  Gain  -4.0 dB  Q  1.40\n"
    "Filter  3: OFF None\n";

// Takes a pointer to the first band, so the same check serves a stored preset and the live bands.
// A gain step is the gain in dB plus 15, so 5.0 dB is 20 and -4.0 dB is 11. A Q step is a tenth,
// so 0.71 becomes 7.
void ExpectRoomBands(const BandParams* bands) {
  EXPECT_EQ(bands[0].frequency, 80);
  EXPECT_EQ(bands[0].gainStep, 20);
  EXPECT_EQ(bands[0].qStep, 7);
  EXPECT_EQ(bands[0].filterType, kLowShelf);
  EXPECT_EQ(bands[1].frequency, 250);
  EXPECT_EQ(bands[1].gainStep, 11);
  EXPECT_EQ(bands[2].gainStep, 15);  // flat, where it was
}

TEST(EqCli, ImportWritesThePresetAndTheLiveBandsWhenCurrent) {
  TempDir dir;
  Write(dir.File("room.txt"), kRoom);
  struct Case {
    std::vector<std::string> options;
    // Both count from 0, unlike the options: --preset 5 is slot 4, and channel 1 is B.
    int channel, slot;
    bool live;
  } cases[] = {
      {{}, 0, 0, true},                  // A's current preset
      {{"--channel", "B"}, 1, 2, true},  // B's current preset is 3
      {{"--preset", "5"}, 0, 4, false},  // not current: the live bands stay
      {{"--channel", "AB", "--preset", "3"}, 1, 2, true},
  };
  for (const Case& c : cases) {
    // The import changes the file in place, so a new one is made for each case. The state before
    // has to be read ahead of the run.
    const std::string dat = FactoryFile(dir, "f.dat");
    const EqModel before = Open(dat);
    std::vector<std::string> args = {"eq", "import", dir.File("room.txt"), "--into", dat};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CtlResult run = Ctl(args);
    ASSERT_EQ(run.code, 0) << run.err;
    // A rounded value is a note on the error stream and not an error: the exit code is still 0.
    EXPECT_NE(run.err.find("line 1: Q 0.71 taken as 0.7"), std::string::npos) << run.err;
    const EqModel after = Open(dat);
    ExpectRoomBands(&after.Bank(c.channel).Preset(c.slot, 0));
    if (c.live) {
      ExpectRoomBands(after.Bank(c.channel).liveBands.data());
    } else {
      // The preset was written but is not the one in use, so what the channel plays must stay as
      // it was.
      EXPECT_EQ(after.Bank(c.channel).liveBands, before.Bank(c.channel).liveBands);
    }
    // Without options the import goes to channel A, so B can be compared as a whole. The other
    // cases do not make this check, as two of them write to B.
    if (c.options.empty()) {
      EXPECT_EQ(after.Bank(1), before.Bank(1));  // the other channel untouched
    }
  }
}

TEST(EqCli, ExportThenImportGivesTheSameBands) {
  TempDir dir;
  const std::string from = FactoryFile(dir, "from.dat");
  for (const char* format : {"filters", "json"}) {
    // Preset 6 of one file is imported as preset 2 of another, so the comparison at the end is
    // between slots 5 and 1.
    const CtlResult exported = Ctl({"eq", "export", from, "--channel", "B", "--preset", "6", "--format", format});
    ASSERT_EQ(exported.code, 0) << exported.err;
    Write(dir.File("bands"), exported.out);
    const std::string into = FactoryFile(dir, "into.dat");
    // JSON names its channel; the filter text goes to the one asked for.
    std::vector<std::string> args = {"eq", "import", dir.File("bands"), "--into", into, "--preset", "2"};
    if (std::string(format) == "filters") args.insert(args.end(), {"--channel", "B"});
    const CtlResult imported = Ctl(args);
    ASSERT_EQ(imported.code, 0) << imported.err;
    // No notes at all: the export has to write values that the import can take without rounding or
    // clamping.
    EXPECT_EQ(imported.err, "");
    const EqModel a = Open(from), b = Open(into);
    for (int band = 0; band < kEditableBands; ++band) {
      EXPECT_EQ(b.Bank(1).Preset(1, band), a.Bank(1).Preset(5, band)) << format << " band " << band + 1;
    }
  }
}

// Exit code 2 stands for input or arguments that are refused, and 1 for a file that cannot be
// read.
TEST(EqCli, ErrorsExitAsTheOtherCommands) {
  TempDir dir;
  const std::string dat = FactoryFile(dir, "f.dat");
  const std::string before = Slurp(dat);
  // The first filter is valid and the second is not, so the unchanged file below shows that an
  // import is refused whole and not applied up to the bad line.
  Write(dir.File("bad.txt"), "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON HP Fc 80 Hz\n");
  CtlResult run = Ctl({"eq", "import", dir.File("bad.txt"), "--into", dat});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("bad.txt: line 2: filter type HP is not one the receiver has"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(dat), before);
  EXPECT_EQ(Ctl({"eq", "import", dir.File("missing.txt"), "--into", dat}).code, 1);
  EXPECT_EQ(Ctl({"eq", "export", dir.File("missing.dat")}).code, 1);
  EXPECT_EQ(Ctl({"eq", "export", dat, "--preset", "11"}).code, 2);
  EXPECT_EQ(Ctl({"eq", "export", dat, "--format", "csv"}).code, 2);
  EXPECT_EQ(Ctl({"set-eq", "C", dir.File("bad.txt")}).code, 2);
}

TEST(EqCli, SetEqSendsTheBandsToTheReceiver) {
  SimulatorOptions options;
  options.address = "127.0.149.2";
  options.port = 41149;
  options.noReports = true;
  Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  TempDir dir;
  Write(dir.File("room.txt"), kRoom);
  Write(dir.File("bad.txt"), "Filter 1: ON AP Fc 80 Hz Q 1\n");
  const std::vector<std::string> link = {"--local", "127.0.149.1", "--receiver", "127.0.149.2", "--port", "41149"};
  // Takes the arguments by value because it appends the link options to them before the run.
  auto ctl = [&](std::vector<std::string> args) {
    args.insert(args.end(), link.begin(), link.end());
    return Ctl(args);
  };
  const std::size_t before = sim.ReceivedCount();
  EXPECT_EQ(ctl({"set-eq", "AB", dir.File("bad.txt")}).code, 2);
  EXPECT_EQ(sim.ReceivedCount(), before);  // refused before the receiver is reached

  const CtlResult run = ctl({"set-eq", "B", dir.File("room.txt")});
  ASSERT_EQ(run.code, 0) << run.err;
  ExpectRoomBands(sim.State().banks[1].liveBands.data());
  // The room text would have moved this band to 80 Hz, so 50 shows that the command for B did not
  // reach A.
  EXPECT_EQ(sim.State().banks[0].liveBands[0].frequency, 50);  // A untouched

  ASSERT_EQ(ctl({"set-eq", "AB", dir.File("room.txt")}).code, 0);
  // A is the channel to look at here, since B already holds the room bands from the call before.
  ExpectRoomBands(sim.State().banks[0].liveBands.data());
}

}  // namespace
}  // namespace km730s
