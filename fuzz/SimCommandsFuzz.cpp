// The simulator's handling of whatever reaches it: datagrams (raw, or bodies
// with a valid frame around them) and front-panel lines. Every reply it sends
// is a valid frame, its state stays within the receiver's ranges, and its
// status reply carries that state.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzCheck.h"
#include "link/Replies.h"
#include "sim/SimReceiver.h"
#include "sim/SimReplies.h"

namespace km730s::fuzz {
namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

void CheckState(const SimulatorState& s) {
  for (std::size_t c = 0; c < kChannels; ++c) {
    FUZZ_CHECK(InRange(s.gain[c], 0, 30) && InRange(s.feedback[c], 0, 1));
    FUZZ_CHECK(InRange(s.banks[c].currentPreset, 0, kSlots - 1));
  }
  FUZZ_CHECK(InRange(s.channelSelection, 1, 3));
  FUZZ_CHECK(s.name.size() == 7 && s.model.size() == 7 && s.endpoint.address[0] == 127);
  const auto status = ParseStatusReply(sim::StatusReply(s));
  FUZZ_CHECK(status && status->gain == s.gain && status->channelSelection == s.channelSelection);
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s;
  FuzzedDataProvider in(data, size);
  SimulatorOptions options;
  options.address = "127.0.0.2";
  options.ackEvery = in.ConsumeIntegralInRange(1, 3);
  sim::SimReceiver receiver(options);
  receiver.Detach([](const Endpoint& to, std::string_view text) {
    FUZZ_CHECK(to.address[0] == 127);
    FUZZ_CHECK(ValidateMessage(text).has_value());
  });
  FUZZ_CHECK(receiver.Open(nullptr));
  const Endpoint panel{{127, 0, 0, 1}, kDefaultLinkPort};
  std::size_t taken = 0;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0: {
        const std::string text = in.ConsumeRandomLengthString(2200);
        receiver.Take(Datagram{text, text.size(), panel});
        ++taken;
        break;
      }
      case 1: {
        const std::string text = fuzz::Framed(in.ConsumeRandomLengthString(400));
        receiver.Take(Datagram{text, text.size(), panel});
        ++taken;
        break;
      }
      default:
        receiver.Execute(in.ConsumeRandomLengthString(40), nullptr);
    }
    fuzz::CheckState(receiver.State());
  }
  FUZZ_CHECK(receiver.ReceivedCount() == taken);
  return 0;
}
