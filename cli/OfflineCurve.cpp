// km730s-ctl curve: the summed response of the bands, as the chart draws it.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "cli/ArgChecks.h"
#include "cli/OfflineSupport.h"
#include "eq/PresetFile.h"
#include "response/FilterMath.h"

namespace km730s::cli::offline {
namespace {

// The position is the filter type number: ParseType returns the index and ParseBand stores it in
// filterType, so the order must stay.
constexpr const char* kTypeNames[] = {"PARA", "LSHF", "HSHF"};

std::optional<int> ParseType(std::string text) {
  // Works on its own copy, so "para" is accepted as PARA. The unsigned char parameter keeps
  // toupper defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  for (int t = 0; t < 3; ++t) {
    if (text == kTypeNames[t]) return t;
  }
  return std::nullopt;
}

// FREQ,GAIN,Q,TYPE into a band; the reason in *error on failure.
std::optional<BandParams> ParseBand(const std::string& text, std::string* error) {
  std::array<std::string, 4> parts;
  std::size_t from = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::size_t comma = text.find(',', from);
    // A comma must follow each of the first three parts and none may follow the last, so too few
    // and too many fields both fail here. "1000,3,0.7,PARA" splits into "1000", "3", "0.7" and
    // "PARA".
    if ((comma == std::string::npos) != (p == parts.size() - 1)) {
      *error = "--band takes FREQ,GAIN,Q,TYPE, got \"" + text + "\"";
      return std::nullopt;
    }
    parts[p] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // After the last part comma is npos and this wraps to 0, but the loop ends before the value is
    // used.
    from = comma + 1;
  }
  const auto frequency = ParseWhole(parts[0]);
  const auto gain = ParseWhole(parts[1]);
  const auto q = ParseTenths(parts[2]);
  const auto type = ParseType(parts[3]);
  // Tested in the order of the fields, so the first bad one is reported. The ranges also guarantee
  // that the narrowing casts below lose nothing.
  if (!frequency || *frequency < 20 || *frequency > 20000) {
    *error = "band frequency must be a whole number of Hz from 20 to 20000, got \"" + parts[0] + "\"";
  } else if (!gain || *gain < -15 || *gain > 15) {
    *error = "band gain must be a whole number of dB from -15 to 15, got \"" + parts[1] + "\"";
  } else if (!q || *q < 2 || *q > 200) {
    *error = "band Q must be 0.2 to 20.0 with at most one decimal, got \"" + parts[2] + "\"";
  } else if (!type) {
    *error = "band type must be PARA, LSHF or HSHF, got \"" + parts[3] + "\"";
  } else {
    BandParams band;
    band.frequency = static_cast<int16_t>(*frequency);
    // Gain is stored as steps up from -15 dB: -15 becomes 0, 0 becomes 15 and 3 becomes 18.
    band.gainStep = static_cast<int16_t>(*gain + 15);
    // ParseTenths has already scaled the value, so a Q of 0.7 is stored as 7.
    band.qStep = static_cast<int16_t>(*q);
    band.filterType = static_cast<uint8_t>(*type);
    return band;
  }
  return std::nullopt;
}

// The parser fills bandTexts and CheckArgs turns them into bands. Preset 0 means the option was
// not given, since the option itself accepts only 1 and up.
struct CurveArgs {
  std::vector<std::string> bandTexts;
  std::vector<BandParams> bands;
  std::string dat, channel;
  int preset = 0;
};

// Reads the bands and checks the combination; returns an error text, empty on success.
std::string CheckArgs(CurveArgs& args) {
  for (const std::string& text : args.bandTexts) {
    std::string error;
    const auto band = ParseBand(text, &error);
    if (!band) return error;
    args.bands.push_back(*band);
  }
  // Any one of the three file options selects the file form, so "--preset 3" alone is answered
  // with what --dat still needs, not with a request for bands.
  const bool fromFile = !args.dat.empty() || !args.channel.empty() || args.preset != 0;
  if (fromFile && !args.bands.empty()) return "curve takes either --band or --dat, not both";
  if (!fromFile && args.bands.empty()) return "curve needs --band FREQ,GAIN,Q,TYPE or --dat FILE";
  // RunCurve copies the bands into a fixed array with no size check of its own, so it depends on
  // this limit.
  if (args.bands.size() > kEditableBands) return "curve takes at most 7 bands";
  if (fromFile && (args.dat.empty() || args.channel.empty() || args.preset == 0))
    return "curve --dat needs --channel A|B and --preset 1..10";
  return {};
}

// The frequency as the grid holds it, in its shortest form ("19.71", "1000").
std::string ShortestFrequency(double f) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
  // to_chars writes no terminating zero, so the string ends at the pointer it returns.
  return std::string(buffer, result.ptr);
}

void PrintCurve(const Curve& curve) {
  for (std::size_t i = 0; i < kGridSize; ++i) {
    char value[64];
    std::snprintf(value, sizeof value, "%.9f", curve[i]);
    // A sum that rounds to zero from below reads as 0, not "-0".
    const char* shown = std::strcmp(value, "-0.000000000") == 0 ? value + 1 : value;
    std::printf("%s\t%s\n", ShortestFrequency(FrequencyGrid[i]).c_str(), shown);
  }
}

int RunCurve(const CurveArgs& given, const GlobalOptions&) {
  // A copy, because CheckArgs appends the parsed bands and the given arguments are const.
  CurveArgs parsed = given;
  if (const std::string error = CheckArgs(parsed); !error.empty()) return UsageError(error);
  std::array<BandParams, kBands> bands{};
  // SummedResponse gets a bare pointer with no count, so the entries beyond the user's bands must
  // hold valid values too. The 15 is the gain step for 0 dB.
  for (BandParams& band : bands) band = {50, 15, 20, 0, 0, kPara, 0};  // flat filler
  if (parsed.dat.empty()) {
    std::copy(parsed.bands.begin(), parsed.bands.end(), bands.begin());
  } else {
    // The file is laid over the factory state, so what a short file does not cover still has
    // defined values.
    EqModel model = FactoryModel();
    if (const int code = OpenForShow(model, parsed.dat); code != kExitOk) return code;
    const int channel = parsed.channel == "A" ? 0 : 1;
    // Slots are 1..10 on the command line and 0..9 in the bank. CheckArgs has made sure that a
    // preset was given, so the index cannot be -1.
    for (int b = 0; b < kBands; ++b) bands[b] = model.Bank(channel).Preset(parsed.preset - 1, b);
  }
  PrintCurve(SummedResponse(bands.data()));
  return kExitOk;
}

}  // namespace

void AddCurveCommand(CommandSet& set) {
  set.Add<CurveArgs>(
      "curve", "--band FREQ,GAIN,Q,TYPE [--band ...] | --dat FILE --channel A|B --preset 1..10",
      "print the summed response of up to 7 bands as 241 lines FREQUENCY<TAB>DB "
      "(FREQ 20..20000 Hz, GAIN -15..15 dB, Q 0.2..20.0, TYPE PARA, LSHF or HSHF)",
      RunCurve, [](CLI::App& c, CurveArgs& a) {
        c.add_option("--band", a.bandTexts, "FREQ,GAIN,Q,TYPE, once per band")->type_name("FREQ,GAIN,Q,TYPE");
        c.add_option("--dat", a.dat, "a preset file instead of bands")->type_name("FILE");
        c.add_option("--channel", a.channel, "the file's channel")->transform(OneOf({"A", "B"}));
        c.add_option("--preset", a.preset, "the file's preset slot")->transform(WholeIn(1, kSlots));
      });
}

}  // namespace km730s::cli::offline
