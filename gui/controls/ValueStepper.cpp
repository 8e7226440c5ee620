/*
 * Turns pointer positions, presses, repeat ticks and typed numbers into whole-number values, and
 * those values back into text. HitTest picks the zone, RepeatTick turns it into a step, and the
 * bool results tell the caller whether to post. Frequency falls along a logarithmic grid but rises
 * by a growing count of hertz. SetValue stores without clamping, so the caller sets kind, range
 * and a value inside that range before stepping.
 */
#include "controls/ValueStepper.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace km730s {

void ValueZones::Layout(int width, int height) {
  width_ = width;
  height_ = height;
  // At width 64, x is 11.64: the left zone ends at 11 and the right one starts at 52 (52.36 cut),
  // so the right arrow is one column wider.
  const double x = width * 0.18181818181818182;
  leftEnd_ = static_cast<int>(x);
  rightStart_ = static_cast<int>(width - x);
}

ValueZone ValueZones::HitTest(int x, int y) const {
  if (y < 0 || y >= height_) return kZoneNone;
  if (x >= leftEnd_ && x < rightStart_) return kZoneMiddle;
  if (x >= 0 && x < leftEnd_) return kZoneLeft;
  if (x >= rightStart_ && x < width_) return kZoneRight;
  return kZoneNone;
}

namespace {

// "%0.1f", independent of the C locale.
std::string OneDecimal(double number) {
  char text[48];
  const auto result = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

}  // namespace

std::string ValueStepper::Format(int kind, int value) {
  switch (kind) {
    case kKindFrequency:
      return std::to_string(value) + "Hz";
    case kKindQ:
      return "Q:" + OneDecimal(value * 0.1);
    case kKindGain:
      return "G:" + OneDecimal(static_cast<double>(value - 15));
    default:
      return "NULL";
  }
}

bool ValueStepper::ArrowPress(int direction) {
  if (kind_ == kKindNone) return false;
  const int limit = direction < 0 ? minimum_ : maximum_;
  if (value_ == limit) return false;
  value_ += direction < 0 ? -1 : 1;
  return true;
}

bool ValueStepper::RepeatTick(ValueZone zone) {
  if (kind_ == kKindNone) return false;
  if (zone == kZoneLeft) return StepDown();
  if (zone == kZoneRight) return StepUp();
  return false;  // off the arrows the repeat pauses
}

// Cuts the value to whole tens, finds the grid step at or below that, then goes one step lower.
// For 1000, q is 100, n is 145 and the result is 956.
int ValueStepper::FrequencyGridBelow(int value) {
  const int q = value / 10;
  // Below 10 Hz there is no grid point left; the caller raises to the minimum.
  if (q < 1) return 0;
  const int n = static_cast<int>(std::log10(static_cast<double>(q)) / std::log10(kFrequencyGridRatio));
  return static_cast<int>(10.0 * std::pow(kFrequencyGridRatio, n - 1));
}

bool ValueStepper::StepDown() {
  if (value_ == minimum_) return false;
  if (kind_ == kKindFrequency) {
    value_ = std::max(FrequencyGridBelow(value_), minimum_);
  } else {
    value_ -= 1;
  }
  return true;
}

bool ValueStepper::StepUp() {
  if (kind_ == kKindFrequency) {
    // Each tick of a held press adds one hertz more than the last.
    ++acceleration_;
    // The count has grown even at the maximum; below it, held ticks from 1000 give 1001, 1003,
    // 1006 until Release.
    if (value_ == maximum_) return false;
    value_ = std::min(value_ + acceleration_, maximum_);
    return true;
  }
  if (value_ == maximum_) return false;
  value_ += 1;
  return true;
}

bool ValueStepper::StepByOne(int step) {
  if (kind_ == kKindNone) return false;
  value_ = std::max(std::min(value_ + step, maximum_), minimum_);
  return true;
}

std::optional<double> ValueStepper::DialogSeed() const {
  switch (kind_) {
    case kKindFrequency:
      return static_cast<double>(value_);
    case kKindQ:
      return value_ * 0.1;
    case kKindGain:
      return static_cast<double>(value_ - 15);
    default:
      return std::nullopt;
  }
}

namespace {

// Truncation toward zero, saturated so a huge typed number stays defined.
int TruncateToInt(double number) {
  // NaN passes through clamp unchanged and has no int value, so it is caught first.
  if (!(number == number)) return 0;
  number = std::clamp(number, -2147483648.0, 2147483647.0);
  return static_cast<int>(number);
}

}  // namespace

int ValueStepper::FromDialog(double number) const {
  int result = 0;
  switch (kind_) {
    case kKindFrequency:
      result = TruncateToInt(number);
      break;
    case kKindQ:
      result = TruncateToInt(std::round(number * 10.0));
      break;
    case kKindGain:
      // Adding 15 before the cut makes fractions go down: -2.5 gives 12, which is -3 dB. Q rounds
      // to the nearest tenth instead.
      result = TruncateToInt(number + 15.0);
      break;
    default:
      return value_;
  }
  return std::max(std::min(result, maximum_), minimum_);
}

std::string FormatDialogNumber(double number) {
  char text[48];
  // Fifteen digits hide binary noise: 3 * 0.1 shows as 0.3.
  const auto result = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 15);
  return std::string(text, result.ptr);
}

std::optional<double> ParseDialogNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // from_chars takes no leading plus, so one is skipped here; "+-5" keeps its plus and fails.
  if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
  double number = 0.0;
  const auto result = std::from_chars(begin, end, number, std::chars_format::general);
  // Leftover text, as in "5 dB", is refused, and so are inf and nan, which from_chars accepts.
  if (begin == end || result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace km730s
