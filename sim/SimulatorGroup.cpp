/*
 * Plans, owns and commands a set of receivers that share one loop. PlanReceivers derives the
 * options for each receiver, and the constructor builds the receivers and hands the loop plain
 * pointers to them. Start opens all sockets before the loop runs, and Stop ends the loop before
 * closing them, so the loop does not work on a receiver that is being closed. Execute splits an
 * optional receiver choice from the action, and Select turns that choice into indexes.
 */
#include "sim/SimulatorGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/Frame.h"
#include "sim/SimLoop.h"
#include "sim/SimReceiver.h"

namespace km730s {
namespace {

// A line that starts with one of these words goes to all receivers, so a receiver that has such a
// name can be reached only by number or address.
constexpr std::string_view kVerbs[] = {"preset", "fbk", "gain", "level", "quit"};

// Both results are views into `line`, which must outlive them. "preset A 4" gives "preset" and
// leaves " A 4", with its leading space.
std::string_view FirstWord(std::string_view line, std::string_view* rest) {
  const auto begin = line.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) {
    *rest = {};
    return {};
  }
  line.remove_prefix(begin);
  const auto end = std::min(line.find_first_of(" \t\r\n"), line.size());
  *rest = line.substr(end);
  return line.substr(0, end);
}

// Names may be padded to seven characters, so "OTHER" has to match "OTHER" followed by two spaces.
std::string_view TrimPadding(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace

std::optional<std::vector<SimulatorOptions>> PlanReceivers(const SimulatorOptions& base, int count, bool keepName,
                                                           std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (count < 1 || count > SimulatorGroup::kMaxCount) {
    return fail("--count takes 1 to " + std::to_string(SimulatorGroup::kMaxCount));
  }
  Ipv4 first{};
  if (!ParseIpv4(base.address, first) || first[0] != 127) {
    return fail("--address must be a loopback IPv4 address (127.x.y.z)");
  }
  const uint32_t start = uint32_t{first[0]} << 24 | uint32_t{first[1]} << 16 | uint32_t{first[2]} << 8 | first[3];
  if (((start + static_cast<uint32_t>(count) - 1) >> 24) != 127) {
    return fail("--count " + std::to_string(count) + " from " + base.address + " would leave 127.0.0.0/8");
  }
  std::vector<SimulatorOptions> plan;
  plan.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint32_t a = start + static_cast<uint32_t>(i);
    SimulatorOptions o = base;
    o.address = Endpoint{{static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                          static_cast<uint8_t>(a)},
                         0}
                    .AddressText();
    // Separate seeds give each receiver its own loss draw while the whole run stays repeatable.
    o.seed = base.seed + static_cast<uint32_t>(i);
    if (count > 1 && !keepName) {
      char name[16];
      std::snprintf(name, sizeof name, "RX%04d", i + 1);
      o.name = name;
    }
    plan.push_back(std::move(o));
  }
  return plan;
}

// The loop's pointers stay valid while the vector grows, because each receiver has its own
// allocation. As loop_ is declared after receivers_, it is also destroyed before them.
SimulatorGroup::SimulatorGroup(std::vector<SimulatorOptions> receivers) {
  std::vector<sim::SimReceiver*> served;
  for (SimulatorOptions& o : receivers) {
    receivers_.push_back(std::make_unique<sim::SimReceiver>(std::move(o)));
    served.push_back(receivers_.back().get());
  }
  loop_ = std::make_unique<sim::SimLoop>(std::move(served));
}

SimulatorGroup::~SimulatorGroup() { Stop(); }

bool SimulatorGroup::Start(std::string* error) {
  if (running_) return true;
  for (std::size_t i = 0; i < receivers_.size(); ++i) {
    std::string why;
    if (!receivers_[i]->Open(&why)) {
      // Closes the receivers opened so far, so a failed Start leaves no address bound and can be
      // tried again.
      for (std::size_t j = 0; j < i; ++j) receivers_[j]->Close();
      if (error) *error = receivers_.size() > 1 ? "receiver " + std::to_string(i + 1) + ": " + why : why;
      return false;
    }
  }
  if (!loop_->Start(error)) {
    for (auto& r : receivers_) r->Close();
    return false;
  }
  running_ = true;
  return true;
}

void SimulatorGroup::Stop() {
  if (!running_) return;
  loop_->Stop();
  for (auto& r : receivers_) r->Close();
  running_ = false;
}

// Gives indexes from 0, or nothing if no receiver fits. Receivers may share a name, and then all
// of them are chosen.
std::optional<std::vector<std::size_t>> SimulatorGroup::Select(std::string_view who) const {
  std::vector<std::size_t> chosen;
  if (who == "all") {
    for (std::size_t i = 0; i < receivers_.size(); ++i) chosen.push_back(i);
    return chosen;
  }
  // Up to five digits are a number, never a name, and the length limit keeps atoi in range. "3"
  // gives index 2; "0" or a number above the size gives nothing.
  if (who.find_first_not_of("0123456789") == std::string_view::npos && who.size() <= 5) {
    const auto n = static_cast<std::size_t>(std::atoi(std::string(who).c_str()));
    if (n < 1 || n > receivers_.size()) return std::nullopt;
    return std::vector<std::size_t>{n - 1};
  }
  for (std::size_t i = 0; i < receivers_.size(); ++i) {
    // Uses the current state, so a receiver that has moved is found under its new address.
    const SimulatorState s = receivers_[i]->State();
    if (TrimPadding(s.name) == who || s.endpoint.AddressText() == who) chosen.push_back(i);
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

bool SimulatorGroup::Execute(std::string_view line, std::string* error) {
  std::string_view rest;
  const std::string_view first = FirstWord(line, &rest);
  if (first.empty()) return true;
  std::string_view action = line;
  std::optional<std::vector<std::size_t>> chosen;
  if (std::find(std::begin(kVerbs), std::end(kVerbs), first) != std::end(kVerbs)) {
    chosen = Select("all");
  } else {
    chosen = Select(first);
    action = rest;
    if (!chosen) {
      if (error)
        *error = "no receiver " + std::string(first) + " (a number 1.." + std::to_string(Size()) +
                 ", a name, an address or all)";
      return false;
    }
  }
  std::string_view verbRest;
  // Quit is handled before any receiver sees the action, so "2 quit" ends the whole program; an
  // unknown receiver has already been refused above.
  if (FirstWord(action, &verbRest) == "quit") {
    quit_ = true;
    return true;
  }
  // Stops at the first refusal; receivers earlier in the list have carried out the action by then.
  for (std::size_t i : *chosen) {
    if (!receivers_[i]->Execute(action, error)) return false;
  }
  return true;
}

std::size_t SimulatorGroup::LoopWakeups() const { return loop_->Wakeups(); }

}  // namespace km730s
