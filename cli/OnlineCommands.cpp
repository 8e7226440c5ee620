// Online commands of km730s-ctl: they talk to a receiver over the live link,
// with the main thread as the owner of the model the link fills.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cli/ArgChecks.h"
#include "cli/CliCommand.h"
#include "cli/Interrupt.h"
#include "cli/OfflineSupport.h"
#include "cli/OnlineSession.h"
#include "eq/EqEditing.h"
#include "eq/PresetFile.h"
#include "eq/StateJson.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"
#include "util/Json.h"

namespace km730s::cli {
namespace {

using offline::Failure;
using offline::ParseTenths;

// Any int is accepted: a type outside 0..2 gives "?" instead of reading past the table.
const char* TypeName(int type) {
  static const char* const kNames[] = {"PARA", "LSHF", "HSHF"};
  return type >= 0 && type < 3 ? kNames[type] : "?";
}

// Compares exactly, with no change of case, so it relies on the OneOf transform that --type passes
// through first. It searches through TypeName, which keeps names and numbers in one table.
std::optional<long> ParseType(const std::string& text) {
  for (long t = 0; t < 3; ++t) {
    if (text == TypeName(static_cast<int>(t))) return t;
  }
  return std::nullopt;
}

void PrintStatus(const EqModel& m) {
  std::printf("channel selection: %d\n", m.channelSelection);
  for (int c = 0; c < kChannels; ++c) {
    // The bands printed below are the live ones, which need not match those stored in the current
    // preset's slot.
    const PresetBank& bank = m.Bank(c);
    // The model holds attenuation as a positive number, so a stored 12 is printed as -12 dB. The
    // preset index is zero-based and shown one higher.
    std::printf("channel %c: preset %d, gain %d dB, FBK %s, echo %d\n", c == 0 ? 'A' : 'B', bank.currentPreset + 1,
                -m.link.gain[c], m.link.feedback[c] ? "on" : "off", m.link.echoValue[c]);
    for (int b = 0; b < kBands; ++b) {
      const BandParams& p = bank.liveBands[b];
      // The gain step counts up from -15 dB, so 18 prints as +3.
      std::printf("  band %2d: %5d Hz  %+3d dB  Q %4.1f  %s\n", b + 1, p.frequency, p.gainStep - 15, QValue(p),
                  TypeName(p.filterType));
    }
  }
}

struct StatusArgs {
  bool json = false;
};

int RunStatus(const StatusArgs& args, const GlobalOptions& options) {
  // The lambda only reads the session's model and sends no command of its own; its return value is
  // the exit code for the work done in the session.
  return WithReceiver(options, [&](OnlineSession& s) {
    if (args.json) {
      std::printf("%s\n", StateJson(s.Model(), StateJsonOptions{.channelSelection = true}).c_str());
    } else {
      PrintStatus(s.Model());
    }
    return kExitOk;
  });
}

// "AB", the third word AddChannel lets through, falls to the last return. The result is never
// empty and A comes first, which RunSetBand depends on when it takes the front as its source.
std::vector<int> ChannelIndexes(const std::string& word) {
  if (word == "A") return {0};
  if (word == "B") return {1};
  return {0, 1};
}

void AddChannel(CLI::App& c, std::string& channel) {
  c.add_option("CH", channel, "channel A, B or both (AB)")->required()->transform(OneOf({"A", "B", "AB"}));
}

// The optionals tell "not given" from a real zero: "--gain 0" is an edit to 0 dB, while leaving it
// out keeps the live gain. For q an empty text means not given.
struct BandArgs {
  std::string channel;
  int band = 0;
  std::optional<long> frequency, gainDb, type, preset;
  std::string q;  // checked: at most one decimal
};

// The band command takes a complete set of values, so the edit starts from the band's live values,
// replaces the fields that were given and sends the result. The model is the only source for the
// fields left out.
int RunSetBand(const BandArgs& edit, const GlobalOptions& options) {
  const std::vector<int> channels = ChannelIndexes(edit.channel);
  const int band = edit.band - 1;
  return WithReceiver(options, [&](OnlineSession& s) {
    // A linked edit carries channel A's values and preset on both channels.
    const int source = channels.front();
    // A copy, so the edit does not alter the live bands in the model. With "set-band AB 3 --gain
    // 3", channel A at 1000 Hz and B at 800 Hz, both channels are sent 1000 Hz and +3 dB.
    BandParams params = s.Model().Bank(source).liveBands[band];
    if (edit.frequency) params.frequency = static_cast<int16_t>(*edit.frequency);
    // Gain steps start at -15 dB, so -15 becomes 0 and 3 becomes 18.
    if (edit.gainDb) params.gainStep = static_cast<int16_t>(*edit.gainDb + 15);
    // The option check has already accepted this text, so the fallback to the live Q is only there
    // to give the optional a value. "0.7" becomes 7.
    if (!edit.q.empty()) params.qStep = static_cast<int16_t>(ParseTenths(edit.q).value_or(params.qStep));
    if (edit.type) params.filterType = static_cast<uint8_t>(*edit.type);
    // Slots are given as 1..10 and sent as 0..9; without the option, the source channel's current
    // preset is used, which is already zero-based.
    const int preset = edit.preset ? static_cast<int>(*edit.preset) - 1 : s.Model().Bank(source).currentPreset;
    CommandList commands;
    for (int c : channels)
      commands.push_back({BuildBandCommand(kDeviceAddress, c, band, params, preset), true, kSequencePause});
    // The commands for both channels go out as one list, so SendAll's result covers the whole
    // edit.
    return SendAll(s, std::move(commands));
  });
}

// An optional whole-number option of set-band.
void AddWhole(CLI::App& c, const char* name, std::optional<long>& target, long low, long high, const char* what) {
  // The callback runs only when the option is present, which leaves the optional empty otherwise.
  // It keeps a reference to target, so the arguments must outlive the parsing.
  c.add_option_function<long>(
       name, [&target](const long& v) { target = v; }, what)
      ->transform(WholeIn(low, high));
}

void DeclareSetBand(CLI::App& c, BandArgs& a) {
  AddChannel(c, a.channel);
  c.add_option("BAND", a.band, "band 1..10")->required()->transform(WholeIn(1, kBands));
  AddWhole(c, "--freq", a.frequency, 20, 20000, "frequency in Hz, 20..20000");
  AddWhole(c, "--gain", a.gainDb, -15, 15, "gain in dB, -15..15");
  // The limits are in tenths, so 2 and 200 stand for 0.2 and 20.0. The text is stored as typed and
  // converted in RunSetBand.
  c.add_option("--q", a.q, "Q, 0.2..20.0 with at most one decimal")->check(TenthsIn(2, 200));
  c.add_option_function<std::string>(
       "--type", [&a](const std::string& v) { a.type = ParseType(v); }, "filter type PARA, LSHF or HSHF")
      ->transform(OneOf({"PARA", "LSHF", "HSHF"}));
  AddWhole(c, "--preset", a.preset, 1, kSlots, "the preset slot it is stored under, 1..10 (default: the current one)");
}

// Attenuation is a positive number of dB: 12 here appears as a gain of -12 dB in the status
// output.
struct GainArgs {
  std::string channel;
  int attenuation = 0;
};

int RunSetGain(const GainArgs& args, const GlobalOptions& options) {
  return WithReceiver(options, [&](OnlineSession& s) {
    CommandList commands;
    for (int c : ChannelIndexes(args.channel)) {
      // ChannelGainCommand is given only the model and the channel, so the new value must be in
      // the model before the call or the old gain would be sent.
      s.Model().link.gain[c] = args.attenuation;
      commands.push_back(ChannelGainCommand(s.Model(), c));
    }
    return SendAll(s, std::move(commands));
  });
}

struct FbkArgs {
  std::string channel, state;
};

int RunSetFbk(const FbkArgs& args, const GlobalOptions& options) {
  // OneOf limits the state to "on" and "off", so anything that is not "on" means off.
  const uint8_t on = args.state == "on" ? 1 : 0;
  return WithReceiver(options, [&](OnlineSession& s) {
    CommandList commands;
    for (int c : ChannelIndexes(args.channel)) {
      // As with the gain, the command is built from the model, so the flag has to be stored first.
      s.Model().link.feedback[c] = on;
      commands.push_back(FeedbackCommand(s.Model(), c));
    }
    return SendAll(s, std::move(commands));
  });
}

struct MonitorArgs {
  double seconds = 0;  // 0: until Ctrl+C
  bool json = false;
};

// "2026-12-18T21:03:04.123Z"
std::string UtcStamp(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // The remainder of the total milliseconds is the part below one second: 1500 ms after the epoch
  // gives 1 second and 500, printed as 1970-01-01T00:00:01.500Z.
  const long millis = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

void PrintLevel(const LevelReport& r, bool json) {
  const int segmentsA = LevelToSegments(r.level[0]), segmentsB = LevelToSegments(r.level[1]);
  if (json) {
    // The time is taken when the line is built; it is not part of the level report.
    const Json line{{"time", UtcStamp(std::chrono::system_clock::now())},
                    {"level", Json::array({r.level[0], r.level[1]})},
                    {"segments", Json::array({segmentsA, segmentsB})}};
    std::printf("%s\n", DumpJson(line).c_str());
  } else {
    std::printf("%d %d %d %d\n", r.level[0], r.level[1], segmentsA, segmentsB);
  }
  // Stdout is fully buffered when it goes to a pipe or file, so without the flush a reader would
  // get the reports late and in blocks.
  std::fflush(stdout);
}

int RunMonitor(const MonitorArgs& args, const GlobalOptions& options) {
  return WithReceiver(options, [&](OnlineSession& s) {
    // Printing happens in this callback while PumpUntil runs below. It holds args by reference,
    // which is valid because the callback is removed before this function returns.
    s.onLevel = [&args](const LevelReport& r) { PrintLevel(r, args.json); };
    // Going through a double keeps fractions, so 0.5 is half a second. With 0 the limit becomes
    // 365 days, which stands for no limit.
    const auto limit = args.seconds > 0 ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(args.seconds))
                                        : std::chrono::steady_clock::duration(std::chrono::hours(24 * 365));
    // The condition is never true, so reports do not end the wait: the time limit or a cancel has
    // to.
    s.PumpUntil([] { return false; }, limit);
    // Removed so that a report arriving after the watch is over is not printed.
    s.onLevel = nullptr;
    return kExitOk;
  });
}

struct FileArgs {
  std::string path;
};

void DeclareFile(CLI::App& c, FileArgs& a) { c.add_option("FILE", a.path, "a .dat preset file")->required(); }

int RunSave(const FileArgs& args, const GlobalOptions& options) {
  return WithReceiver(options, [&](OnlineSession& s) {
    // SaveFile is given only the model, so the state kept by the link has to be copied into it
    // first; otherwise the file would hold whatever the model's link part had before.
    s.GetLink().FillLinkState(s.Model().link);
    std::string why;
    return SaveFile(s.Model(), args.path, &why) ? kExitOk : Failure(why);
  });
}

// The file is opened twice: first into a throwaway model, so that an unreadable file fails without
// a connection, then into the session's model, which is what gets sent.
int RunLoad(const FileArgs& args, const GlobalOptions& options) {
  {
    // Refuse a file that cannot be read before talking to the receiver.
    EqModel probe;
    std::string why;
    if (!OpenFile(probe, args.path, &why)) return Failure(why);
  }
  return WithReceiver(options, [&](OnlineSession& s) {
    std::string why;
    const auto opened = OpenFile(s.Model(), args.path, &why);
    // Tested again because the file can change or vanish between the probe and this second read.
    if (!opened) return Failure(why);
    // A short file only draws a warning and the load goes on; the part it does not cover is sent
    // as the session's model has it.
    if (opened->Short()) offline::Warn(args.path + " is short: " + std::to_string(opened->bytesRead) + " bytes");
    // As the panel opens a file: values into their ranges, then the shown channel's
    // reported preset becomes the current one and its bands the live bands, which
    // the sequence then sends.
    ClampToFieldRanges(s.Model());
    ApplyOpenedFile(s.Model());
    // The sequence is built from the model, so it must come after the clamping and applying above;
    // built earlier, it would carry the file's raw values.
    return SendAll(s, FileLoadSequence(s.Model()));
  });
}

}  // namespace

// Each entry ties a name and help text to a run function and to the function that declares its
// options, both working on the same argument struct. The option checks run while parsing, so the
// run functions rely on values already in range.
void AddOnlineCommands(CommandSet& set) {
  set.Add<StatusArgs>(
      "status", "[--json]", "connect, read the receiver's whole state back, print it, disconnect", RunStatus,
      [](CLI::App& c, StatusArgs& a) { c.add_flag("--json", a.json, "one JSON object (see the README)"); });
  set.Add<BandArgs>("set-band", "CH BAND [--freq HZ] [--gain DB] [--q Q] [--type PARA|LSHF|HSHF] [--preset N]",
                    "send one band (CH A, B or AB; BAND 1..10); unset fields keep the receiver's live values",
                    RunSetBand, DeclareSetBand);
  set.Add<GainArgs>("set-gain", "CH ATTENUATION", "set a channel gain, attenuation 0..30 dB", RunSetGain,
                    [](CLI::App& c, GainArgs& a) {
                      AddChannel(c, a.channel);
                      c.add_option("ATTENUATION", a.attenuation, "attenuation in dB, 0..30")
                          ->required()
                          ->transform(WholeIn(0, 30, "dB"));
                    });
  set.Add<FbkArgs>("set-fbk", "CH on|off", "switch feedback suppression", RunSetFbk, [](CLI::App& c, FbkArgs& a) {
    AddChannel(c, a.channel);
    c.add_option("STATE", a.state, "on or off")->required()->transform(OneOf({"on", "off"}));
  });
  set.Add<MonitorArgs>("monitor", "[--seconds S] [--json]",
                       "print LEVEL_A LEVEL_B SEGMENTS_A SEGMENTS_B per level report (--json: one object a line) "
                       "until Ctrl+C or for S seconds",
                       RunMonitor, [](CLI::App& c, MonitorArgs& a) {
                         // The upper limit of 86400 seconds is one day. Without the option,
                         // seconds stays 0 and RunMonitor watches until it is cancelled.
                         c.add_option("--seconds", a.seconds, "how long to watch")->check(SecondsIn(0, 86400, false));
                         c.add_flag("--json", a.json, "NDJSON: {\"time\", \"level\": [A, B], \"segments\": [A, B]}");
                       });
  set.Add<FileArgs>("save", "FILE.dat", "read everything back and write a preset file", RunSave, DeclareFile);
  set.Add<FileArgs>("load", "FILE.dat", "send a preset file's banks and device settings to the receiver", RunLoad,
                    DeclareFile);
}

}  // namespace km730s::cli
