#pragma once
// Progress of long work on stderr: a bar redrawn in place when stderr is a
// terminal; otherwise (a log, a pipe) a plain line every ten percent, so logs
// stay readable.
#include <chrono>
#include <cstdint>
#include <string>

namespace km730s::cli {

class Progress {
 public:
  // unit: "blocks", "hosts"; timeLeft: show the estimated time left.
  Progress(std::string unit, bool timeLeft);
  // Restarts the clock of the estimate (the first block, after the start's wait).
  void Restart();
  void Show(uint32_t done, uint32_t total);
  // Ends the bar's line on a terminal; nothing otherwise.
  void Finish();

  static bool ToTerminal();

 private:
  std::string Text(uint32_t done, uint32_t total) const;

  std::string unit_;
  bool timeLeft_;
  bool terminal_;
  bool drawn_ = false;
  int lastTenth_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace km730s::cli
