// km730s-ctl eq export / eq import (offline, on .dat files) and set-eq
// (online): one channel's seven bands as filter text or our JSON.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ArgChecks.h"
#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "cli/OnlineSession.h"
#include "eq/EqText.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"

namespace km730s::cli {
namespace {

using offline::Failure;
using offline::UsageError;
using offline::Warn;

constexpr std::streamsize kMaxTextBytes = 1 << 20;  // a filter text is a few hundred bytes

// Compares exact upper case, which works because OneOf rewrites "ab" to "AB" before this is
// called. Any other word, "A" included, means channel A. The list has at least one entry, so
// callers may use front().
std::vector<int> Channels(const std::string& word) {
  if (word == "B") return {1};
  if (word == "AB") return {0, 1};
  return {0};
}

// `bands` must point at the first of at least kEditableBands bands that lie next to each other;
// bands after those are left out.
SevenBands Seven(const BandParams* bands) {
  SevenBands seven{};
  for (int b = 0; b < kEditableBands; ++b) seven[b] = bands[b];
  return seven;
}

// The whole text file, or nothing after printing why (exit 1).
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Failure("cannot read " + path);
    return std::nullopt;
  }
  std::string text;
  // Room for one byte over the limit tells a file that just fits from one that is too large:
  // 1048576 bytes pass, 1048577 are refused.
  text.resize(static_cast<std::size_t>(kMaxTextBytes) + 1);
  in.read(text.data(), kMaxTextBytes + 1);
  // Reading less than was asked for sets the end and fail flags even when all went well, so only
  // bad() is tested here.
  if (in.bad()) {
    Failure("cannot read " + path);
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (static_cast<std::streamsize>(text.size()) > kMaxTextBytes) {
    Failure(path + " is larger than an equalizer text can be");
    return std::nullopt;
  }
  return text;
}

// Parses, printing the error (exit 2, with the line) or the values changed.
std::optional<EqImport> Parse(const std::string& path, const std::string& text, const SevenBands& present,
                              bool printNotes) {
  // `present` supplies what the text leaves open. Callers that do not know the target yet pass
  // empty bands with printNotes off, then parse again with the real ones; that way the notes come
  // out once.
  EqImport import = ParseEqText(text, present);
  if (!import.ok) {
    UsageError(path + ": " + DescribeError(import));
    return std::nullopt;
  }
  if (printNotes) {
    for (const EqImportNote& note : import.notes) Warn(path + ": " + DescribeNote(import, note));
  }
  return import;
}

// Without a preset the live bands are exported.
struct ExportArgs {
  std::string path;
  std::string channel = "A";
  std::optional<int> preset;
  std::string format = "filters";
};

int RunExport(const ExportArgs& args, const GlobalOptions&) {
  EqModel model = offline::FactoryModel();
  if (const int code = offline::OpenForShow(model, args.path); code != kExitOk) return code;
  const int channel = Channels(args.channel).front();
  const PresetBank& bank = model.Bank(channel);
  // Presets count from 1 on the command line and from 0 in the bank: --preset 3 reads slot 2. The
  // pointer to band 0 is enough because Seven reads on from there.
  const BandParams* bands = args.preset ? &bank.Preset(*args.preset - 1, 0) : bank.liveBands.data();
  const EqFormat format = args.format == "json" ? EqFormat::kJson : EqFormat::kFilters;
  std::fputs(WriteEqText(Seven(bands), channel, format).c_str(), stdout);
  return kExitOk;
}

struct ImportArgs {
  std::string text;
  std::string into;
  std::string channel;  // empty: the JSON's channel, else A
  std::optional<int> preset;
};

// Parses the text twice: first to learn its channel, then against the bands of the preset to be
// replaced. The file is written at the very end, so any earlier failure leaves it as it was.
int RunImport(const ImportArgs& args, const GlobalOptions&) {
  const std::optional<std::string> text = ReadText(args.text);
  if (!text) return kExitFailure;
  EqModel model = offline::FactoryModel();
  if (const int code = offline::OpenForShow(model, args.into); code != kExitOk) return code;
  // The channel is known only once a JSON file has been read; the flat bands
  // keep the target's present frequencies.
  const auto probe = Parse(args.text, *text, {}, false);
  if (!probe) return kExitUsage;
  // --channel wins over the channel named in the JSON; a text that names none goes to A.
  const std::string word = !args.channel.empty() ? args.channel : probe->channel == 1 ? "B" : "A";
  const std::vector<int> channels = Channels(word);
  const PresetBank& first = model.Bank(channels.front());
  const int firstSlot = args.preset ? *args.preset - 1 : first.currentPreset;
  // A current preset comes from the file and may be out of range, so it is checked before the next
  // step uses it as an index. WholeIn has already limited --preset.
  if (!args.preset && (firstSlot < 0 || firstSlot >= kSlots)) {
    return Failure(args.into + " holds no valid current preset; give --preset");
  }
  // For AB this is done once, so flat bands take A's frequencies on both channels.
  const auto import = Parse(args.text, *text, Seven(&first.Preset(firstSlot, 0)), true);
  if (!import) return kExitUsage;
  for (int c : channels) {
    PresetBank& bank = model.Bank(c);
    // Without --preset each channel uses its own current one: with A on slot 2 and B on slot 4, AB
    // writes to both of those slots. B's slot is checked here for the first time; if it is invalid
    // the function returns before saving, so A's changes are lost with the model.
    const int slot = args.preset ? *args.preset - 1 : bank.currentPreset;
    if (slot < 0 || slot >= kSlots) return Failure(args.into + " holds no valid current preset; give --preset");
    for (int b = 0; b < kEditableBands; ++b) {
      CopyBandValues(bank.Preset(slot, b), import->bands[b]);
      // The live bands are the current preset's.
      if (slot == bank.currentPreset) CopyBandValues(bank.liveBands[b], import->bands[b]);
    }
  }
  std::string error;
  if (!SaveFile(model, args.into, &error)) return Failure(error);
  return kExitOk;
}

struct SetEqArgs {
  std::string channel;
  std::string text;
};

// Parses twice as well: first to refuse a bad text without connecting, then inside the session,
// where the receiver's live bands are known and can fill in the flat bands' frequencies.
int RunSetEq(const SetEqArgs& args, const GlobalOptions& options) {
  const std::optional<std::string> text = ReadText(args.text);
  if (!text) return kExitFailure;
  // A text that does not parse is refused before the receiver is reached.
  if (!Parse(args.text, *text, {}, false)) return kExitUsage;
  const std::vector<int> channels = Channels(args.channel);
  return WithReceiver(options, [&](OnlineSession& session) {
    EqModel& model = session.Model();
    // Linked, both channels take A's bands and A's current preset, as the panel sends them.
    const int source = channels.front();
    const int preset = model.Bank(source).currentPreset;
    const auto import = Parse(args.text, *text, Seven(model.Bank(source).liveBands.data()), true);
    CommandList commands;
    // Bands outside, channels inside: for AB the order is A band 0, B band 0, A band 1 and so on,
    // 14 commands in all, so the channels change together band by band.
    for (int b = 0; b < kEditableBands; ++b) {
      for (int c : channels) {
        commands.push_back({BuildBandCommand(kDeviceAddress, c, b, import->bands[b], preset), true, kSequencePause});
      }
    }
    return SendAll(session, std::move(commands));
  });
}

// Must be transform and not check: Channels and RunExport compare with the listed spelling, so a
// typed "b" has to arrive as "B".
void AddChannelOption(CLI::App& c, std::string& channel, std::initializer_list<const char*> words, const char* what) {
  c.add_option("--channel", channel, what)->transform(OneOf(words));
}

}  // namespace

