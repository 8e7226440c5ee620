/*
 * Reads equalizer settings from text and writes them back, either as filter lines such as "Filter
 * 1: ON PK Fc 1000 Hz Gain 3.0 dB Q 2.00" or as JSON holding the stored numbers of seven bands.
 * ParseEqText picks the reader from the first visible character. Each reader fills one EqImport,
 * stops at the first error and notes the values it had to adjust. After an error the bands may be
 * partly replaced, so they count only when ok is set. Notes and errors stay codes with arguments
 * until the Describe functions turn them into English.
 */
#include "eq/EqText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "eq/StateJson.h"

namespace km730s {
namespace {

constexpr int kMinFrequency = 20;
constexpr int kMaxFrequency = 20000;
// These limits are in dB; the stored step is 15 higher, so it runs from 0 to 30.
constexpr int kMinGainDb = -15;
constexpr int kMaxGainDb = 15;
// Q is stored in tenths, so the steps 2 to 200 stand for Q 0.2 to 20.0.
constexpr int kMinQStep = 2;
constexpr int kMaxQStep = 200;
constexpr int kShelfQStep = 7;  // a shelf given without Q

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result points into the caller's text and lives only as long as it does. Carriage returns
// count as blank, so lines ending in CR LF read the same as those ending in LF.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool Digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // After trailing blanks the scan ends with nothing collected; this test keeps an empty token
    // out.
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

// The whole token must be a number, so "1000Hz" and "3,5" are refused. from_chars ignores the
// locale but does not accept a leading plus, which is why it is skipped by hand. It does read
// "inf" and "nan", hence the isfinite test.
std::optional<double> Number(const std::string& token) {
  double value = 0.0;
  const char* first = token.data();
  const char* last = first + token.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string Format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Bands and notes gathered before the error stay in the result.
void SetError(EqImport& result, int line, EqError error, std::string detail, std::string token) {
  result.ok = false;
  result.errorLine = line;
  result.error = error;
  result.detail = std::move(detail);
  result.token = std::move(token);
}

struct TypeName {
  const char* name;
  int type;  // a FilterType, or -1 for a type the receiver does not have
};

// Names are in lower case because TypeFromName compares them exactly with a lowered token. The -1
// entries let a known but unavailable type such as "notch" get a different error from a misspelt
// one.
constexpr TypeName kTypeNames[] = {
    {"pk", kPara},      {"peq", kPara},      {"ls", kLowShelf},   {"lsc", kLowShelf}, {"lsq", kLowShelf},
    {"hs", kHighShelf}, {"hsc", kHighShelf}, {"hsq", kHighShelf}, {"lp", -1},         {"lpq", -1},
    {"lp1", -1},        {"lpf", -1},         {"hp", -1},          {"hpq", -1},        {"hp1", -1},
    {"hpf", -1},        {"no", -1},          {"notch", -1},       {"ap", -1},         {"bp", -1},
};

// Nothing means the name is unknown; -1 means it is known but the receiver lacks it. The caller
// must test for both.
std::optional<int> TypeFromName(const std::string& lowered) {
  for (const TypeName& t : kTypeNames) {
    if (lowered == t.name) return t.type;
  }
  return std::nullopt;
}

// One "ON" filter's given values, before they are fitted to the receiver.
struct GivenFilter {
  int type = kPara;
  // Empty means the key was not on the line, which is different from a given 0: "Gain 0" is valid,
  // a missing Gain is an error.
  std::optional<double> fc, gain, q;
};

class FilterTextReader {
 public:
  // Starts from the present bands so that those no filter claims keep their frequency, Q and type.
  // The result and the count build up in the object, so each text needs a new reader.
  explicit FilterTextReader(const SevenBands& present) { result_.bands = present; }

  EqImport Read(std::string_view text) {
    int number = 0;
    // The <= lets a last line without a newline, or an empty text, pass through once. For "a\nb"
    // the starts are 0 and 2; the next would be 4, past the size of 3, and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      if (!ReadLine(text.substr(start, end - start), ++number)) return result_;
      start = end + 1;
    }
    // Bands without a filter are left flat where they are.
    for (int b = count_; b < kEditableBands; ++b) result_.bands[b].gainStep = 15;
    result_.ok = true;
    return result_;
  }

 private:
  // Returns false so that a caller can record the error and stop in one statement.
  bool Fail(int line, EqError error, std::string detail = {}, std::string token = {}) {
    SetError(result_, line, error, std::move(detail), std::move(token));
    return false;
  }

  // False stops the whole import; true means the line was used or ignored. Without a '#', find
  // gives npos and substr keeps the full line.
  bool ReadLine(std::string_view line, int number) {
    line = line.substr(0, line.find('#'));
    line = Trim(line);
    if (line.empty()) return true;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;  // header text of the measuring tool
    const std::vector<std::string> head = Tokens(Lower(line.substr(0, colon)));
    if (head.empty()) return true;
    if (head.size() == 1 && head[0] == "preamp") {
      // A preamp does not fail the import. Its text is kept as written, without being parsed as a
      // number, for the note to show.
      result_.notes.push_back({number, EqNoteKind::kPreamp, std::string(Trim(line.substr(colon + 1))), {}, {}});
      return true;
    }
    // "Filter:", "Filter 3:" and "Filter3:".
    const bool numbered = head.size() == 2 && Digits(head[1]);
    // A single longer word counts only when digits follow "filter", so "Filters:" is passed over
    // as header text. Digits would also accept an empty rest, but plain "filter" is already
    // settled by the first branch.
    const bool filter = head[0] == "filter" ? head.size() == 1 || numbered
                                            : head.size() == 1 && head[0].rfind("filter", 0) == 0 &&
                                                  Digits(std::string_view(head[0]).substr(6));
    if (!filter) return true;
    return ReadFilter(Tokens(line.substr(colon + 1)), number);
  }

  // Lines that are OFF or have type None return before their type and values are checked, so they
  // neither raise an error for these nor use up a band.
  bool ReadFilter(const std::vector<std::string>& tokens, int number) {
    if (tokens.empty()) return Fail(number, EqError::kNoState);
    const std::string state = Lower(tokens[0]);
    if (state == "off") return true;
    if (state != "on") return Fail(number, EqError::kBadState, tokens[0]);
    if (tokens.size() < 2 || Lower(tokens[1]) == "none") return true;
    const std::optional<int> type = TypeFromName(Lower(tokens[1]));
    if (!type) return Fail(number, EqError::kUnknownType, tokens[1]);
    if (*type < 0) return Fail(number, EqError::kUnsupportedType, tokens[1]);
    GivenFilter given;
    given.type = *type;
    if (!ReadValues(tokens, number, given)) return false;
    if (!given.fc) return Fail(number, EqError::kNoFc);
    if (!given.gain) return Fail(number, EqError::kNoGain);
    // Only a peaking filter must have Q; Fit supplies one for a shelf.
    if (!given.q && given.type == kPara) return Fail(number, EqError::kNoQ);
    // Counts active filters alone, so a text may list more than seven as long as the rest are off.
    // The test must precede Fit, which would otherwise index past the seventh band.
    if (count_ == kEditableBands) return Fail(number, EqError::kTooMany);
    // Bands fill in the order of the active lines, not by the number on the line: if "Filter 5:"
    // is the first one on, it goes to band 1.
    Fit(given, number, result_.bands[count_++]);
    return true;
  }

  bool ReadValues(const std::vector<std::string>& tokens, int number, GivenFilter& given) {
    // Tokens 0 and 1 are the state and the type, already handled by ReadFilter.
    std::size_t i = 2;
    // Expects i on the key, takes the token after it and moves i past both. A key given twice
    // keeps its last value.
    const auto value = [&](std::optional<double>& into, const char* name) {
      if (i + 1 >= tokens.size()) return Fail(number, EqError::kNoValue, name);
      into = Number(tokens[i + 1]);
      if (!into) return Fail(number, EqError::kNotNumber, name, tokens[i + 1]);
      i += 2;
      return true;
    };
    while (i < tokens.size()) {
      const std::string key = Lower(tokens[i]);
      bool ok = true;
      if (key == "fc") {
        ok = value(given.fc, "Fc");
      } else if (key == "gain") {
        ok = value(given.gain, "Gain");
      } else if (key == "q") {
        ok = value(given.q, "Q");
      } else if (key == "bw" && i + 1 < tokens.size() && Lower(tokens[i + 1]) == "oct") {
        // Steps onto "Oct" so that value finds the number in the next token.
        ++i;
        std::optional<double> octaves;
        ok = value(octaves, "BW Oct");
        // Zero octaves would make the ratio 1 and the division below a division by zero.
        if (ok && *octaves <= 0.0) return Fail(number, EqError::kBadBandwidth);
        if (ok) {
          // Converts a bandwidth in octaves to Q. One octave gives a ratio of 2 and Q = 1.414 / 1
          // = 1.414, which Fit then stores as step 14.
          const double ratio = std::exp2(*octaves);
          given.q = std::sqrt(ratio) / (ratio - 1.0);
        }
      } else if (key == "hz" || key == "db") {
        // Units are optional and skipped wherever a key may stand, but must be separate tokens:
        // "Fc 100 Hz" reads, "Fc 100Hz" does not.
        ++i;  // units after their values
      } else {
        return Fail(number, EqError::kUnexpected, tokens[i]);
      }
      if (!ok) return false;
    }
    return true;
  }

  // Rounds and clamps to what a band holds, noting every change.
  void Fit(const GivenFilter& given, int number, BandParams& band) {
    // scale is the number of stored steps per unit. Q 1.414 becomes 14.14, rounds to 14 and is
    // noted as 1.4; a gain of 20 is clamped to 15 and noted. Halves round away from zero. The
    // small tolerance keeps floating-point error in the product from producing a note.
    const auto take = [&](double value, double scale, int low, int high, EqNoteKind kind) {
      const long rounded = std::clamp(std::lround(value * scale), static_cast<long>(low), static_cast<long>(high));
      if (std::fabs(rounded - value * scale) > 1e-6) {
        result_.notes.push_back({number, kind, Format(value), Format(rounded / scale), {}});
      }
      return static_cast<int16_t>(rounded);
    };
    band.filterType = static_cast<uint8_t>(given.type);
    band.frequency = take(*given.fc, 1.0, kMinFrequency, kMaxFrequency, EqNoteKind::kFrequency);
    // The offset is added after take, so limits and note are in dB: 3 dB is stored as step 18.
    band.gainStep = static_cast<int16_t>(take(*given.gain, 1.0, kMinGainDb, kMaxGainDb, EqNoteKind::kGain) + 15);
    // A shelf without Q gets step 7, that is Q 0.7, and no note is made of it.
    band.qStep =
        given.q ? take(*given.q, 10.0, kMinQStep, kMaxQStep, EqNoteKind::kQ) : static_cast<int16_t>(kShelfQStep);
  }

  EqImport result_;
  int count_ = 0;
};

// Our JSON: seven BAND objects of the stored numbers, checked against what a band holds.
class JsonReader {
 public:
  // Unlike the filter text, JSON must supply all seven bands, so the present ones are not needed
  // here.
  EqImport Read(std::string_view text) {
    result_.json = true;
    // The final false turns exceptions off; bad input comes back as a discarded value, tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return Fail(0, EqError::kNotJson);
    if (!doc.is_object()) return Fail(0, EqError::kNotObject);
    const auto channel = doc.find("channel");
    // The channel may be left out, and result_.channel then keeps its initial value. Once present
    // it must be exactly "A" or "B".
    if (channel != doc.end()) {
      if (channel->is_string() && (*channel == "A" || *channel == "B")) {
        result_.channel = *channel == "A" ? 0 : 1;
      } else {
        return Fail(0, EqError::kBadChannel);
      }
    }
    const auto bands = doc.find("bands");
    if (bands == doc.end() || !bands->is_array() || bands->size() != kEditableBands) {
      return Fail(0, EqError::kBadBandList);
    }
    for (int b = 0; b < kEditableBands; ++b) {
      if (!ReadBand((*bands)[static_cast<std::size_t>(b)], b)) return result_;
    }
    result_.ok = true;
    return result_;
  }

