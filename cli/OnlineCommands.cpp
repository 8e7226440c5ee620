// Online commands of km730s-ctl: they talk to a receiver over the live link,
// with the main thread as the owner of the model the link fills.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "cli/OnlineSession.h"
#include "eq/EqEditing.h"
#include "eq/PresetFile.h"
#include "eq/StateJson.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"

namespace km730s::cli {
namespace {

using offline::Failure;
using offline::ParseTenths;
using offline::ParseWhole;
using offline::UsageError;

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

// Channel indexes named by "A", "B" or "AB".
std::optional<std::vector<int>> ParseChannels(const std::string& text) {
  if (text == "A" || text == "a") return std::vector<int>{0};
  if (text == "B" || text == "b") return std::vector<int>{1};
  if (text == "AB" || text == "ab") return std::vector<int>{0, 1};
  return std::nullopt;
}

std::optional<long> WholeIn(const std::string& text, long low, long high) {
  const std::optional<long> v = ParseWhole(text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return v;
}

const char* TypeName(int type) {
  static const char* const kNames[] = {"PARA", "LSHF", "HSHF"};
  return type >= 0 && type < 3 ? kNames[type] : "?";
}

void PrintStatus(const EqModel& m) {
  std::printf("channel selection: %d\n", m.channelSelection);
  for (int c = 0; c < kChannels; ++c) {
    const PresetBank& bank = m.Bank(c);
    std::printf("channel %c: preset %d, gain %d dB, FBK %s, echo %d\n", c == 0 ? 'A' : 'B', bank.currentPreset + 1,
                -m.link.gain[c], m.link.feedback[c] ? "on" : "off", m.link.echoValue[c]);
    for (int b = 0; b < kBands; ++b) {
      const BandParams& p = bank.liveBands[b];
      std::printf("  band %2d: %5d Hz  %+3d dB  Q %4.1f  %s\n", b + 1, p.frequency, p.gainStep - 15, QValue(p),
                  TypeName(p.filterType));
    }
  }
}

// Connects, runs the work, disconnects; the work returns an exit code.
template <typename Work>
int WithReceiver(const GlobalOptions& options, Work work) {
  OnlineSession session(options);
  std::string reason;
  if (!session.Connect(reason)) return Failure(reason);
  const int code = work(session);
  session.Disconnect();
  return code;
}

int RunStatus(const std::vector<std::string>& args, const GlobalOptions& options) {
  bool json = false;
  for (const std::string& a : args) {
    if (a != "--json") return UsageError("status takes only --json");
    json = true;
  }
  return WithReceiver(options, [&](OnlineSession& s) {
    if (json) {
      std::printf("%s\n", StateJson(s.Model(), StateJsonOptions{.channelSelection = true}).c_str());
    } else {
      PrintStatus(s.Model());
    }
    return kExitOk;
  });
}

struct BandEdit {
  std::vector<int> channels;
  int band = 0;
  std::optional<long> frequency, gainDb, qStep, type, preset;
};

std::optional<long> ParseType(const std::string& text) {
  for (long t = 0; t < 3; ++t) {
    if (text == TypeName(static_cast<int>(t))) return t;
  }
  return std::nullopt;
}

// Parses "CH BAND [--freq HZ] [--gain DB] [--q Q] [--type T] [--preset N]"; a reason on failure.
std::optional<BandEdit> ParseBandEdit(const std::vector<std::string>& args, std::string& reason) {
  reason = "set-band CH BAND [--freq HZ] [--gain DB] [--q Q] [--type PARA|LSHF|HSHF] [--preset N]";
  if (args.size() < 2) return std::nullopt;
  BandEdit edit;
  const auto channels = ParseChannels(args[0]);
  const auto band = WholeIn(args[1], 1, kBands);
  if (!channels || !band) return std::nullopt;
  edit.channels = *channels;
  edit.band = static_cast<int>(*band) - 1;
  struct Option {
    const char* name;
    std::optional<long>* target;
    std::optional<long> (*parse)(const std::string&);
  } const table[] = {
      {"--freq", &edit.frequency, [](const std::string& t) { return WholeIn(t, 20, 20000); }},
      {"--gain", &edit.gainDb, [](const std::string& t) { return WholeIn(t, -15, 15); }},
      {"--q", &edit.qStep,
       [](const std::string& t) {
         const auto v = ParseTenths(t);
         return v && *v >= 2 && *v <= 200 ? v : std::nullopt;
       }},
      {"--type", &edit.type, ParseType},
      {"--preset", &edit.preset, [](const std::string& t) { return WholeIn(t, 1, kSlots); }},
  };
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const Option* option = nullptr;
    for (const Option& o : table) option = args[i] == o.name ? &o : option;
    if (!option || i + 1 >= args.size()) return std::nullopt;
    *option->target = option->parse(args[i + 1]);
    if (!*option->target) {
      reason = std::string(option->name) + " out of range: " + args[i + 1];
      return std::nullopt;
    }
  }
  return edit;
}

int RunSetBand(const std::vector<std::string>& args, const GlobalOptions& options) {
  std::string reason;
  const std::optional<BandEdit> edit = ParseBandEdit(args, reason);
  if (!edit) return UsageError(reason);
  return WithReceiver(options, [&](OnlineSession& s) {
    // A linked edit carries channel A's values and preset on both channels.
    const int source = edit->channels.front();
    BandParams params = s.Model().Bank(source).liveBands[edit->band];
    if (edit->frequency) params.frequency = static_cast<int16_t>(*edit->frequency);
    if (edit->gainDb) params.gainStep = static_cast<int16_t>(*edit->gainDb + 15);
    if (edit->qStep) params.qStep = static_cast<int16_t>(*edit->qStep);
    if (edit->type) params.filterType = static_cast<uint8_t>(*edit->type);
    const int preset = edit->preset ? static_cast<int>(*edit->preset) - 1 : s.Model().Bank(source).currentPreset;
    CommandList commands;
    for (int c : edit->channels)
      commands.push_back({BuildBandCommand(kDeviceAddress, c, edit->band, params, preset), true, kSequencePause});
    std::string why;
    return s.Send(std::move(commands), why) ? kExitOk : Failure(why);
  });
}

int RunSetGain(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 2) return UsageError("set-gain CH ATTENUATION");
  const auto channels = ParseChannels(args[0]);
  const auto gain = WholeIn(args[1], 0, 30);
  if (!channels) return UsageError("set-gain: CH is A, B or AB");
  if (!gain) return UsageError("set-gain: ATTENUATION is 0 to 30");
  return WithReceiver(options, [&](OnlineSession& s) {
    CommandList commands;
    for (int c : *channels) {
      s.Model().link.gain[c] = static_cast<int32_t>(*gain);
      commands.push_back(ChannelGainCommand(s.Model(), c));
    }
    std::string why;
    return s.Send(std::move(commands), why) ? kExitOk : Failure(why);
  });
}

int RunSetFbk(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 2) return UsageError("set-fbk CH on|off");
  const auto channels = ParseChannels(args[0]);
  if (!channels) return UsageError("set-fbk: CH is A, B or AB");
  if (args[1] != "on" && args[1] != "off") return UsageError("set-fbk: on or off");
  const uint8_t on = args[1] == "on" ? 1 : 0;
  return WithReceiver(options, [&](OnlineSession& s) {
    CommandList commands;
    for (int c : *channels) {
      s.Model().link.feedback[c] = on;
      commands.push_back(FeedbackCommand(s.Model(), c));
    }
    std::string why;
    return s.Send(std::move(commands), why) ? kExitOk : Failure(why);
  });
}

