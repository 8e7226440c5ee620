// km730s-ctl dat: preset files shown as stored, and the factory file written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/OfflineSupport.h"
#include "eq/EqEditing.h"
#include "eq/PresetFile.h"
#include "eq/StateJson.h"
#include "util/TerminalText.h"

namespace km730s::cli::offline {
namespace {

// Indexed by the zero-based slot, while SlotLabel prints the number one higher.
constexpr const char* kSlotNames[kSlots] = {"Tarnovel", "Favorite1", "Favorite2", "Capsule1", "Capsule2",
                                            "Capsule3", "Capsule4",  "Capsule5",  "Capsule6", "Capsule7"};

std::string TypeName(uint8_t type) {
  static constexpr const char* kNames[] = {"PARA", "LSHF", "HSHF"};
  // The type byte may come from a file unchecked, so a value past the last name is printed as a
  // number, 7 as "type 7", instead of indexing beyond the table.
  return type <= kHighShelf ? kNames[type] : "type " + std::to_string(type);
}

// "slot 1 (Tarnovel)" for an index 0..9; a stored index out of range is shown as it is.
std::string SlotLabel(int32_t index) {
  // Index 0 gives "1 (Tarnovel)", while -1 gives "index -1 (out of range)" and never reaches the
  // name table.
  if (index < 0 || index >= kSlots) return "index " + std::to_string(index) + " (out of range)";
  return std::to_string(index + 1) + " (" + kSlotNames[index] + ")";
}

// Q from its tenths, sign kept for values a file may hold ("-0.5").
std::string QText(int16_t qStep) {
  // The sign is written separately because -5 / 10 is 0 and would lose it: -5 becomes "-", "0",
  // "." and "5".
  const int magnitude = std::abs(static_cast<int>(qStep));
  return (qStep < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

void PrintBand(int b, const BandParams& band) {
  // Turns the stored gain step back into dB, so 15 prints as +0 and 18 as +3. Out-of-range steps
  // are printed as they come out, not clamped.
  std::printf("      band %2d: %6d Hz  %+3d dB  Q %s  %s\n", b + 1, band.frequency, band.gainStep - 15,
              QText(band.qStep).c_str(), TypeName(band.filterType).c_str());
}

// Expects a pointer to the first of kBands adjacent entries. The calls that pass band 0 of a slot
// rely on that slot's bands lying next to each other in the bank.
void PrintBands(const BandParams* bands) {
  for (int b = 0; b < kBands; ++b) PrintBand(b, bands[b]);
}

void PrintChannel(const char* name, const PresetBank& bank) {
  std::printf("Channel %s\n  current preset: %s\n", name, SlotLabel(bank.currentPreset).c_str());
  for (int slot = 0; slot < kSlots; ++slot) {
    std::printf("  preset %s\n", SlotLabel(slot).c_str());
    PrintBands(&bank.Preset(slot, 0));
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    std::printf("  reference %s\n", SlotLabel(slot).c_str());
    PrintBands(&bank.Reference(slot, 0));
  }
  std::printf("  live bands\n");
  PrintBands(bank.liveBands.data());
  std::printf("  bypass saved gain steps:");
  // These are the raw steps, not dB as in the band lines: 15 here means 0 dB.
  for (int32_t g : bank.bypassSavedGain) std::printf(" %d", g);
  std::printf("\n");
}

void PrintDevice(const LinkState& link) {
  std::printf("Device\n  device address: %d\n", link.deviceAddress);
  for (int c = 0; c < kChannels; ++c) {
    // The channel letter is counted up from 'A', so index 1 prints as B.
    std::printf("  channel %c: %s, FBK %s, level %d, reported preset %s, echo value %d\n", 'A' + c,
                ChannelGainLabel(link.gain[c]).c_str(), link.feedback[c] ? "on" : "off", link.level[c],
                SlotLabel(link.reportedPreset[c]).c_str(), link.echoValue[c]);
  }
  std::printf("  name: \"%s\"\n  model: \"%s\"\n", TerminalText(link.Name()).c_str(),
              TerminalText(link.Model()).c_str());
}

struct ShowArgs {
  std::string path;
  bool json = false;
};

int RunShow(const ShowArgs& args, const GlobalOptions&) {
  // The file is read over the factory state, so a short file shows factory values for the part it
  // lacks, and OpenForShow warns about it.
  EqModel model = FactoryModel();
  if (const int code = OpenForShow(model, args.path); code != kExitOk) return code;
  // Warnings and errors go to stderr, so stdout carries nothing but the JSON object and can be
  // piped.
  if (args.json) {
    std::printf("%s\n", StateJson(model).c_str());
    return kExitOk;
  }
  PrintChannel("A", model.Bank(0));
  PrintChannel("B", model.Bank(1));
  PrintDevice(model.link);
  return kExitOk;
}

struct FactoryArgs {
  std::string path;
};

// The order of the steps matters: the built-in presets come first, the reference files are loaded
// into that model, and the sync from the references runs last so that it takes in what the files
// brought. Saving then writes the finished model.
int RunFactory(const FactoryArgs& args, const GlobalOptions&) {
  EqModel model;
  model.InitFactoryPresets();
  LoadReferenceFiles(model, ReferenceFolders(ExecutableDir()));
  model.SyncFromReference();
  std::string error;
  if (!SaveFile(model, args.path, &error)) return Failure(error);
  return kExitOk;
}

}  // namespace

void AddDatCommands(CommandSet& set) {
  // The group is itself a command set, so the two commands below are called as "dat show" and "dat
  // factory".
  CommandSet dat = set.Group("dat", "preset files: show one, or write the factory file");
  dat.Add<ShowArgs>("show", "FILE [--json]", "print a preset file as stored (--json: one JSON object)", RunShow,
                    [](CLI::App& c, ShowArgs& a) {
                      c.add_option("FILE", a.path, "a .dat preset file")->required();
                      c.add_flag("--json", a.json, "one JSON object (see the README)");
                    });
  dat.Add<FactoryArgs>("factory", "FILE", "write the factory state, reference files included, to FILE", RunFactory,
                       [](CLI::App& c, FactoryArgs& a) {
                         c.add_option("FILE", a.path, "where to write the 4436-byte file")->required();
                       });
}

}  // namespace km730s::cli::offline
