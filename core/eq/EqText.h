#pragma once
// One channel's seven bands as text: the filter lines that room-measurement
// and system-wide equalizer tools read and write ("Filter 1: ON PK Fc 1000 Hz
// Gain 6.0 dB Q 2.00"), and our own JSON ({"channel": "A", "bands": [BAND x 7]}).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eq/BandParams.h"

namespace km730s {

using SevenBands = std::array<BandParams, kEditableBands>;

enum class EqFormat { kFilters, kJson };

// A value the receiver cannot hold exactly, as it was taken.
struct EqImportNote {
  int line = 0;      // 1-based line of the filter text; the band number (1..7) for JSON
  std::string text;  // "frequency 63.5 Hz taken as 64 Hz"
};

struct EqImport {
  bool ok = false;
  SevenBands bands{};
  std::optional<int> channel;  // JSON only: 0 A, 1 B, as the file says
  std::vector<EqImportNote> notes;
  bool json = false;  // read as JSON: notes and errors name bands, not lines
  int errorLine = 0;  // with ok false: the line (or band) at fault, 0 for the whole file
  std::string error;  // with ok false: why
};

// Reads filter text or JSON (told apart by the first non-blank character).
// Bands without a filter keep their frequency, type and Q from `present` at 0 dB.
EqImport ParseEqText(std::string_view text, const SevenBands& present);

// The bands as filter lines (Q with two decimals, gain with one) or as JSON.
std::string WriteEqText(const SevenBands& bands, int channel, EqFormat format);

// "line 3: ..." / "band 3: ..." for a note or an import error, as shown to users.
std::string DescribeNote(const EqImport& import, const EqImportNote& note);
std::string DescribeError(const EqImport& import);

// "A" / "B" for 0 / 1.
const char* ChannelName(int channel);

}  // namespace km730s