int RunMonitor(const std::vector<std::string>& args, const GlobalOptions& options) {
  std::optional<long> seconds;
  if (!args.empty()) {
    if (args.size() != 2 || args[0] != "--seconds") return UsageError("monitor [--seconds N]");
    seconds = WholeIn(args[1], 1, 86400);
    if (!seconds) return UsageError("monitor: --seconds is 1 to 86400");
  }
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  const int code = WithReceiver(options, [&](OnlineSession& s) {
    s.onLevel = [](const LevelReport& r) {
      std::printf("%d %d %d %d\n", r.level[0], r.level[1], LevelToSegments(r.level[0]), LevelToSegments(r.level[1]));
      std::fflush(stdout);
    };
    const auto limit = seconds ? std::chrono::steady_clock::duration(std::chrono::seconds(*seconds))
                               : std::chrono::steady_clock::duration(std::chrono::hours(24 * 365));
    s.PumpUntil([] { return interrupted != 0; }, limit);
    s.onLevel = nullptr;
    return kExitOk;
  });
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  return code;
}

int RunSave(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 1) return UsageError("save FILE.dat");
  return WithReceiver(options, [&](OnlineSession& s) {
    s.GetLink().FillLinkState(s.Model().link);
    std::string why;
    return SaveFile(s.Model(), args[0], &why) ? kExitOk : Failure(why);
  });
}

int RunLoad(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 1) return UsageError("load FILE.dat");
  {
    // Refuse a file that cannot be read before talking to the receiver.
    EqModel probe;
    std::string why;
    if (!OpenFile(probe, args[0], &why)) return Failure(why);
  }
  return WithReceiver(options, [&](OnlineSession& s) {
    std::string why;
    const auto opened = OpenFile(s.Model(), args[0], &why);
    if (!opened) return Failure(why);
    if (opened->Short()) offline::Warn(args[0] + " is short: " + std::to_string(opened->bytesRead) + " bytes");
    // As the panel opens a file: the shown channel's reported preset becomes the
    // current one and its bands the live bands, which the sequence then sends.
    ApplyOpenedFile(s.Model());
    return s.Send(FileLoadSequence(s.Model()), why) ? kExitOk : Failure(why);
  });
}

const CliCommand kOnlineCommands[] = {
    {"status", "[--json]", "connect, read the receiver's whole state back, print it, disconnect", RunStatus},
    {"set-band", "CH BAND [--freq HZ] [--gain DB] [--q Q] [--type PARA|LSHF|HSHF] [--preset N]",
     "send one band (CH A, B or AB; BAND 1..10); unset fields keep the receiver's live values", RunSetBand},
    {"set-gain", "CH ATTENUATION", "set a channel gain, attenuation 0..30 dB", RunSetGain},
    {"set-fbk", "CH on|off", "switch feedback suppression", RunSetFbk},
    {"monitor", "[--seconds N]", "print LEVEL_A LEVEL_B SEGMENTS_A SEGMENTS_B per level report", RunMonitor},
    {"save", "FILE.dat", "read everything back and write a preset file", RunSave},
    {"load", "FILE.dat", "send a preset file's banks and device settings to the receiver", RunLoad},
};

}  // namespace

std::span<const CliCommand> OnlineCommands() { return kOnlineCommands; }

}  // namespace km730s::cli
