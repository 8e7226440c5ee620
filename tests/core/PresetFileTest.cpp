// Preset files on the model: save, open, and the numbered reference files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>

#include "FifoRescue.h"
#include "TempDir.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"

namespace km730s {
namespace {

using testing::FifoRescue;
using testing::FileNames;
using testing::MakeFifo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

EqModel Factory() {
  EqModel m;
  m.InitFactoryPresets();
  return m;
}

// A model that differs from the factory state in every part a file holds.
EqModel Edited() {
  // Each call gives an equal model, which lets tests call Edited() again for the expected state
  // instead of keeping a copy.
  EqModel m = Factory();
  for (int ch = 0; ch < kChannels; ++ch) {
    PresetBank& bank = m.Bank(ch);
    bank.Preset(2, 3) = {4321, 27, 55, 1, 2, kHighShelf, 3};
    // Adding ch makes the two banks differ, so a file that swapped or repeated a bank would not
    // compare equal.
    bank.Reference(8, 9).frequency = static_cast<int16_t>(600 + ch);
    bank.liveBands[6] = {static_cast<int16_t>(7000 + ch), 4, 9, 0, 0, kLowShelf, 0};
    bank.currentPreset = 5 + ch;
    bank.bypassSavedGain[2] = 11;
    bank.tail[3] = 0x99;
  }
  m.link.deviceAddress = 2;
  m.link.gain = {12, 30};
  m.link.echoValue = {7, 8};
  m.link.level = {100, 200};
  m.link.reportedPreset = {4, 9};
  m.link.feedback = {1, 0};
  m.link.SetName("STAGE-1");
  m.link.SetModel("KM730S");
  // Bookkeeping, saved with the file but never taken back on open.
  m.link.ackPending = 1;
  m.link.connectPending = 1;
  m.link.connectRetries = 3;
  m.link.addressChangePending = 1;
  m.link.lastReportTime.second = 42;
  return m;
}

// Gives the exact bytes a save of this model must produce, as a vector that compares directly with
// ReadBytes.
std::vector<uint8_t> Image(const EqModel& m) {
  const PresetImage image = MakePresetImage(m);
  return {image.begin(), image.end()};
}

TEST(PresetFile, SaveThenOpenRestoresBanksAndDeviceSettingsOnly) {
  TempDir dir;
  const std::string path = dir.File("state.dat");
  const EqModel saved = Edited();
  std::string error;
  ASSERT_TRUE(SaveFile(saved, path, &error)) << error;
  ASSERT_EQ(ReadBytes(path), Image(saved));
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"state.dat"});  // no temporary left

  EqModel opened = Factory();
  // The saved model has connected at 0 and three retries, so these different values show whether
  // the open overwrites the running link's state.
  opened.link.connected = 1;
  opened.link.connectRetries = 1;
  // Taken before the open, because the expected link is this state with just the device settings
  // replaced.
  const LinkState before = opened.link;
  const auto result = OpenFile(opened, path, &error);
  ASSERT_TRUE(result) << error;
  // A file of exactly the right size is neither short nor longer; the tests further down cover
  // both other cases.
  EXPECT_EQ(result->bytesRead, kPresetFileSize);
  EXPECT_FALSE(result->Short());
  EXPECT_FALSE(result->longer);
  EXPECT_EQ(opened.banks, saved.banks);
  LinkState expected = before;
  // Uses the same copying rule the link record offers, whose choice of fields is tested on its own
  // in the record tests.
  expected.TakeDeviceSettings(saved.link);
  EXPECT_EQ(opened.link, expected);
  EXPECT_EQ(opened.link.ackPending, 0);  // a save made while waiting leaves nobody waiting
  EXPECT_EQ(opened.link.connected, 1);
  EXPECT_EQ(opened.link.Name(), "STAGE-1");
}

