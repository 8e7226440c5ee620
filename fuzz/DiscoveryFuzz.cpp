// The search's side of discovery: replies from any number of senders, split
// and joined across datagrams, into the bounded device table; and a reply the
// simulator builds, cut anywhere and with stray text in front, lists its
// receiver with the name, model and port it carries.
#include <fuzzer/FuzzedDataProvider.h>

#include <set>

#include "fuzz/FuzzCheck.h"
#include "link/DiscoveryFrames.h"
#include "sim/SimReplies.h"

namespace km730s::fuzz {
namespace {

void CheckAnyDatagrams(FuzzedDataProvider& in) {
  DeviceTable table;
  std::string accumulated;  // one rest for every sender, as the search keeps it
  while (in.remaining_bytes() > 0) {
    const std::string sender = "127.0.0." + std::to_string(in.ConsumeIntegralInRange(1, 4));
    const std::string datagram = in.ConsumeRandomLengthString(300);
    ExtractFrames(datagram, accumulated, sender, [&table](std::string_view frame, const std::string& from) {
      FUZZ_CHECK(ValidateMessage(frame).has_value());
      if (frame.size() > 1 && frame[1] == 'L') {
        if (const auto entry = AddDevice(frame, from, table)) FUZZ_CHECK(entry->address == from);
      }
    });
    FUZZ_CHECK(accumulated.size() <= kMaxAccumulatedText);
  }
  FUZZ_CHECK(table.Count() <= DeviceTable::kMaxDevices);
  std::set<std::string> addresses;
  for (const DeviceEntry& row : table.Rows()) {
    FUZZ_CHECK(addresses.insert(row.address).second);
    FUZZ_CHECK(row.name.size() <= 7 && row.model.size() <= 7 && row.port.size() <= 5);
  }
}

std::string Printable(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(9);
  for (char& c : text) {
    c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
    if (c == '%' || c == '#') c = '_';  // frame marks inside a name would cut the frame
  }
  return text;
}

void CheckBuiltReply(FuzzedDataProvider& in) {
  Endpoint at;
  at.address = {127, 0, 0, in.ConsumeIntegral<uint8_t>()};
  at.port = in.ConsumeIntegral<uint16_t>();
  const std::string name = Printable(in), model = Printable(in);
  const std::string reply = sim::AddressReply(at, name, model);
  const bool joined = in.ConsumeBool();
  std::string junk = in.ConsumeRandomLengthString(24);
  const std::string stream = junk + reply + (joined ? reply : "");
  // A datagram of two characters or fewer is dropped on purpose.
  std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, stream.size());
  if (cut < 3) cut = 0;
  DeviceTable table;
  std::string accumulated;
  int frames = 0;
  std::optional<DeviceEntry> listed;
  const FrameHandler take = [&](std::string_view frame, const std::string& from) {
    ++frames;
    if (frame != reply) return;
    if (auto entry = AddDevice(frame, from, table)) listed = entry;
  };
  ExtractFrames(std::string_view(stream).substr(0, cut), accumulated, "127.0.0.9", take);
  ExtractFrames(std::string_view(stream).substr(cut), accumulated, "127.0.0.9", take);
  FUZZ_CHECK(listed && table.Count() == 1);
  FUZZ_CHECK(listed->address == "127.0.0.9" && listed->name == sim::SevenChars(name) &&
             listed->model == sim::SevenChars(model) && listed->port == Dec05(at.port));
  // Stray text may happen to hold a frame of its own; the replies come after it.
  FUZZ_CHECK(frames >= (joined ? 2 : 1));
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s::fuzz;
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    CheckBuiltReply(in);
  } else {
    CheckAnyDatagrams(in);
  }
  return 0;
}
