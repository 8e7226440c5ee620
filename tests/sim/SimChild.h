#pragma once
// km730s-sim run as a child process by the tests.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace km730s::testing {

// km730s-sim as a child process: `input` becomes its standard input (`keep`,
// the end the test holds, is closed in the child), its output is read by line.
class SimChild {
 public:
  SimChild(const std::vector<std::string>& options, int input, int keep) {
    int fromChild[2];
    if (::pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, keep);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<std::string> args{KM730S_SIM_PATH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, KM730S_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    ::close(fromChild[1]);
    out_ = ::fdopen(fromChild[0], "r");
  }
  ~SimChild() {
    if (pid_ > 0 && !Exited(std::chrono::milliseconds(0))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  pid_t Pid() const { return pid_; }
  // One line of its output with the newline; empty at the end.
  std::string ReadLine() {
    char line[256] = {};
    return out_ && std::fgets(line, sizeof line, out_) ? line : "";
  }
  // Whether it ended within the timeout; its wait status then in `status`.
  bool Exited(std::chrono::milliseconds timeout, int* status = nullptr) {
    if (ended_) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int s = 0;
    for (;;) {
      if (::waitpid(pid_, &s, WNOHANG) == pid_) break;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended_ = true;
    status_ = s;
    if (status) *status = status_;
    return true;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace km730s::testing