TEST(PresetFile, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.File("old.dat");
  // Ten bytes is far less than a full image, so the comparison below also shows that the file grew
  // to its new size.
  WriteBytes(path, std::vector<uint8_t>(10, 0xAB));
  // 0640 differs from the 0644 that a new file commonly gets, so a replacement made with default
  // permissions would show.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(SaveFile(Edited(), path));
  EXPECT_EQ(ReadBytes(path), Image(Edited()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(PresetFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("keep.dat");
  ASSERT_TRUE(SaveFile(Factory(), path));
  const std::vector<uint8_t> old = ReadBytes(path);

  // A file size limit makes the write itself fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ ends the process by default. Ignoring it lets the write return EFBIG instead, which is
  // the error the message must name.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Just the soft limit is lowered, because a process without privileges can raise that again but
  // not a lowered hard limit. The image holds two banks of over 2000 bytes each, so 1000 bytes
  // stops it part way.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and checked after the limit and the handler are restored, since both apply
  // to the whole test process and a failed assertion here would leave them changed.
  const bool ok = SaveFile(Edited(), path, &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(std::string("writing failed: ") + std::strerror(EFBIG)), std::string::npos) << error;
  // The old contents must survive complete, so the new data cannot have been written over them in
  // place.
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"keep.dat"});
}

// Unlike the failed write above, a killed process gets no chance to clean up. An empty-handed
// folder afterwards means that unfinished data must not sit under a name of its own while it is
// being written.
TEST(PresetFile, SaveKilledHalfWayLeavesTheOldFileAndNothingElse) {
  TempDir dir;
  const std::string path = dir.File("keep.dat");
  ASSERT_TRUE(SaveFile(Factory(), path));
  const std::vector<uint8_t> old = ReadBytes(path);

  // The child is killed by the file size limit in the middle of its write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An ignored signal is inherited through fork, so the default action is set explicitly to make
    // sure the limit kills the child.
    std::signal(SIGXFSZ, SIG_DFL);
    // Both the soft and the hard limit can go down here, as the child has nothing to restore and
    // the parent's limits are separate.
    rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The child should die inside this call. If it does not, the _exit after it ends the child
    // normally, without running the test framework's exit code a second time, and the status check
    // in the parent fails.
    SaveFile(Edited(), path);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Without this check a save that finished or failed politely would pass for a killed one, and
  // the comparisons below would prove little.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"keep.dat"});
}

TEST(PresetFile, LongFileNamesSave) {
  TempDir dir;
  // Just five bytes remain below the limit, so a temporary name made by adding a longer suffix to
  // this one would be refused.
  const std::string name = std::string(246, 'n') + ".dat";  // 250 bytes; the limit is 255
  const std::string path = dir.File(name);
  // Both rounds use the same folder and path: the first finds nothing there, the second finds the
  // file of the first.
  for (const EqModel& model : {Factory(), Edited()}) {  // a new file, then one replaced
    std::string error;
    ASSERT_TRUE(SaveFile(model, path, &error)) << error;
    EXPECT_EQ(ReadBytes(path), Image(model));
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{name});
  }
}

