// The offline commands of km730s-ctl, run as the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <climits>

#include <cstdio>
#include <sstream>

#include "CtlProcess.h"
#include "FifoRescue.h"
#include "StateShape.h"
#include "TempDir.h"
#include "eq/PresetFile.h"
#include "response/FilterMath.h"

namespace km730s {
namespace {

using testing::Ctl;
using testing::CtlResult;
using testing::FifoRescue;
using testing::MakeFifo;
using testing::ParseJson;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// getline drops each newline and adds no empty entry for the final one, so the size of the result
// is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first newline must also be the last character. Empty text, text without a newline and text
// with a second line all fail, which is how the tests hold an error message to a single finished
// line.
bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// A model holding just the built-in presets. No reference files are loaded here, so a test that
// needs them must add them itself, as WritesTheStartUpState does.
EqModel Factory() {
  EqModel m;
  m.InitFactoryPresets();
  return m;
}

// The output of frame is fed back to check, which drops the start and end marks but keeps the
// checksum. A message that fails the check exits with 1; code 2 is kept for wrong usage.
TEST(CtlFrameAndCheck, Messages) {
  CtlResult r = Ctl({"frame", "K", "01", "00"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "%K,01,00,5661#\n");
  r = Ctl({"check", "%K,01,00,5661#"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "K,01,00,5661\n");
  // In turn: a wrong checksum, no end mark, a lower-case checksum digit, and an empty argument.
  // The last one really reaches the program as an argument because Ctl quotes it.
  for (const char* bad : {"%K,01,00,5662#", "%K,01,00,5661", "%K,01,00,566a#", ""}) {
    r = Ctl({"check", bad});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_TRUE(OneLine(r.err)) << bad << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CtlUsage, BadArgumentsExitTwo) {
  // The numeric cases sit just outside each limit: 19 and 20001 around 20 to 20000 Hz, 16 and -16
  // around a gain of 15 either way, 0.1 and 20.1 around a Q of 0.2 to 20. A Q of 2.05 is refused
  // for being finer than a tenth, and eight bands are one more than the curve can take. Nothing
  // here creates the .dat files named, so code 2 instead of 1 shows that the arguments are judged
  // before a file is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"frame"},
      {"frame", "k", "01"},
      {"frame", "KK"},
      {"check"},
      {"check", "a", "b"},
      {"curve"},
      {"curve", "--band", "19,0,2,PARA"},
      {"curve", "--band", "20001,0,2,PARA"},
      {"curve", "--band", "1000.5,0,2,PARA"},
      {"curve", "--band", "1000,16,2,PARA"},
      {"curve", "--band", "1000,-16,2,PARA"},
      {"curve", "--band", "1000,1.5,2,PARA"},
      {"curve", "--band", "1000,0,0.1,PARA"},
      {"curve", "--band", "1000,0,20.1,PARA"},
      {"curve", "--band", "1000,0,2.05,PARA"},
      {"curve", "--band", "1000,0,2,BELL"},
      {"curve", "--band", "1000,0,2"},
      {"curve", "--band", "1000,0,2,PARA,1"},
      {"curve", "--band"},
      {"curve", "--band", "1,0,2,PARA", "--wat"},
      {"curve", "--band", "100,0,2,PARA", "--band", "100,0,2,PARA", "--band", "100,0,2,PARA", "--band", "100,0,2,PARA",
       "--band", "100,0,2,PARA", "--band", "100,0,2,PARA", "--band", "100,0,2,PARA", "--band", "100,0,2,PARA"},
      {"curve", "--dat", "x.dat", "--channel", "A"},
      {"curve", "--dat", "x.dat", "--channel", "C", "--preset", "1"},
      {"curve", "--dat", "x.dat", "--channel", "A", "--preset", "0"},
      {"curve", "--dat", "x.dat", "--channel", "A", "--preset", "11"},
      {"curve", "--dat", "x.dat", "--channel", "A", "--preset", "1", "--band", "100,0,2,PARA"},
      {"dat"},
      {"dat", "list"},
      {"dat", "show"},
      {"dat", "show", "a.dat", "b.dat"},
      {"dat", "show", "a.dat", "--xml"},
      {"dat", "factory"},
      {"no-such-command"},
  };
  // Every case must leave standard output empty, so a script that reads it never takes part of a
  // result for a whole one.
  for (const auto& args : cases) {
    const CtlResult r = Ctl(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_TRUE(OneLine(r.err)) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST(CtlHelp, ListsTheOfflineCommands) {
  const CtlResult r = Ctl({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* word : {"frame LETTER", "check MESSAGE", "curve --band FREQ,GAIN,Q,TYPE", "dat show FILE"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// The lines follow the frequency grid, so line i belongs to grid entry i: 136 is 1000 Hz, 160 is
// 2000 Hz and 240 is the last, 20000 Hz.
TEST(CtlCurve, BandsGiveTheGridAndNineDecimals) {
  CtlResult r = Ctl({"curve", "--band", "1000,6,2.0,PARA"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), kGridSize);
  EXPECT_EQ(lines[0].substr(0, 6), "19.71\t");
  // The band is centred exactly on this entry, so its whole gain of 6 dB shows here.
  EXPECT_EQ(lines[136], "1000\t6.000000000");
  EXPECT_EQ(lines[160].substr(0, 5), "2000\t");
  // The reference value has six decimals, so the tolerance is half a unit of the last one.
  EXPECT_NEAR(std::stod(lines[160].substr(5)), 1.133361, 5e-7);
  EXPECT_EQ(lines[240].substr(0, 6), "20000\t");
  for (const std::string& line : lines) {
    // The last dot is searched for because the frequency can hold one too: in the "19.71" line the
    // first dot is not the one before the nine decimals.
    const std::size_t tab = line.find('\t'), dot = line.rfind('.');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(line.size() - dot - 1, 9u) << line;
  }
  // Flat bands of every type give exactly zero; types are case-insensitive.
  r = Ctl({"curve", "--band", "100,0,0.7,lshf", "--band", "20,0,20,HSHF", "--band", "20000,0,0.2,PARA"});
  // These bands also stand on the limits that are still accepted: 20 and 20000 Hz, Q 20 and Q 0.2.
  ASSERT_EQ(r.code, 0) << r.err;
  // Comparing text instead of numbers also rules out "-0.000000000", which would be equal to zero
  // as a number.
  for (const std::string& line : Lines(r.out)) EXPECT_EQ(line.substr(line.find('\t')), "\t0.000000000");
}

// The command line counts from one and the model from zero, so channel B with preset 4 is Bank(1)
// with preset index 3.
TEST(CtlCurve, PresetOfAFile) {
  TempDir dir;
  EqModel m = Factory();
  // Gain is stored as dB plus 15 and Q in tenths: 21 is +6 dB and 7 is Q 0.7. The 9 in the next
  // band is -6 dB.
  m.Bank(1).Preset(3, 0) = {100, 21, 7, 0, 0, kLowShelf, 0};
  m.Bank(1).Preset(3, 6) = {10000, 9, 7, 0, 0, kHighShelf, 0};
  m.Bank(1).Preset(3, 8) = {5000, 30, 2, 0, 0, kPara, 0};  // band 9 never counts
  ASSERT_TRUE(SaveFile(m, dir.File("p.dat")));
  const CtlResult r = Ctl({"curve", "--dat", dir.File("p.dat"), "--channel", "B", "--preset", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The function takes a pointer to the first band and reads the others of the preset after it, so
  // it must be given band index 0.
  const Curve expected = SummedResponse(&m.Bank(1).Preset(3, 0));
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), kGridSize);
  // Steps of 40 check entries 0, 40 and so on up to 240, so both ends of the grid are covered.
  for (std::size_t i = 0; i < kGridSize; i += 40) {
    char value[32];
    // The expected number is printed with the same nine decimals, so both sides are rounded alike
    // and can be compared as text.
    std::snprintf(value, sizeof value, "%.9f", expected[i]);
    EXPECT_EQ(lines[i].substr(lines[i].find('\t') + 1), value) << i;
  }
  // The arguments are well formed here and only the file is absent, so the code is 1 and not 2.
  const CtlResult missing = Ctl({"curve", "--dat", dir.File("none.dat"), "--channel", "A", "--preset", "1"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(OneLine(missing.err)) << missing.err;
}

TEST(CtlDatShow, TextJsonAndFailures) {
  TempDir dir;
  EqModel m = Factory();
  // Stored from zero, so the text output must show this as preset 5, while the JSON output keeps
  // the 4.
  m.Bank(0).currentPreset = 4;
  // Both values are at the end of their range: gain step 0 is -15 dB and 200 tenths is Q 20.0, as
  // the expected text line shows.
  m.Bank(1).Preset(2, 1) = {123, 0, 200, 0, 0, kHighShelf, 0};
  m.link.SetName("Stage");
  // The link gain is stored as a positive number and shown with its sign turned: 6 appears as
  // "Gain -6 dB".
  m.link.gain = {6, 0};
  ASSERT_TRUE(SaveFile(m, dir.File("s.dat")));

  CtlResult r = Ctl({"dat", "show", dir.File("s.dat")});
  ASSERT_EQ(r.code, 0) << r.err;
  // A complete file gives no warning; compare the short file below, which succeeds too but writes
  // one.
  EXPECT_EQ(r.err, "");
  for (const char* text :
       {"Channel A", "Channel B", "Device", "current preset: 5 (Capsule2)", "123 Hz  -15 dB  Q 20.0  HSHF",
        "reference 10 (Capsule7)", "live bands", "bypass saved gain", "Gain -6 dB", "\"Stage\""}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }

  r = Ctl({"dat", "show", dir.File("s.dat"), "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto root = ParseJson(r.out);
  // Parsing must succeed before root is dereferenced. The message holds just the first 200
  // characters because the full state is long.
  ASSERT_TRUE(root) << r.out.substr(0, 200);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
  // JSON carries the stored values and not the display form: indexes count from zero and the
  // filter type is a number, 2 for the high shelf.
  EXPECT_EQ((*root)["channels"][0]["currentPreset"], 4);
  EXPECT_EQ((*root)["channels"][1]["presets"][2][1]["filterType"], 2);
  EXPECT_EQ((*root)["device"]["name"], "Stage");

  r = Ctl({"dat", "show", dir.File("missing.dat")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("missing.dat"), std::string::npos);
  // A folder can be named but not read as a preset file, and it has to end in the same one-line
  // failure as an absent file.
  r = Ctl({"dat", "show", dir.path()});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
}

TEST(CtlDatShow, ShortFileShowsOverTheFactoryStateWithAWarning) {
  TempDir dir;
  EqModel m = Factory();
  m.Bank(0).Preset(0, 0).frequency = 77;  // within the first 2000 bytes
  // This change lies beyond the cut at 2000 bytes, so it must not appear in the output. The pair
  // of edits shows both what is read and what is left alone.
  m.Bank(1).Preset(0, 0).frequency = 88;
  const PresetImage image = MakePresetImage(m);
  WriteBytes(dir.File("short.dat"), std::vector<uint8_t>(image.begin(), image.begin() + 2000));
  const CtlResult r = Ctl({"dat", "show", dir.File("short.dat"), "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // A short file is still a success. The warning goes to standard error, so standard output stays
  // valid JSON, and it states how many bytes there were.
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2000"), std::string::npos) << r.err;
  const auto root = ParseJson(r.out);
  ASSERT_TRUE(root);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
  EXPECT_EQ((*root)["channels"][0]["presets"][0][0]["frequency"], 77);
  EXPECT_EQ((*root)["channels"][1]["presets"][0][0]["frequency"], 50);  // not reached: factory
}

TEST(CtlDatShow, AFifoIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("x.dat");
  ASSERT_TRUE(MakeFifo(fifo));
  // The watch has to start before the command, since a command waiting on the FIFO would not
  // return and no later line could release it.
  FifoRescue rescue(fifo);
  const CtlResult r = Ctl({"dat", "show", fifo});
  // Stop returns true only if the watch had to open the FIFO after its deadline. Without this
  // check a late release could look like a normal refusal.
  EXPECT_FALSE(rescue.Stop()) << "dat show waited on the FIFO";
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

TEST(CtlDatShow, TheLowestGainIsNegatedWithoutOverflow) {
  TempDir dir;
  EqModel m = Factory();
  // Negating INT32_MIN does not fit in 32 bits, so the program has to widen the value first to
  // print 2147483648. The second channel shows the ordinary case, 30 to -30.
  m.link.gain = {INT32_MIN, 30};
  ASSERT_TRUE(SaveFile(m, dir.File("g.dat")));
  const CtlResult r = Ctl({"dat", "show", dir.File("g.dat")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The comma belongs to the search text so that a longer number beginning with the same digits
  // would not match.
  EXPECT_NE(r.out.find("channel A: Gain 2147483648 dB,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("channel B: Gain -30 dB,"), std::string::npos) << r.out;
}

TEST(CtlDatFactory, RefusesToReplaceAFifo) {
  TempDir dir;
  const std::string fifo = dir.File("f.dat");
  ASSERT_TRUE(MakeFifo(fifo));
  const CtlResult r = Ctl({"dat", "factory", fifo});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  // lstat looks at the path itself without following a link or opening it, so this proves that the
  // FIFO is still in place and was not replaced by a file.
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(CtlDatFactory, WritesTheStartUpState) {
  TempDir dir;
  const CtlResult r = Ctl({"dat", "factory", dir.File("f.dat")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The program takes reference files from its own folder, then the installed one.
  const std::string program = KM730S_CTL_PATH;
  EqModel expected = Factory();
  // Cutting the program path at its last slash gives its folder. The reference files must be
  // loaded before SyncFromReference, which works from them; the other order would leave their
  // content out of the expected state.
  LoadReferenceFiles(expected, ReferenceFolders(program.substr(0, program.rfind('/'))));
  expected.SyncFromReference();
  const PresetImage image = MakePresetImage(expected);
  // The whole file is compared byte by byte, so a change in the layout fails here as well as a
  // change in a preset.
  EXPECT_EQ(ReadBytes(dir.File("f.dat")), std::vector<uint8_t>(image.begin(), image.end()));

  // Absent parent folders are not created; the command fails with code 1 instead.
  const CtlResult failed = Ctl({"dat", "factory", dir.File("no/such/dir/f.dat")});
  EXPECT_EQ(failed.code, 1);
  EXPECT_TRUE(OneLine(failed.err)) << failed.err;
}

}  // namespace
}  // namespace km730s
