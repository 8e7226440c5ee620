#include "sim/SimLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace km730s::sim {
namespace {

constexpr uint64_t kWakeTag = std::numeric_limits<uint64_t>::max();
// Reports due this close together go out in one wake-up, a little early for
// some, so that many receivers do not each wake the thread on their own.
constexpr auto kReportSlack = std::chrono::milliseconds(2);
// A receiver flooded with datagrams yields to the others after this many.
constexpr std::size_t kDatagramsPerTurn = 64;
constexpr int kEventsPerWait = 64;

}  // namespace

SimLoop::SimLoop(std::vector<SimReceiver*> receivers)
    : receivers_(std::move(receivers)), watched_(receivers_.size(), 0) {}

SimLoop::~SimLoop() { Stop(); }

bool SimLoop::Start(std::string* error) {
  poller_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeTag;
  if (poller_ < 0 || wake_ < 0 || ::epoll_ctl(poller_, EPOLL_CTL_ADD, wake_, &event) != 0) {
    if (error) *error = std::string("cannot wait on sockets: ") + std::strerror(errno);
    Stop();
    return false;
  }
  for (std::size_t i = 0; i < receivers_.size(); ++i) Watch(i);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void SimLoop::Stop() {
  stop_ = true;
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&poller_, &wake_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SimLoop::Watch(std::size_t index) {
  SimReceiver& receiver = *receivers_[index];
  watched_[index] = receiver.SocketGeneration();
  const int handle = receiver.SocketHandle();
  if (handle < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = index;
  // A closed socket has left the set by itself, so the new one is simply added.
  ::epoll_ctl(poller_, EPOLL_CTL_ADD, handle, &event);
}

void SimLoop::Run() {
  epoll_event events[kEventsPerWait];
  while (!stop_) {
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    for (SimReceiver* receiver : receivers_) {
      const auto due = receiver->SendReportIfDue(now + kReportSlack);
      if (due && (!next || *due < *next)) next = due;
    }
    // Rounded up to whole milliseconds: rounding down would wake just before
    // the report and then poll without waiting until it is due.
    int timeoutMs = -1;
    if (next) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
    }
    const int ready = ::epoll_wait(poller_, events, kEventsPerWait, timeoutMs);
    ++wakeups_;
    for (int i = 0; i < ready && !stop_; ++i) {
      const uint64_t tag = events[i].data.u64;
      if (tag == kWakeTag) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        continue;
      }
      SimReceiver& receiver = *receivers_[tag];
      receiver.ReceivePending(kDatagramsPerTurn);
      if (receiver.SocketGeneration() != watched_[tag]) Watch(tag);
    }
  }
}

}  // namespace km730s::sim
