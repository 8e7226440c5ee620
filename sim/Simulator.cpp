/*
 * Presents a single receiver by running a SimulatorGroup of one. Start and Stop go through the
 * group, which opens the socket and runs the loop, and running_ makes repeated calls harmless.
 * Actions and queries go straight to the receiver, which exists from construction on, so they do
 * not depend on Start. A quit line only sets a flag that the owner has to look at.
 */
#include "sim/Simulator.h"

#include "sim/SimReceiver.h"
#include "sim/SimulatorGroup.h"

namespace km730s {
namespace {

// Moves the options in with push_back; a braced initializer list would copy them.
std::vector<SimulatorOptions> One(SimulatorOptions options) {
  std::vector<SimulatorOptions> one;
  one.push_back(std::move(options));
  return one;
}

}  // namespace

struct Simulator::Impl {
  explicit Impl(SimulatorOptions options) : group(One(std::move(options))) {}
  SimulatorGroup group;
  // Index 0 is valid because the group is built from exactly one set of options.
  sim::SimReceiver& receiver() const { return group.Receiver(0); }
};

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string* error) {
  if (running_) return true;
  if (!impl_->group.Start(error)) return false;
  running_ = true;
  return true;
}

void Simulator::Stop() {
  if (!running_) return;
  impl_->group.Stop();
  running_ = false;
}

bool Simulator::Execute(std::string_view line, std::string* error) {
  // A blank line succeeds and does nothing. Returning here also means the search below finds a
  // character, since substr throws when given npos.
  if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
  if (line.substr(line.find_first_not_of(" \t")).starts_with("quit")) {
    quit_ = true;
    return true;
  }
  return impl_->receiver().Execute(line, error);
}

SimulatorState Simulator::State() const { return impl_->receiver().State(); }

Endpoint Simulator::CurrentEndpoint() const { return impl_->receiver().CurrentEndpoint(); }

std::vector<ReceivedMessage> Simulator::Received() const { return impl_->receiver().Received(); }

std::size_t Simulator::ReceivedCount() const { return impl_->receiver().ReceivedCount(); }

std::optional<ReceivedMessage> Simulator::WaitForMessage(const std::function<bool(const ReceivedMessage&)>& predicate,
                                                         std::chrono::milliseconds timeout, std::size_t from) const {
  return impl_->receiver().WaitForMessage(predicate, timeout, from);
}

bool Simulator::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->receiver().WaitForReceived(count, timeout);
}

std::optional<ReceivedMessage> Simulator::WaitForPrefix(std::string_view prefix, std::chrono::milliseconds timeout,
                                                        std::size_t from) const {
  // The lambda refers to this local copy, which is enough because the wait ends before the
  // function returns. Searching backwards from position 0 compares the start of the text only, and
  // an empty prefix matches every message.
  const std::string p(prefix);
  return WaitForMessage([&p](const ReceivedMessage& m) { return m.text.rfind(p, 0) == 0; }, timeout, from);
}

std::optional<std::vector<uint8_t>> Simulator::LastImage() const { return impl_->receiver().LastImage(); }

int Simulator::CompletedTransfers() const { return impl_->receiver().CompletedTransfers(); }

std::size_t Simulator::LoopWakeups() const { return impl_->group.LoopWakeups(); }

}  // namespace km730s
