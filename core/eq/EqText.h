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

// A value the receiver cannot hold exactly, as it was taken, or a line read
// but not applied.
enum class EqNoteKind { kFrequency, kGain, kQ, kStoredValue, kPreamp };

struct EqImportNote {
  int line = 0;  // 1-based line of the filter text; the band number (1..7) for JSON
  EqNoteKind kind = EqNoteKind::kFrequency;
  std::string given;  // as numbers print, the same in every language
  std::string taken;
  std::string field;  // kStoredValue: the JSON key
  bool operator==(const EqImportNote&) const = default;
};

enum class EqError {
  kNone,
  kNotJson,
  kNotObject,
  kBadChannel,
  kBadBandList,
  kBandNotObject,
  kBandField,
  kNoState,
  kBadState,
  kUnknownType,
  kUnsupportedType,
  kNotNumber,
  kNoValue,
  kBadBandwidth,
  kNoFc,
  kNoGain,
  kNoQ,
  kTooMany,
  kUnexpected,
};

struct EqImport {
  bool ok = false;
  SevenBands bands{};
  std::optional<int> channel;  // JSON only: 0 A, 1 B, as the file says
  std::vector<EqImportNote> notes;
  bool json = false;  // read as JSON: notes and errors name bands, not lines
  int errorLine = 0;  // with ok false: the line (or band) at fault, 0 for the whole file
  EqError error = EqError::kNone;
  std::string detail;  // %1 of the error text (a key or a token)
  std::string token;   // %2 of the error text
};

// Reads filter text or JSON (told apart by the first non-blank character).
// Bands without a filter keep their frequency, type and Q from `present` at 0 dB.
EqImport ParseEqText(std::string_view text, const SevenBands& present);

// The bands as filter lines (Q with two decimals, gain with one) or as JSON.
std::string WriteEqText(const SevenBands& bands, int channel, EqFormat format);

// The English texts, with %1 (given / detail), %2 (taken / token) and %3
// (field); the panel has the same table in its other language.
const char* EnglishText(EqNoteKind kind);
const char* EnglishText(EqError error);
const char* EnglishLinePrefix(bool json);  // "line %1: " / "band %1: "

// "line 3: frequency 63.5 Hz taken as 64 Hz", and the error likewise, in English.
std::string DescribeNote(const EqImport& import, const EqImportNote& note);
std::string DescribeError(const EqImport& import);

// Replaces %1, %2 and %3 in one pass.
std::string Substitute(std::string_view format, std::string_view a, std::string_view b = {}, std::string_view c = {});

// "A" / "B" for 0 / 1.
const char* ChannelName(int channel);

}  // namespace km730s