 private:
  // The number is a band counted from 1, or 0 when the error concerns the document as a whole.
  // ReadBand takes .ok of the returned copy, which is false after SetError.
  EqImport Fail(int band, EqError error, std::string detail = {}) {
    SetError(result_, band, error, std::move(detail), {});
    return result_;
  }

  bool ReadBand(const nlohmann::json& item, int b) {
    static constexpr struct {
      const char* key;
      int low, high;
    } kFields[] = {{"frequency", kMinFrequency, kMaxFrequency},
                   {"gainStep", 0, 30},
                   {"qStep", kMinQStep, kMaxQStep},
                   {"filterType", kPara, kHighShelf}};
    if (!item.is_object()) return Fail(b + 1, EqError::kBandNotObject).ok;
    // All four fields are collected before the band is written, so a band with a bad field is left
    // untouched.
    std::array<int, 4> values{};
    for (std::size_t f = 0; f < values.size(); ++f) {
      const auto it = item.find(kFields[f].key);
      // A number written with a fraction, even 3.0, is not an integer to the parser and is refused
      // rather than rounded.
      if (it == item.end() || !it->is_number_integer()) {
        return Fail(b + 1, EqError::kBandField, kFields[f].key).ok;
      }
      const long long given = it->get<long long>();
      // Clamped while still a long long, so a large number cannot wrap when narrowed to int. A
      // gainStep of 40 becomes 30 and leaves a note naming the field.
      values[f] = static_cast<int>(std::clamp<long long>(given, kFields[f].low, kFields[f].high));
      if (values[f] != given) {
        result_.notes.push_back(
            {b + 1, EqNoteKind::kStoredValue, std::to_string(given), std::to_string(values[f]), kFields[f].key});
      }
    }
    BandParams& band = result_.bands[b];
    band.frequency = static_cast<int16_t>(values[0]);
    band.gainStep = static_cast<int16_t>(values[1]);
    band.qStep = static_cast<int16_t>(values[2]);
    band.filterType = static_cast<uint8_t>(values[3]);
    return true;
  }

