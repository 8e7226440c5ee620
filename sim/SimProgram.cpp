#include "sim/SimProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim/SimReceiver.h"
#include "sim/SimulatorGroup.h"

namespace km730s {
namespace {

// Nobody reads the program's record of received datagrams, so it stays small.
constexpr std::size_t kProgramLogBytes = 64 * 1024;
constexpr std::size_t kLongestLine = 4096;
// Each receiver's socket holds three descriptors (the socket and its wake pipe).
constexpr rlim_t kDescriptorsPerReceiver = 3;

void RaiseDescriptorLimit(std::size_t receivers) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = kDescriptorsPerReceiver * receivers + 64;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Front-panel lines from a descriptor read directly (no stdio), so nothing
// blocks on a lock held by a pending read when the program ends.
class InputLines {
 public:
  explicit InputLines(int fd) : fd_(fd) {}
  int Fd() const { return fd_; }
  // Reads what is there and hands over each whole line; false at the end of input.
  template <typename Take>
  bool Read(Take&& take) {
    char chunk[1024];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending_.find('\n')) != std::string::npos) {
      take(pending_.substr(0, newline));
      pending_.erase(0, newline + 1);
    }
    if (pending_.size() > kLongestLine) pending_.clear();  // not a line anyone typed
    return true;
  }

 private:
  int fd_;
  std::string pending_;
};

}  // namespace

int RunSimulators(std::vector<SimulatorOptions> receivers) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signals < 0) {
    std::perror("km730s-sim: signalfd");
    return 1;
  }
  RaiseDescriptorLimit(receivers.size());
  for (SimulatorOptions& o : receivers) o.receivedLogBytes = kProgramLogBytes;

  SimulatorGroup group(std::move(receivers));
  std::string error;
  if (!group.Start(&error)) {
    std::fprintf(stderr, "km730s-sim: %s\n", error.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < group.Size(); ++i) {
    const SimulatorState s = group.Receiver(i).State();
    if (group.Size() == 1) {
      std::printf("km730s-sim listening on %s\n", s.endpoint.ToString().c_str());
    } else {
      const std::string name = s.name.substr(0, s.name.find_last_not_of(' ') + 1);
      std::printf("km730s-sim listening on %s (%s)\n", s.endpoint.ToString().c_str(), name.c_str());
    }
  }
  std::fflush(stdout);

  InputLines input(STDIN_FILENO);
  bool inputOpen = true;
  const auto take = [&group](const std::string& line) {
    std::string why;
    if (!group.Execute(line, &why)) std::fprintf(stderr, "km730s-sim: %s\n", why.c_str());
  };
  // End of input (started in the background) leaves it serving until a signal.
  while (!group.QuitRequested()) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {inputOpen ? input.Fd() : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      inputOpen = (fds[1].revents & POLLNVAL) == 0 && input.Read(take);
    }
  }
  group.Stop();
  ::close(signals);
  std::fflush(stdout);
  return 0;
}

}  // namespace km730s
