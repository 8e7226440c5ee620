// A preset file from any bytes: the model takes the banks' bands byte for
// byte, its file image round-trips, and every command a load then sends is
// one the receiver takes, leaving it with the bands the model holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <span>

#include "eq/PresetFile.h"
#include "fuzz/FuzzCheck.h"
#include "link/CommandSequences.h"
#include "sim/SimReceiver.h"

namespace km730s::fuzz {
namespace {

// Everything of a bank before its current preset: the presets, the reference
// presets and the live bands.
constexpr std::size_t kBankBandsBytes = kBankCurrentPresetOffset;

void CheckImage(std::span<const uint8_t> bytes, const EqModel& model) {
  const PresetImage image = MakePresetImage(model);
  for (std::size_t bank = 0; bank < kChannels; ++bank) {
    const std::size_t from = bank * kPresetBankSize;
    const std::size_t to = std::min(bytes.size(), from + kBankBandsBytes);
    if (to > from) FUZZ_CHECK(std::equal(bytes.begin() + from, bytes.begin() + to, image.begin() + from));
  }
  EqModel again;
  again.InitFactoryPresets();
  FUZZ_CHECK(ApplyPresetImage(again, image) == kPresetFileSize);
  FUZZ_CHECK(MakePresetImage(again) == image);
}

bool SameCarriedBand(const BandParams& received, const BandParams& sent) {
  return received.frequency == sent.frequency && received.qStep == (sent.qStep & 0xFF) &&
         received.gainStep == (sent.gainStep & 0xFF) && received.filterType == sent.filterType;
}

void CheckLoad(const EqModel& model) {
  SimulatorOptions options;
  options.address = "127.0.0.2";
  sim::SimReceiver receiver(options);
  int acknowledgements = 0;
  receiver.Detach([&acknowledgements](const Endpoint&, std::string_view text) {
    acknowledgements += text.starts_with("%E,") ? 1 : 0;
  });
  FUZZ_CHECK(receiver.Open(nullptr));
  const Endpoint panel{{127, 0, 0, 1}, kDefaultLinkPort};
  for (const LinkCommand& command : FileLoadSequence(model)) {
    FUZZ_CHECK(ValidateMessage(command.text).has_value());
    receiver.Take(Datagram{command.text, command.text.size(), panel});
  }
  FUZZ_CHECK(acknowledgements == kChannels * kBands);
  const SimulatorState s = receiver.State();
  for (int c = 0; c < kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    const PresetBank& bank = model.Bank(c);
    const int slot = std::clamp(bank.currentPreset, 0, kSlots - 1);
    for (int b = 0; b < kBands; ++b) {
      const BandParams& sent = bank.liveBands[static_cast<std::size_t>(b)];
      FUZZ_CHECK(SameCarriedBand(s.banks[i].liveBands[static_cast<std::size_t>(b)], sent));
      FUZZ_CHECK(SameCarriedBand(s.banks[i].Preset(slot, b), sent));
    }
    FUZZ_CHECK(s.gain[i] == std::clamp(model.link.gain[i], 0, 30));
    FUZZ_CHECK(s.feedback[i] == (model.link.feedback[i] != 0 ? 1 : 0));
  }
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s;
  EqModel model;
  model.InitFactoryPresets();
  const std::span<const uint8_t> bytes(data, size);
  FUZZ_CHECK(ApplyPresetImage(model, bytes) == std::min(size, kPresetFileSize));
  fuzz::CheckImage(bytes, model);
  fuzz::CheckLoad(model);
  return 0;
}
