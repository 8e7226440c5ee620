/*
 * Builds the CLI11 validators for option values. Each one returns an empty string to accept a
 * value, or the text of the complaint to refuse it. Limits and wording are worked out once and
 * captured by value, so a validator outlives the call that made it. A validator that rewrites its
 * text has an effect only when attached with transform; check works on a copy.
 */
#include "cli/ArgChecks.h"

#include <strings.h>
#include <cstdlib>
#include <vector>

#include "cli/OfflineSupport.h"
#include "link/Frame.h"

namespace km730s::cli {
namespace {

std::string Got(const std::string& text) { return ", not \"" + text + "\""; }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

CLI::Validator WholeIn(long low, long high, const std::string& unit) {
  const std::string allowed =
      "a whole number from " + std::to_string(low) + " to " + std::to_string(high) + (unit.empty() ? "" : " " + unit);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const auto value = offline::ParseWhole(text);
        if (!value || *value < low || *value > high) return "takes " + allowed + Got(text);
        text = std::to_string(*value);
        return {};
      },
      std::to_string(low) + ".." + std::to_string(high));
}

CLI::Validator SecondsIn(double low, double high, bool lowIncluded) {
  // SecondsIn(0, 600) says "from 0 to 600 seconds"; with the low end excluded it says "more than 0
  // and at most 600 seconds".
  const std::string allowed =
      (lowIncluded ? "from " + Number(low) + " to " : "more than " + Number(low) + " and at most ") + Number(high) +
      " seconds (fractions allowed)";
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        const bool aboveLow = lowIncluded ? value >= low : value > low;
        // Empty text needs its own test, as strtod reads it as 0. "2s" fails on the leftover "s",
        // and "nan" fails because its comparisons are false.
        if (text.empty() || *end != '\0' || !aboveLow || !(value <= high)) return "takes " + allowed + Got(text);
        return {};
      },
      "");
}

// The limits are whole tenths, so comparing needs no rounding: 2 and 200 stand for 0.2 and 20. The
// text itself is left as typed.
CLI::Validator TenthsIn(long lowTenths, long highTenths) {
  const std::string allowed =
      Number(lowTenths / 10.0) + " to " + Number(highTenths / 10.0) + " with at most one decimal";
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const auto value = offline::ParseTenths(text);
        if (!value || *value < lowTenths || *value > highTenths) return "takes " + allowed + Got(text);
        return {};
      },
      Number(lowTenths / 10.0) + ".." + Number(highTenths / 10.0));
}

CLI::Validator OneOf(std::initializer_list<const char*> words) {
  const std::vector<std::string> list(words.begin(), words.end());
  std::string allowed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // "A", "B", "AB" become "A, B or AB"; two words get just the "or".
    allowed += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
  }
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        for (const std::string& word : list) {
          if (::strcasecmp(word.c_str(), text.c_str()) == 0) {
            text = word;
            return {};
          }
        }
        return "takes " + allowed + Got(text);
      },
      CLI::detail::join(list, "|"));
}

CLI::Validator Ipv4Text() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        Ipv4 address{};
        if (!ParseIpv4(text, address)) return "takes an IPv4 address such as 127.0.0.2" + Got(text);
        return {};
      },
      "");
}

}  // namespace km730s::cli
