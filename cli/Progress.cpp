/*
 * Turns a done/total pair into one line of text and decides when to print it. Show either redraws
 * the line in place or, away from a terminal, prints it only when a new tenth is reached. Finish
 * has to follow the last redraw, or the next output lands on the bar's line.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace km730s::cli {

Progress::Progress(std::string unit, bool timeLeft)
    : unit_(std::move(unit)), timeLeft_(timeLeft), terminal_(ToTerminal()) {}

bool Progress::ToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::Restart() { start_ = std::chrono::steady_clock::now(); }

// "[#######.............]  12/293 blocks   4%  1:10 left"
std::string Progress::Text(uint32_t done, uint32_t total) const {
  constexpr int kWidth = 30;
  // A total of zero counts as complete, which also avoids dividing by zero.
  const double fraction = total ? static_cast<double>(done) / total : 1.0;
  // Rounded down: 12 of 293 gives 1.2, so one '#', and the resize fills the rest with dots.
  std::string bar(static_cast<std::size_t>(fraction * kWidth), '#');
  bar.resize(kWidth, '.');
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %4u/%u %s %3d%%", bar.c_str(), done, total, unit_.c_str(),
                static_cast<int>(fraction * 100));
  std::string line = text;
  if (timeLeft_) {
    std::string left = "--:--";
    if (done > 0) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      // Average time per unit times the units left, rounded: 12 of 293 in 10 s leaves 234 s, shown
      // as "3:54". The subtraction is unsigned, so done must not exceed total.
      const long seconds = static_cast<long>(elapsed / done * (total - done) + 0.5);
      std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
      left = text;
    }
    line += "  " + left + " left";
  }
  return line;
}

void Progress::Show(uint32_t done, uint32_t total) {
  if (terminal_) {
    std::fprintf(stderr, "\r%s ", Text(done, total).c_str());
    std::fflush(stderr);
    drawn_ = true;
    return;
  }
  // The 64-bit factor keeps ten times a large count from overflowing. lastTenth_ starts at -1, so
  // the first call prints even at 0.
  const int tenth = total ? static_cast<int>(10ull * done / total) : 10;
  if (tenth == lastTenth_) return;
  lastTenth_ = tenth;
  std::fprintf(stderr, "%s\n", Text(done, total).c_str());
}

void Progress::Finish() {
  if (drawn_) std::fprintf(stderr, "\n");
  drawn_ = false;
}

}  // namespace km730s::cli
