#pragma once
// The arithmetic of the value button, kept free of any widget so it can be
// tested without a display: zones, text formats, stepping and the value
// dialog's conversions.
#include <optional>
#include <string>

namespace km730s {

// Display and stepping kinds of a value button.
enum ValueKind : int {
  kKindNone = 0,
  kKindFrequency = 4,  // hertz, "%dHz", logarithmic down / accelerating up
  kKindQ = 7,          // tenths of Q, "Q:%0.1f"
  kKindGain = 10,      // dB + 15, "G:%0.1f"
};

// Pointer zones of the bar: the two ends act as arrows.
enum ValueZone : int { kZoneNone = 0, kZoneLeft = 1, kZoneMiddle = 2, kZoneRight = 3 };

// The three hit zones for a client area of the given size (2/11 of the width
// at each end). Columns 0-10 / 11-51 / 52-63 for a 64 pixel bar.
class ValueZones {
 public:
  void Layout(int width, int height);
  ValueZone HitTest(int x, int y) const;
  int leftEnd() const { return leftEnd_; }        // first column of the middle zone
  int rightStart() const { return rightStart_; }  // first column of the right zone

 private:
  int width_ = 0;
  int height_ = 0;
  int leftEnd_ = 0;
  int rightStart_ = 0;
};

class ValueStepper {
 public:
  // One step of the 240-step logarithmic frequency grid: 2000^(1/240).
  static constexpr double kFrequencyGridRatio = 1.0321772713943789;

  void SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void SetKind(int kind) { kind_ = kind; }
  void SetValue(int value) { value_ = value; }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int kind() const { return kind_; }
  int value() const { return value_; }

  // The text shown for the current value ("1000Hz", "Q:0.2", "G:-15.0", "NULL").
  std::string Text() const { return Format(kind_, value_); }
  static std::string Format(int kind, int value);

  // A press on an arrow (direction -1 left, +1 right): one unit unless at the
  // limit. True when the value changed (and so must be posted).
  bool ArrowPress(int direction);
  // One auto-repeat tick in the given zone. True when the value changed.
  bool RepeatTick(ValueZone zone);
  // Wheel and keys: clamp value + step into the range. True unless the kind is
  // unset: these paths post even when the value stayed at a limit.
  bool StepByOne(int step);
  // The press ended: the up acceleration starts again at one.
  void Release() { acceleration_ = 0; }

  // The number the value dialog starts with; none for kinds without a dialog.
  std::optional<double> DialogSeed() const;
  // The value for the number typed in the dialog, clamped into the range.
  int FromDialog(double number) const;

 private:
  bool StepDown();
  bool StepUp();
  static int FrequencyGridBelow(int value);

  int minimum_ = 0;
  int maximum_ = 0;
  int value_ = 0;
  int kind_ = kKindNone;
  int acceleration_ = 0;
};

// The text the value dialog shows for a number: shortest form, up to 15
// significant digits ("1000", "2.3", "-3").
std::string FormatDialogNumber(double number);
// Parses the dialog's text as a decimal number; none when it is not one.
std::optional<double> ParseDialogNumber(const std::string& text);

}  // namespace km730s
