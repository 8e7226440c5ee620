// km730s-ctl dat: preset files shown as stored, and the factory file written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/OfflineSupport.h"
#include "eq/EqEditing.h"
#include "eq/PresetFile.h"
#include "eq/StateJson.h"

namespace km730s::cli::offline {
namespace {

constexpr const char* kSlotNames[kSlots] = {"Tarnovel", "Favorite1", "Favorite2", "Capsule1", "Capsule2",
                                            "Capsule3", "Capsule4",  "Capsule5",  "Capsule6", "Capsule7"};

std::string TypeName(uint8_t type) {
  static constexpr const char* kNames[] = {"PARA", "LSHF", "HSHF"};
  return type <= kHighShelf ? kNames[type] : "type " + std::to_string(type);
}

// "slot 1 (Tarnovel)" for an index 0..9; a stored index out of range is shown as it is.
std::string SlotLabel(int32_t index) {
  if (index < 0 || index >= kSlots) return "index " + std::to_string(index) + " (out of range)";
  return std::to_string(index + 1) + " (" + kSlotNames[index] + ")";
}

// Name and model texts with anything unprintable shown as "?".
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// Q from its tenths, sign kept for values a file may hold ("-0.5").
std::string QText(int16_t qStep) {
  const int magnitude = std::abs(static_cast<int>(qStep));
  return (qStep < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

void PrintBand(int b, const BandParams& band) {
  std::printf("      band %2d: %6d Hz  %+3d dB  Q %s  %s\n", b + 1, band.frequency, band.gainStep - 15,
              QText(band.qStep).c_str(), TypeName(band.filterType).c_str());
}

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
  for (int32_t g : bank.bypassSavedGain) std::printf(" %d", g);
  std::printf("\n");
}

void PrintDevice(const LinkState& link) {
  std::printf("Device\n  device address: %d\n", link.deviceAddress);
  for (int c = 0; c < kChannels; ++c) {
    std::printf("  channel %c: %s, FBK %s, level %d, reported preset %s, echo value %d\n", 'A' + c,
                ChannelGainLabel(link.gain[c]).c_str(), link.feedback[c] ? "on" : "off", link.level[c],
                SlotLabel(link.reportedPreset[c]).c_str(), link.echoValue[c]);
  }
  std::printf("  name: \"%s\"\n  model: \"%s\"\n", Printable(link.Name()).c_str(), Printable(link.Model()).c_str());
}

int RunShow(const std::vector<std::string>& args) {
  std::string path;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a.rfind("--", 0) == 0) {
      return UsageError("dat show: unknown option " + a);
    } else if (!path.empty()) {
      return UsageError("dat show takes one FILE");
    } else {
      path = a;
    }
  }
  if (path.empty()) return UsageError("dat show needs a FILE");
  EqModel model = FactoryModel();
  if (const int code = OpenForShow(model, path); code != kExitOk) return code;
  if (json) {
    std::printf("%s\n", StateJson(model).c_str());
    return kExitOk;
  }
  PrintChannel("A", model.Bank(0));
  PrintChannel("B", model.Bank(1));
  PrintDevice(model.link);
  return kExitOk;
}

int RunFactory(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("dat factory takes one FILE");
  EqModel model;
  model.InitFactoryPresets();
  LoadReferenceFiles(model, ReferenceFolders(ExecutableDir()));
  model.SyncFromReference();
  std::string error;
  if (!SaveFile(model, args[0], &error)) return Failure(error);
  return kExitOk;
}

}  // namespace

int RunDat(const std::vector<std::string>& args, const GlobalOptions&) {
  if (args.empty()) return UsageError("dat needs show or factory");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "show") return RunShow(rest);
  if (args[0] == "factory") return RunFactory(rest);
  return UsageError("dat: unknown subcommand " + args[0]);
}

}  // namespace km730s::cli::offline