void AddEqCommands(CommandSet& set) {
  CommandSet eq = set.Group("eq", "one channel's seven bands as filter text or JSON, to and from .dat files");
  eq.Add<ExportArgs>(
      "export", "FILE.dat [--channel A|B] [--preset N] [--format filters|json]",
      "print a channel's live bands (or preset N's) as filter lines or JSON", RunExport,
      [](CLI::App& c, ExportArgs& a) {
        c.add_option("FILE", a.path, "a .dat preset file")->required();
        // AB is not offered, as the export prints one channel.
        AddChannelOption(c, a.channel, {"A", "B"}, "channel A or B (default A)");
        // Also transform, so that the number is converted from the text WholeIn has rewritten.
        c.add_option("--preset", a.preset, "preset 1..10 instead of the live bands")->transform(WholeIn(1, kSlots));
        c.add_option("--format", a.format, "filters (default) or json")->transform(OneOf({"filters", "json"}));
      });
  eq.Add<ImportArgs>(
      "import", "TEXTFILE --into FILE.dat [--channel A|B|AB] [--preset N]",
      "write filter text or JSON into preset N (default: the current one) of a .dat file, and into "
      "its live bands when N is current",
      RunImport, [](CLI::App& c, ImportArgs& a) {
        c.add_option("TEXTFILE", a.text, "filter text or JSON")->required();
        c.add_option("--into", a.into, "the .dat file to change")->required();
        AddChannelOption(c, a.channel, {"A", "B", "AB"}, "channel A, B or both (default: the JSON's channel, else A)");
        c.add_option("--preset", a.preset, "preset 1..10 (default: each channel's current one)")
            ->transform(WholeIn(1, kSlots));
      });
  // Added to the outer set and not to the group, so it is called as "set-eq" and not "eq set-eq".
  set.Add<SetEqArgs>(
      "set-eq", "CH TEXTFILE",
      "send seven bands from filter text or JSON to channel A, B or both (AB), under the current preset", RunSetEq,
      [](CLI::App& c, SetEqArgs& a) {
        // Required, so unlike the import this command does not fall back on a channel named in the
        // JSON.
        c.add_option("CH", a.channel, "channel A, B or both (AB)")->required()->transform(OneOf({"A", "B", "AB"}));
        c.add_option("TEXTFILE", a.text, "filter text or JSON")->required();
      });
}

}  // namespace km730s::cli