  EqImport result_;
};

// Each name is one that kTypeNames accepts, so exported text can be read back. An unlisted type is
// written as PK.
const char* ExportTypeName(uint8_t type) {
  switch (type) {
    case kLowShelf:
      return "LSC";
    case kHighShelf:
      return "HSC";
    default:
      return "PK";
  }
}

// The title line starts with '#', so ReadLine skips it. All seven bands are written as ON, flat
// ones too, which keeps each at its own position when the text is read again.
std::string WriteFilters(const SevenBands& bands, int channel) {
  std::string out = std::string("# KM730S equalizer, channel ") + ChannelName(channel) + "\n";
  for (int b = 0; b < kEditableBands; ++b) {
    const BandParams& band = bands[b];
    char line[128];
    std::snprintf(line, sizeof line, "Filter %d: ON %s Fc %d Hz Gain %.1f dB Q %.2f\n", b + 1,
                  ExportTypeName(band.filterType), band.frequency, GainDb(band), QValue(band));
    out += line;
  }
  return out;
}

std::string WriteJson(const SevenBands& bands, int channel) {
  const Json doc = {{"channel", ChannelName(channel)}, {"bands", BandListJson(bands)}};
  return doc.dump(2) + "\n";
}

}  // namespace

EqImport ParseEqText(std::string_view text, const SevenBands& present) {
  // Editors on some systems start a text with a byte-order mark; it would hide the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  const std::string_view body = Trim(text);
  // The trimmed copy only decides the format. The readers get the text with its leading blank
  // lines, so that line numbers in messages match the file.
  if (!body.empty() && body.front() == '{') return JsonReader().Read(text);
  return FilterTextReader(present).Read(text);
}

std::string WriteEqText(const SevenBands& bands, int channel, EqFormat format) {
  return format == EqFormat::kJson ? WriteJson(bands, channel) : WriteFilters(bands, channel);
}

// Here %1 is the value given, %2 the value taken and %3 the field name.
const char* EnglishText(EqNoteKind kind) {
  switch (kind) {
    case EqNoteKind::kFrequency:
      return "frequency %1 Hz taken as %2 Hz";
    case EqNoteKind::kGain:
      return "gain %1 dB taken as %2 dB";
    case EqNoteKind::kQ:
      return "Q %1 taken as %2";
    case EqNoteKind::kStoredValue:
      return "%3 %1 taken as %2";
    case EqNoteKind::kPreamp:
      return "preamp %1 not applied (the receiver has none)";
  }
  return "";
}

// In these texts %1 is the detail and %2 the token passed to SetError; a new error code needs a
// row here, or its message comes out empty.
const char* EnglishText(EqError error) {
  static constexpr struct {
    EqError error;
    const char* text;
  } kTexts[] = {
      {EqError::kNone, ""},
      {EqError::kNotJson, "not valid JSON"},
      {EqError::kNotObject, "expected a JSON object"},
      {EqError::kBadChannel, "\"channel\" must be \"A\" or \"B\""},
      {EqError::kBadBandList, "\"bands\" must be a list of seven bands"},
      {EqError::kBandNotObject, "a band must be an object"},
      {EqError::kBandField, "\"%1\" must be a whole number"},
      {EqError::kNoState, "filter line without ON or OFF"},
      {EqError::kBadState, "expected ON or OFF, found \"%1\""},
      {EqError::kUnknownType, "unknown filter type \"%1\""},
      {EqError::kUnsupportedType, "filter type %1 is not one the receiver has (PK, LS, HS)"},
      {EqError::kNotNumber, "%1 value \"%2\" is not a number"},
      {EqError::kNoValue, "%1 without a value"},
      {EqError::kBadBandwidth, "BW Oct must be above 0"},
      {EqError::kNoFc, "filter without Fc"},
      {EqError::kNoGain, "filter without Gain"},
      {EqError::kNoQ, "peaking filter without Q"},
      {EqError::kTooMany, "more than seven active filters"},
      {EqError::kUnexpected, "unexpected \"%1\""},
  };
  for (const auto& t : kTexts) {
    if (t.error == error) return t.text;
  }
  return "";
}

const char* EnglishLinePrefix(bool json) { return json ? "band %1: " : "line %1: "; }

// Replaces %1 to %3 in a single pass. Inserted text is not scanned again, so a "%2" inside a
// user's token stays as it is, as does a '%' before any other character.
std::string Substitute(std::string_view format, std::string_view a, std::string_view b, std::string_view c) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '3') {
      const std::string_view args[] = {a, b, c};
      out += args[format[i + 1] - '1'];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string DescribeNote(const EqImport& import, const EqImportNote& note) {
  return Substitute(EnglishLinePrefix(import.json), std::to_string(note.line)) +
         Substitute(EnglishText(note.kind), note.given, note.taken, note.field);
}

// The prefix is added after the substitution, and left out for number 0, where no single line or
// band is at fault.
std::string DescribeError(const EqImport& import) {
  const std::string text = Substitute(EnglishText(import.error), import.detail, import.token);
  if (import.errorLine == 0) return text;
  return Substitute(EnglishLinePrefix(import.json), std::to_string(import.errorLine)) + text;
}

// Any value other than 1 is named A.
const char* ChannelName(int channel) { return channel == 1 ? "B" : "A"; }

}  // namespace km730s
