// Frame validation and building, the pattern search every reply scan uses, the
// address texts, and frame extraction from datagrams that split or join frames.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/DiscoveryFrames.h"
#include "link/Frame.h"

namespace km730s::fuzz {
namespace {

// The pattern search written out position by position ("?" matches anything).
int PlainFind(std::string_view text, std::string_view pattern, int start) {
  if (start < 0) return -1;
  for (std::size_t at = static_cast<std::size_t>(start); at + pattern.size() <= text.size(); ++at) {
    bool match = true;
    for (std::size_t i = 0; i < pattern.size() && match; ++i) match = pattern[i] == '?' || pattern[i] == text[at + i];
    if (match) return static_cast<int>(at);
  }
  return -1;
}

void CheckAnyText(std::string_view raw) {
  // A frame that validates is "%", its inner text and "#", and carries its own checksum.
  if (const auto inner = ValidateMessage(raw)) {
    FUZZ_CHECK(raw.size() == inner->size() + 2 && inner->size() >= 4);
    FUZZ_CHECK(Framed(std::string_view(*inner).substr(0, inner->size() - 4)) == raw);
  }
  std::array<uint8_t, 4> octets{};
  if (ParseIpv4(raw, octets)) {
    std::array<uint8_t, 4> again{};
    FUZZ_CHECK(ParseIpv4(NormalizeAddress(raw), again) && again == octets);
  }
  FUZZ_CHECK(HexToBytes(raw).size() == (raw.size() + 1) / 2);
}

void CheckBuiltMessage(FuzzedDataProvider& in) {
  const char letter = in.ConsumeIntegral<char>();
  MessageBuilder builder(letter);
  std::string expected{letter, ','};
  const int fields = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < fields; ++i) {
    const std::string field = in.ConsumeRandomLengthString(48);
    builder.Field(field);
    expected += field + ",";
  }
  const std::string built = builder.Finish();
  const auto inner = ValidateMessage(built);
  FUZZ_CHECK(inner && inner->substr(0, inner->size() - 4) == expected);
  // Cut into datagrams anywhere, with stray text in front, the frame comes out
  // whole, once, unless its own fields carry frame marks.
  // Frames shorter than nine characters are not taken by design.
  if (expected.find_first_of("%#") != std::string::npos || built.size() < 9) return;
  std::string junk = in.ConsumeRandomLengthString(16);
  std::erase(junk, '#');
  const std::string stream = junk + built;
  // A datagram of two characters or fewer is dropped on purpose; the
  // receivers this talks to never send one.
  std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, stream.size());
  if (cut < 3) cut = 0;
  std::string accumulated;
  std::vector<std::string> frames;
  const FrameHandler keep = [&frames](std::string_view frame, const std::string&) { frames.emplace_back(frame); };
  ExtractFrames(std::string_view(stream).substr(0, cut), accumulated, "127.0.0.2", keep);
  ExtractFrames(std::string_view(stream).substr(cut), accumulated, "127.0.0.2", keep);
  FUZZ_CHECK(!frames.empty() && frames.back() == built);
}

void CheckPatternSearch(FuzzedDataProvider& in) {
  const std::string pattern = in.ConsumeRandomLengthString(6);
  const int start = in.ConsumeIntegralInRange(-2, 300);
  const std::string text = in.ConsumeRandomLengthString(512);
  FUZZ_CHECK(FindPattern(text, pattern, start) == PlainFind(text, pattern, start));
}

// Whatever arrives, extraction hands on only frames that validate and keeps
// a bounded rest.
void CheckExtraction(FuzzedDataProvider& in) {
  std::string accumulated;
  const FrameHandler check = [](std::string_view frame, const std::string&) {
    FUZZ_CHECK(ValidateMessage(frame).has_value());
  };
  while (in.remaining_bytes() > 0) {
    ExtractFrames(in.ConsumeRandomLengthString(600), accumulated, "127.0.0.2", check);
    FUZZ_CHECK(accumulated.size() <= kMaxAccumulatedText);
  }
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s::fuzz;
  CheckAnyText(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  RunOneOf(in, CheckBuiltMessage, CheckPatternSearch, CheckExtraction);
  return 0;
}