// Replacing the path itself would turn the link into a regular file and leave the real one stale,
// so the save has to act on the file the link leads to.
TEST(PresetFile, SaveWritesThroughALinkToAFile) {
  TempDir dir;
  const std::string file = dir.File("real.dat"), link = dir.File("link.dat");
  WriteBytes(file, {1, 2, 3});
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  // The link text is relative and is resolved from the link's own folder, not from the current
  // directory.
  ASSERT_EQ(::symlink("real.dat", link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(SaveFile(Edited(), link, &error)) << error;
  struct stat st {};
  // lstat describes the link itself, while the stat further down follows it to the file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(file), Image(Edited()));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  std::vector<std::string> names = FileNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.dat", "real.dat"}));
}

// What is there before a save, by name in the folder, and how lstat sees it.
struct Node {
  const char* what;
  // Returns false when the node could not be created, so a failed setup is not mistaken for a
  // refused save.
  std::function<bool(const TempDir&)> make;  // creates "target.dat"
  // Text that the save's error message must contain, besides the path.
  const char* reason;
};

std::vector<Node> NonRegularTargets() {
  std::vector<Node> nodes = {
      {"a FIFO", [](const TempDir& d) { return MakeFifo(d.File("target.dat")); }, "not a regular file"},
      {"a folder", [](const TempDir& d) { return ::mkdir(d.File("target.dat").c_str(), 0755) == 0; },
       "not a regular file"},
      {"a link to a FIFO",
       [](const TempDir& d) {
         // The link text is relative, so it finds the FIFO in the same temporary folder.
         return MakeFifo(d.File("fifo")) && ::symlink("fifo", d.File("target.dat").c_str()) == 0;
       },
       "not a regular file"},
      {"a dangling link", [](const TempDir& d) { return ::symlink("missing", d.File("target.dat").c_str()) == 0; },
       "a symbolic link to a missing file"},
      {"a link loop",
       [](const TempDir& d) {
         // The two links point at each other, so following either one ends in ELOOP.
         return ::symlink("loop", d.File("target.dat").c_str()) == 0 &&
                ::symlink("target.dat", d.File("loop").c_str()) == 0;
       },
       std::strerror(ELOOP)},
  };
  // A device node of its own (the null device's numbers), where the test may make one.
  if (::geteuid() == 0) {
    // Creating a device node needs privileges, so this case joins the list just when the test runs
    // as root.
    nodes.push_back(
        {"a device",
         [](const TempDir& d) { return ::mknod(d.File("target.dat").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; },
         "not a regular file"});
  }
  return nodes;
}

TEST(PresetFile, SaveRefusesWhatIsNotARegularFile) {
  for (const Node& node : NonRegularTargets()) {
    // A folder for each node keeps one case's target.dat out of the next one's way.
    TempDir dir;
    ASSERT_TRUE(node.make(dir)) << node.what;
    const std::string path = dir.File("target.dat");
    struct stat before {};
    // lstat is needed because stat would fail on the dangling link and on the loop.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0) << node.what;
    std::vector<std::string> names = FileNames(dir.path());

    std::string error;
    EXPECT_FALSE(SaveFile(Edited(), path, &error)) << node.what;
    EXPECT_NE(error.find(path), std::string::npos) << node.what << ": " << error;
    EXPECT_NE(error.find(node.reason), std::string::npos) << node.what << ": " << error;
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0) << node.what;
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << node.what;
    // The same type and inode number show that the node was neither replaced nor removed and made
    // again.
    EXPECT_EQ(after.st_ino, before.st_ino) << node.what;
    // The same names before and after also show that no file called "missing" was created through
    // the dangling link.
    EXPECT_EQ(FileNames(dir.path()), names) << node.what;
  }
}

// Opening a FIFO for reading normally waits until a writer appears, so a plain open could hang the
// program on such a path.
TEST(PresetFile, OpenRefusesAFifoAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("x.dat");
  ASSERT_TRUE(MakeFifo(fifo));
  EqModel m = Edited();
  std::string error;
  // Set up before the open, so that a blocked call cannot hang the whole test run. Stop()
  // returning true counts as the open having waited.
  FifoRescue rescue(fifo);
  const auto opened = OpenFile(m, fifo, &error);
  EXPECT_FALSE(rescue.Stop()) << "the open waited on the FIFO";
  EXPECT_FALSE(opened);
  EXPECT_NE(error.find(fifo + ": not a regular file"), std::string::npos) << error;
  EXPECT_EQ(m.banks, Edited().banks);
}

// /dev/null reads as zero bytes, and an empty regular file is accepted, so without a check of the
// file type this open would succeed.
TEST(PresetFile, OpenRefusesADevice) {
  EqModel m = Edited();
  std::string error;
  EXPECT_FALSE(OpenFile(m, "/dev/null", &error));
  EXPECT_NE(error.find("/dev/null: not a regular file"), std::string::npos) << error;
  EXPECT_EQ(m.banks, Edited().banks);
}

TEST(PresetFile, SaveIntoAMissingFolderFails) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SaveFile(Factory(), dir.File("no/such/folder.dat"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(PresetFile, ReadOnlyFileOpens) {
  TempDir dir;
  const std::string path = dir.File("ro.dat");
  ASSERT_TRUE(SaveFile(Edited(), path));
  // With no write permission left, an ordinary user can open the file just for reading, so the
  // open must not ask for more.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EqModel m = Factory();
  ASSERT_TRUE(OpenFile(m, path));
  EXPECT_EQ(m.banks, Edited().banks);
}

TEST(PresetFile, UnopenableFileLeavesTheModelAlone) {
  TempDir dir;
  // The second path is the folder itself: it exists, but it holds no bytes to read as a file.
  for (const std::string& path : {dir.File("missing.dat"), dir.path()}) {
    // Starting from an edited model shows that a failed open does not fall back to the factory
    // state either.
    EqModel m = Edited();
    std::string error;
    EXPECT_FALSE(OpenFile(m, path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(m.banks, Edited().banks);
    EXPECT_EQ(m.link, Edited().link);
  }
}

// The bytes present are laid over the model and the rest of it stays, so even an empty file opens
// with success, changes nothing and reports itself as short.
TEST(PresetFile, ShortFileFillsOnlyAsFarAsItReaches) {
  const EqModel file = Edited();
  const std::vector<uint8_t> image = Image(file);
  struct Case {
    std::size_t size;
    bool bankA, bankB, deviceAddress, gainA, level;
  };
  // The last case holds the first eight bytes of the link record: the device address at offset 0
  // and gain[0] at offset 4. The levels start at offset 20 and so keep their old values.
  const Case cases[] = {
      {0, false, false, false, false, false},
      {kPresetBankSize, true, false, false, false, false},
      {2 * kPresetBankSize, true, true, false, false, false},
      {2 * kPresetBankSize + 8, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("short.dat");
    WriteBytes(path, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(c.size)));
    EqModel m = Factory();
    const EqModel before = m;
    const auto result = OpenFile(m, path);
    ASSERT_TRUE(result) << c.size;
    EXPECT_EQ(result->bytesRead, c.size);
    EXPECT_TRUE(result->Short());
    EXPECT_EQ(m.Bank(0), c.bankA ? file.Bank(0) : before.Bank(0)) << c.size;
    EXPECT_EQ(m.Bank(1), c.bankB ? file.Bank(1) : before.Bank(1)) << c.size;
    EXPECT_EQ(m.link.deviceAddress, (c.deviceAddress ? file : before).link.deviceAddress) << c.size;
    EXPECT_EQ(m.link.gain[0], (c.gainA ? file : before).link.gain[0]) << c.size;
    EXPECT_EQ(m.link.level, (c.level ? file : before).link.level) << c.size;
  }
}

TEST(PresetFile, PartOfABandIsTakenByteForByte) {
  // A file ending inside a record changes exactly the bytes it holds.
  EqModel file = Factory();
  // The frequency is stored low byte first, so the single byte kept below is 0x34.
  file.Bank(0).Preset(0, 0).frequency = 0x1234;
  std::vector<uint8_t> image = Image(file);
  image.resize(1);
  TempDir dir;
  WriteBytes(dir.File("one.dat"), image);
  EqModel m = Factory();
  m.Bank(0).Preset(0, 0).frequency = 0x5600;
  ASSERT_TRUE(OpenFile(m, dir.File("one.dat")));
  // The low byte comes from the file and the high byte stays: 0x5600 with 0x34 laid over it gives
  // 0x5634.
  EXPECT_EQ(m.Bank(0).Preset(0, 0).frequency, 0x5634);
}

TEST(PresetFile, LongFileIsReadUpToItsSize) {
  std::vector<uint8_t> image = Image(Edited());
  // The 300 extra bytes must be noticed through the longer flag but not counted in bytesRead.
  image.resize(kPresetFileSize + 300, 0xFF);
  TempDir dir;
  WriteBytes(dir.File("long.dat"), image);
  EqModel m = Factory();
  const auto result = OpenFile(m, dir.File("long.dat"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->bytesRead, kPresetFileSize);
  EXPECT_TRUE(result->longer);
  EXPECT_EQ(m.banks, Edited().banks);
}

// A reference file whose live bands are distinct per channel and not PARA.
std::vector<uint8_t> ReferenceImage(int base) {
  EqModel m = Factory();
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int b = 0; b < kBands; ++b) {
      // With base 1000, band 3 of channel 1 gets frequency 1103, gain step 4 and Q step 33. The
      // sevens and the shelf type are there to show that a load leaves those fields out.
      m.Bank(ch).liveBands[b] = {static_cast<int16_t>(base + 100 * ch + b),
                                 static_cast<int16_t>(b + 1),
                                 static_cast<int16_t>(30 + b),
                                 7,
                                 7,
                                 kHighShelf,
                                 7};
    }
  }
  return Image(m);
}

// Whether reference slot `slot` of channel ch holds bands 0..count-1 of ReferenceImage(base).
void ExpectTaken(const EqModel& m, int ch, int slot, int base, int count) {
  const EqModel factory = Factory();
  for (int b = 0; b < kBands; ++b) {
    // Starting from the factory band means that the filter type, the reserved bytes and the pad
    // are expected to stay as they were.
    BandParams expected = factory.Bank(ch).Reference(slot, b);
    // Bands from count upward must still be factory ones, so a count of 0 checks that the slot was
    // not touched.
    if (b < count) {
      expected.frequency = static_cast<int16_t>(base + 100 * ch + b);
      expected.gainStep = static_cast<int16_t>(b + 1);
      expected.qStep = static_cast<int16_t>(30 + b);
    }
    EXPECT_EQ(m.Bank(ch).Reference(slot, b), expected) << "channel " << ch << " slot " << slot << " band " << b;
  }
}

// File names count from 1 and slots from 0, so 7.dat belongs to slot 6. The return value is the
// number of files taken.
TEST(ReferenceFiles, OnlySevenDatFeedsCapsule4) {
  TempDir dir;
  WriteBytes(dir.File("7.dat"), ReferenceImage(1000));
  EqModel m = Factory();
  EXPECT_EQ(LoadReferenceFiles(m, {dir.path()}), 1);
  // The files feed the references, and this sync then carries them into the presets compared
  // below.
  m.SyncFromReference();
  const EqModel factory = Factory();
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slot == 6) {
        // The file has values for all ten live bands, but just the seven editable ones are taken.
        ExpectTaken(m, ch, 6, 1000, kEditableBands);
        for (int b = 0; b < kBands; ++b) EXPECT_EQ(m.Bank(ch).Preset(6, b), m.Bank(ch).Reference(6, b));
      } else {
        for (int b = 0; b < kBands; ++b) EXPECT_EQ(m.Bank(ch).Reference(slot, b), factory.Bank(ch).Reference(slot, b));
      }
    }
  }
}

TEST(ReferenceFiles, FirstFolderThatHasTheFileWins) {
  TempDir first, second;
  WriteBytes(first.File("4.dat"), ReferenceImage(1000));
  WriteBytes(second.File("4.dat"), ReferenceImage(2000));
  WriteBytes(second.File("10.dat"), ReferenceImage(3000));
  EqModel m = Factory();
  // The search runs file by file: 4.dat comes from the first folder, while 10.dat, absent there,
  // is found in the second. The empty folder name is passed over, and the result counts files, so
  // it is 2.
  EXPECT_EQ(LoadReferenceFiles(m, {"", first.path(), second.path()}), 2);
  for (int ch = 0; ch < kChannels; ++ch) {
    ExpectTaken(m, ch, 3, 1000, kEditableBands);
    ExpectTaken(m, ch, 9, 3000, kEditableBands);
  }
}

TEST(ReferenceFiles, ShortFileKeepsFactoryBandsItDoesNotReach) {
  struct Case {
    std::size_t size;
    int bandsA, bandsB;
  };
  // A band counts once its first six bytes are there: frequency, gain step and Q step at two bytes
  // each. Three whole bands and six bytes give 4, one byte less gives 3. Sixteen bytes into
  // channel B's live bands are one whole band plus six bytes, so 2.
  const Case cases[] = {
      {0, 0, 0},
      {kBankLiveBandsOffset + 3 * kBandParamsSize + 6, 4, 0},  // band 4 of A just complete
      {kBankLiveBandsOffset + 3 * kBandParamsSize + 5, 3, 0},  // its qStep cut short
      {kPresetBankSize + kBankLiveBandsOffset + 16, 7, 2},
      {2 * kPresetBankSize, 7, 7},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<uint8_t> image = ReferenceImage(500);
    image.resize(c.size);
    WriteBytes(dir.File("8.dat"), image);
    EqModel m = Factory();
    // Even the empty file counts as taken, although it changes no band.
    EXPECT_EQ(LoadReferenceFiles(m, {dir.path()}), 1);
    ExpectTaken(m, 0, 7, 500, c.bandsA);
    ExpectTaken(m, 1, 7, 500, c.bandsB);
  }
}

// A FIFO counts as not having the file, so 4.dat is taken from the second folder. 5.dat exists
// just as a FIFO, so slot 4 keeps its factory bands and the count stays at 1.
TEST(ReferenceFiles, AFifoIsPassedOverAtOnce) {
  TempDir first, second;
  ASSERT_TRUE(MakeFifo(first.File("4.dat")));
  WriteBytes(second.File("4.dat"), ReferenceImage(1000));
  ASSERT_TRUE(MakeFifo(first.File("5.dat")));
  EqModel m = Factory();
  int taken = 0;
  {
    FifoRescue rescue4(first.File("4.dat")), rescue5(first.File("5.dat"));
    taken = LoadReferenceFiles(m, {first.path(), second.path()});
    EXPECT_FALSE(rescue4.Stop() || rescue5.Stop()) << "start-up waited on a FIFO";
  }
  EXPECT_EQ(taken, 1);
  for (int ch = 0; ch < kChannels; ++ch) {
    ExpectTaken(m, ch, 3, 1000, kEditableBands);
    ExpectTaken(m, ch, 4, 0, 0);
  }
}

TEST(ReferenceFiles, BandsOutsideTheirRangesAreClamped) {
  EqModel file = Factory();
  // Each value leaves its range: 30000 becomes 20000, gain step 99 becomes 30 and Q step 0 becomes
  // 2.
  file.Bank(0).liveBands[0] = {30000, 99, 0, 0, 0, kPara, 0};
  // The other ends, in the last editable band of channel B: -7 becomes 20, -4 becomes 0 and 999
  // becomes 200.
  file.Bank(1).liveBands[6] = {-7, -4, 999, 0, 0, kPara, 0};
  TempDir dir;
  WriteBytes(dir.File("6.dat"), Image(file));
  EqModel m = Factory();
  ASSERT_EQ(LoadReferenceFiles(m, {dir.path()}), 1);
  const BandParams& a = m.Bank(0).Reference(5, 0);
  EXPECT_EQ((std::array<int, 3>{a.frequency, a.gainStep, a.qStep}), (std::array<int, 3>{20000, 30, 2}));
  const BandParams& b = m.Bank(1).Reference(5, 6);
  EXPECT_EQ((std::array<int, 3>{b.frequency, b.gainStep, b.qStep}), (std::array<int, 3>{20, 0, 200}));
}

// A damaged file: every number a message carries outside its range.
PresetImage DamagedImage() {
  EqModel m = Factory();
  // The extreme value also catches a clamp that adds to the number before comparing it, which
  // would overflow.
  m.Bank(0).currentPreset = INT32_MAX;
  m.Bank(1).currentPreset = 15;
  m.Bank(0).liveBands[2] = {-300, 31, 0, 0, 0, 7, 0};
  m.Bank(1).Preset(4, 1) = {25000, -2, 201, 0, 0, 3, 0};
  m.Bank(1).Reference(8, 0).qStep = 1;
  m.Bank(0).bypassSavedGain[3] = 1000;
  m.link.gain = {INT32_MIN, 31};
  m.link.echoValue = {300, -1};
  m.link.level = {256, -9};
  m.link.reportedPreset = {50, -3};
  m.link.feedback = {2, 255};
  return MakePresetImage(m);
}

TEST(PresetFile, ClampingBringsADamagedFileIntoItsRanges) {
  TempDir dir;
  const PresetImage image = DamagedImage();
  WriteBytes(dir.File("damaged.dat"), std::vector<uint8_t>(image.begin(), image.end()));
  EqModel m = Factory();
  ASSERT_TRUE(OpenFile(m, dir.File("damaged.dat")));
  // Opening does not correct values, so a caller has to clamp the model before using its numbers
  // as indexes or sending them.
  EXPECT_EQ(m.Bank(1).currentPreset, 15);  // taken as stored
  ClampToFieldRanges(m);

  // INT32_MAX and 15 both end at 9, the last slot.
  EXPECT_EQ(m.Bank(0).currentPreset, 9);
  EXPECT_EQ(m.Bank(1).currentPreset, 9);
  // Filter types above the range end at kHighShelf: 7 here and 3 in the next check.
  EXPECT_EQ(m.Bank(0).liveBands[2], (BandParams{20, 30, 2, 0, 0, kHighShelf, 0}));
  EXPECT_EQ(m.Bank(1).Preset(4, 1), (BandParams{20000, 0, 200, 0, 0, kHighShelf, 0}));
  EXPECT_EQ(m.Bank(1).Reference(8, 0).qStep, 2);
  EXPECT_EQ(m.Bank(0).bypassSavedGain[3], 30);
  EXPECT_EQ(m.link.gain, (std::array<int32_t, 2>{0, 30}));
  EXPECT_EQ(m.link.echoValue, (std::array<int32_t, 2>{255, 0}));
  EXPECT_EQ(m.link.level, (std::array<int32_t, 2>{255, 0}));
  EXPECT_EQ(m.link.reportedPreset, (std::array<int32_t, 2>{9, 0}));
  EXPECT_EQ(m.link.feedback, (std::array<uint8_t, 2>{1, 1}));
  EXPECT_EQ(m.Bank(0).Preset(0, 0), Factory().Bank(0).Preset(0, 0));  // what was in range stays

  // What a load then sends: preset 10 at most, the echo value 255 rather than masked.
  for (const LinkCommand& command : FileLoadSequence(m)) {
    // rfind with start position 0 can match just at the beginning, so this picks the commands that
    // start with %E.
    if (command.text.rfind("%E,", 0) == 0) {
      EXPECT_NE(command.text.find(",A,"), std::string::npos) << command.text;
    }
  }
  const CommandList sent = FileLoadSequence(m);
  // The stored echo value 300 must go out as 255. Keeping just its low byte would send 300 - 256 =
  // 44, a plausible but wrong number.
  EXPECT_EQ(sent[sent.size() - 2].text, BuildChannelGain(kDeviceAddress, 0, 255, 0));
}

TEST(ReferenceFiles, FoldersAreBesideTheProgramThenInstalled) {
  // The order matters because a load takes each file from the first folder that has it.
  const std::vector<std::string> folders = ReferenceFolders("/opt/km/bin");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], "/opt/km/bin");
  // Just the ending is checked, so the test does not depend on where the program is installed.
  EXPECT_TRUE(folders[1].ends_with("share/km730s")) << folders[1];
}

}  // namespace
}  // namespace km730s
