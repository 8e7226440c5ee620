/*
 * Turns an OSC path and its decoded arguments into one checked action, without touching a
 * receiver. OscCommandFrom splits the path, reads the channel part, then looks up the verb in one
 * of two tables: one for whole-channel verbs, one for the fields of a band. The table functions
 * check the number and kind of arguments and convert units; the ranges are left to ValidateAction,
 * which must run last, on the converted values.
 */
#include "OscCommands.h"

#include <cmath>

namespace km730s::bridge {
namespace {

constexpr std::string_view kRoot = "km730s";

// Takes a number of any OSC type as long as it is whole: 3.0 passes as 3, while 3.5, NaN or a
// second argument gives nothing. The magnitude limit comes before the cast because converting a
// double outside the int range is undefined.
std::optional<int> WholeArgument(const std::vector<OscArgument>& args) {
  if (args.size() != 1 || !args[0].number) return std::nullopt;
  const double v = *args[0].number;
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1000000) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<double> NumberArgument(const std::vector<OscArgument>& args) {
  if (args.size() != 1 || !args[0].number || !std::isfinite(*args[0].number)) return std::nullopt;
  if (std::fabs(*args[0].number) > 1000000) return std::nullopt;
  return args[0].number;
}

using ChannelVerb = std::optional<ReceiverAction> (*)(ChannelSet channels, const std::vector<OscArgument>& args);

std::optional<ReceiverAction> Preset(ChannelSet channels, const std::vector<OscArgument>& args) {
  const auto n = WholeArgument(args);
  if (!n) return std::nullopt;
  // Preset 1 on the wire is slot 0. A 0 becomes slot -1, which passes here and is refused by
  // ValidateAction.
  return PresetAction{channels, *n - 1};
}

std::optional<ReceiverAction> Fbk(ChannelSet channels, const std::vector<OscArgument>& args) {
  const auto n = WholeArgument(args);
  if (!n || (*n != 0 && *n != 1)) return std::nullopt;
  return FbkAction{channels, *n == 1};
}

std::optional<ReceiverAction> Gain(ChannelSet channels, const std::vector<OscArgument>& args) {
  const auto n = WholeArgument(args);
  // GainAction holds a single channel, so AB has no form here and is refused.
  if (!n || channels == ChannelSet::kAB) return std::nullopt;
  return GainAction{channels == ChannelSet::kA ? 0 : 1, *n};
}

struct Verb {
  std::string_view name;
  ChannelVerb make;
};
constexpr Verb kVerbs[] = {{"preset", Preset}, {"fbk", Fbk}, {"gain", Gain}};

using BandField = bool (*)(BandAction& band, const std::vector<OscArgument>& args);
struct BandVerb {
  std::string_view name;
  BandField set;
};
const BandVerb kBandVerbs[] = {
    {"freq",
     [](BandAction& b, const std::vector<OscArgument>& a) { return (b.frequency = WholeArgument(a)).has_value(); }},
    {"gain",
     [](BandAction& b, const std::vector<OscArgument>& a) {
       const auto v = NumberArgument(a);
       // The model takes whole decibels: 2.6 becomes 3, and halves round away from zero, so -2.5
       // becomes -3.
       if (v) b.gainDb = static_cast<int>(std::lround(*v));
       return v.has_value();
     }},
    {"q",
     [](BandAction& b, const std::vector<OscArgument>& a) {
       const auto v = NumberArgument(a);
       // Q is held in tenths, so 0.7 becomes 7. Rounding rather than truncating matters because a
       // decimal such as 0.7 arrives as a nearby binary value.
       if (v) b.qStep = static_cast<int>(std::lround(*v * 10));
       return v.has_value();
     }},
    {"type",
     [](BandAction& b, const std::vector<OscArgument>& a) {
       if (a.size() != 1 || !a[0].text) return false;
       return (b.type = ParseFilterType(*a[0].text)).has_value();
     }},
};

std::optional<ReceiverAction> BandCommand(ChannelSet channels, std::string_view band, std::string_view field,
                                          const std::vector<OscArgument>& args) {
  // One or two digits only, so stoi below can neither throw nor overflow. Band "0" still passes as
  // -1 and "99" as 98; ValidateAction refuses both.
  if (band.empty() || band.size() > 2 || band.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  BandAction action;
  action.channels = channels;
  action.band = std::stoi(std::string(band)) - 1;
  for (const BandVerb& v : kBandVerbs) {
    if (v.name == field) return v.set(action, args) ? std::optional<ReceiverAction>(action) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The parts are views into the caller's text and must not outlive it. "/a//b/" gives "a" and "b".
std::vector<std::string_view> OscPathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::optional<OscCommand> OscCommandFrom(std::string_view path, const std::vector<OscArgument>& arguments,
                                         std::string& error) {
  const std::vector<std::string_view> parts = OscPathParts(path);
  // Set in advance for every early return; ValidateAction replaces it with a more exact reason. It
  // stays filled on success too, so callers must go by the returned value.
  error = "unknown address or bad arguments: " + std::string(path);
  if (parts.size() < 4 || parts[0] != kRoot) return std::nullopt;
  const auto channels = ParseChannelSet(parts[2]);
  if (!channels) return std::nullopt;
  std::optional<ReceiverAction> action;
  if (parts.size() == 4) {
    for (const Verb& v : kVerbs) {
      if (v.name == parts[3]) action = v.make(*channels, arguments);
    }
  } else if (parts.size() == 6 && parts[3] == "band") {
    action = BandCommand(*channels, parts[4], parts[5], arguments);
  }
  if (!action) return std::nullopt;
  if (!ValidateAction(*action, error)) return std::nullopt;
  return OscCommand{std::string(parts[1]), std::move(*action)};
}

}  // namespace km730s::bridge
