// The firmware update's replies and streams: the end reply's check on any
// text; the simulator's receiving side on any datagrams; and any image, cut
// into blocks and pieces as the update sends it, reassembled whole by the
// receiving side with its checksum accepted.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/FirmwareStream.h"
#include "sim/SimFirmware.h"

namespace km730s::fuzz {
namespace {

constexpr std::size_t kLargestImage = 6 * kUpdateBlockBytes;

// The end reply's rule written out: from the first "%U", positions 6 and 7 read 8.
bool PlainEndAccepted(std::string_view text) {
  const std::size_t at = text.find("%U");
  if (at == std::string_view::npos || text.size() - at < 7) return false;
  return LeadingInt(text.substr(at + 6, 2)) == kUpdateCode;
}

void CheckEndReply(std::string_view text) { FUZZ_CHECK(UpdateEndAccepted(text) == PlainEndAccepted(text)); }

void Feed(sim::FirmwareReceiver& receiver, std::string_view piece) {
  if (!receiver.TakesPiece(piece)) return;
  const auto result = receiver.Feed(piece, -1);
  if (result.valid) FUZZ_CHECK(ValidateMessage(result.reply).has_value());
}

void CheckReceiverOnAnyDatagrams(FuzzedDataProvider& in) {
  sim::FirmwareReceiver receiver;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        const auto inner = ValidateMessage(Framed(in.ConsumeRandomLengthString(40)));
        if (const auto reply = receiver.Start(*inner)) FUZZ_CHECK(ValidateMessage(*reply).has_value());
        break;
      }
      case 1:
        Feed(receiver, in.ConsumeRandomLengthString(300));
        break;
      case 2:
        Feed(receiver, Framed(in.ConsumeRandomLengthString(2100)));
        break;
      default:
        FUZZ_CHECK(ValidateMessage(receiver.End()).has_value());
    }
  }
}

void CheckImageRoundTrip(FuzzedDataProvider& in) {
  const std::vector<uint8_t> image = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, kLargestImage));
  sim::FirmwareReceiver receiver;
  const std::string start = BuildUpdateStart(DataBlockCount(image.size()), static_cast<uint32_t>(image.size()),
                                             {127, 0, 0, 1}, kDefaultLinkPort);
  FUZZ_CHECK(receiver.Start(*ValidateMessage(start)).has_value());
  const std::vector<UpdateBlock> blocks = BuildTransferBlocks(image);
  for (uint32_t k = 0; k < blocks.size(); ++k) {
    const auto pieces = SplitIntoPieces(BuildUpdateBlock(k, blocks[k]));
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      // The receiver reads a piece up to its first NUL, as it arrives.
      const std::string text = pieces[p].substr(0, pieces[p].find('\0'));
      FUZZ_CHECK(receiver.TakesPiece(text));
      const auto result = receiver.Feed(text, -1);
      FUZZ_CHECK(result.complete == (p + 1 == pieces.size()));
      if (result.complete) FUZZ_CHECK(result.valid && result.block == static_cast<int>(k));
    }
  }
  FUZZ_CHECK(UpdateEndAccepted(receiver.End()));
  FUZZ_CHECK(receiver.Image() == image);
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s::fuzz;
  FuzzedDataProvider in(data, size);
  RunOneOf(
      in, [](FuzzedDataProvider& rest) { CheckEndReply(rest.ConsumeRemainingBytesAsString()); },
      CheckReceiverOnAnyDatagrams, CheckImageRoundTrip);
  return 0;
}
