#pragma once
// One outgoing command as the link's sender thread takes it.
#include <chrono>
#include <string>
#include <vector>

namespace km730s {

// Pauses the receiver needs between the commands of a sequence.
constexpr std::chrono::milliseconds kSequencePause{20};
constexpr std::chrono::milliseconds kReadBackPause{50};

struct LinkCommand {
  std::string text;       // the whole message
  bool needsAck = false;  // band commands wait for their "E"
  std::chrono::milliseconds pauseAfter{0};
  bool operator==(const LinkCommand&) const = default;
};

using CommandList = std::vector<LinkCommand>;

}  // namespace km730s
