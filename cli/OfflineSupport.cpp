/*
 * Gives the commands one way to report errors, read numbers and open preset files. UsageError and
 * Failure return the exit code that goes with their message, so a command can report and leave in
 * one statement. The parsers return nullopt for malformed text and leave the permitted range to
 * the caller.
 */
#include "cli/OfflineSupport.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>

#include "eq/PresetFile.h"

namespace km730s::cli::offline {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "km730s-ctl: %s (see --help)\n", message.c_str());
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "km730s-ctl: %s\n", message.c_str());
  return kExitFailure;
}

void Warn(const std::string& message) { std::fprintf(stderr, "km730s-ctl: warning: %s\n", message.c_str()); }

std::optional<long> ParseWhole(std::string_view text) {
  // from_chars accepts a minus but not a plus, so the plus is removed first and "+3" reads as 3.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // A lone "+" is empty by now, ec catches overflow, and ptr short of the end catches trailing
  // text as in "12x".
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<long> ParseTenths(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    const auto whole = ParseWhole(text);
    // Checked before the multiplication, because signed overflow would be undefined.
    if (!whole || *whole > LONG_MAX / 10 || *whole < LONG_MIN / 10) return std::nullopt;
    return *whole * 10;
  }
  const std::string_view intPart = text.substr(0, dot), fraction = text.substr(dot + 1);
  // Needs digits before the point and exactly one after it: "0.7" gives 0 * 10 + 7 = 7, while
  // ".7", "7." and "0.75" are refused.
  if (intPart.empty() || fraction.size() != 1 || fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
  if (intPart.front() == '-' || intPart.front() == '+') return std::nullopt;  // Q is positive
  const auto whole = ParseWhole(intPart);
  // The 9 leaves room for the largest digit added below.
  if (!whole || *whole > LONG_MAX / 10 - 9) return std::nullopt;
  return *whole * 10 + (fraction[0] - '0');
}

EqModel FactoryModel() {
  EqModel model;
  model.InitFactoryPresets();
  return model;
}

int OpenForShow(EqModel& model, const std::string& path) {
  std::string error;
  const auto opened = OpenFile(model, path, &error);
  if (!opened) return Failure(error);
  if (opened->Short()) {
    Warn(path + " has " + std::to_string(opened->bytesRead) + " of " + std::to_string(kPresetFileSize) +
         " bytes; the rest is the factory state");
  } else if (opened->longer) {
    Warn(path + " is longer than " + std::to_string(kPresetFileSize) + " bytes; the rest is ignored");
  }
  return kExitOk;
}

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink does not terminate the text, so n is the only record of its length.
  if (n <= 0) return {};
  const std::string full(path, static_cast<std::size_t>(n));
  const std::size_t slash = full.rfind('/');
  // An executable directly under the root keeps "/" as its folder instead of an empty string.
  return slash == std::string::npos ? std::string() : full.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace km730s::cli::offline
