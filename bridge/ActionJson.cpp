/*
 * Turns a named JSON request into a typed ReceiverAction. ActionFromJson finds the name in kRoutes
 * and calls its parser, which reads its fields through the shared helpers Channels and
 * RequiredWhole. A parser stops at the first bad field, puts the reason in error and returns
 * nothing. Fields are checked for kind, not for the range a receiver accepts.
 */
#include "ActionJson.h"

#include <cmath>

namespace km730s::bridge {
namespace {

using Parser = std::optional<ReceiverAction> (*)(const Json& body, std::string& error);

// A missing member, a value that is not a string and an unknown name all leave set empty and share
// one message. With pairAllowed false, "AB" is refused as well.
std::optional<ChannelSet> Channels(const Json& body, std::string& error, bool pairAllowed) {
  const auto it = body.find("channel");
  std::optional<ChannelSet> set;
  if (it != body.end() && it->is_string()) set = ParseChannelSet(it->get<std::string>());
  if (!set || (!pairAllowed && *set == ChannelSet::kAB)) {
    error = pairAllowed ? "channel must be \"A\", \"B\" or \"AB\"" : "channel must be \"A\" or \"B\"";
    return std::nullopt;
  }
  return set;
}

// A whole number, also when written as 4.0; nothing for anything else.
std::optional<int> Whole(const Json& value) {
  if (value.is_number_integer()) {
    const auto v = value.get<long long>();
    if (v < -1000000 || v > 1000000) return 1000001;  // out of every range, still an int
    return static_cast<int>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // 4.0 gives 4, while 4.5 gives nothing. The size limit is tested before the cast because
    // converting a double that does not fit an int is undefined.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) <= 1000000) return static_cast<int>(v);
  }
  return std::nullopt;
}

// Writes out only on success; a missing member and a wrong kind get the same message.
bool RequiredWhole(const Json& body, const char* name, int& out, std::string& error) {
  const auto it = body.find(name);
  const std::optional<int> v = it == body.end() ? std::nullopt : Whole(*it);
  if (!v) {
    error = std::string(name) + " must be a whole number";
    return false;
  }
  out = *v;
  return true;
}

std::optional<ReceiverAction> Preset(const Json& body, std::string& error) {
  PresetAction a;
  const auto channels = Channels(body, error, true);
  // Channels has run first, and the short circuit keeps its message from being overwritten by one
  // about the slot.
  if (!channels || !RequiredWhole(body, "slot", a.slot, error)) return std::nullopt;
  a.channels = *channels;
  return a;
}

std::optional<ReceiverAction> Fbk(const Json& body, std::string& error) {
  FbkAction a;
  const auto channels = Channels(body, error, true);
  if (!channels) return std::nullopt;
  const auto on = body.find("on");
  if (on == body.end() || !on->is_boolean()) {
    error = "on must be true or false";
    return std::nullopt;
  }
  a.channels = *channels;
  a.on = on->get<bool>();
  return a;
}

std::optional<ReceiverAction> Gain(const Json& body, std::string& error) {
  GainAction a;
  const auto channels = Channels(body, error, false);
  if (!channels || !RequiredWhole(body, "attenuation", a.attenuation, error)) return std::nullopt;
  // Channels was told to refuse the pair, so what is not A here is B.
  a.channel = *channels == ChannelSet::kA ? 0 : 1;
  return a;
}

std::optional<ReceiverAction> Band(const Json& body, std::string& error) {
  BandAction a;
  const auto channels = Channels(body, error, true);
  int band = 0;
  if (!channels || !RequiredWhole(body, "band", band, error)) return std::nullopt;
  a.channels = *channels;
  // Bands count from 1 in the JSON and from 0 in the action: 1 becomes 0.
  a.band = band - 1;
  struct WholeField {
    const char* name;
    std::optional<int>* target;
  } const wholes[] = {{"frequency", &a.frequency}, {"gainDb", &a.gainDb}};
  for (const WholeField& f : wholes) {
    // An absent field leaves its target untouched, so a body may change just one property. A field
    // that is present must be valid; null is an error.
    if (!body.contains(f.name)) continue;
    int value = 0;
    if (!RequiredWhole(body, f.name, value, error)) return std::nullopt;
    *f.target = value;
  }
  if (const auto q = body.find("q"); q != body.end()) {
    if (!q->is_number() || !std::isfinite(q->get<double>()) || std::fabs(q->get<double>()) > 1000) {
      error = "q must be a number";
      return std::nullopt;
    }
    // The action holds q in tenths, rounded to nearest: 1.25 becomes 13. The limit of 1000 above
    // keeps the result within 10000 either way.
    a.qStep = static_cast<int>(std::lround(q->get<double>() * 10));
  }
  if (const auto type = body.find("type"); type != body.end()) {
    // A value that is not a string ends up empty like an unknown name, so one test covers both.
    a.type = type->is_string() ? ParseFilterType(type->get<std::string>()) : std::nullopt;
    if (!a.type) {
      error = "type must be \"PARA\", \"LSHF\" or \"HSHF\"";
      return std::nullopt;
    }
  }
  return a;
}

struct Route {
  std::string_view name;
  Parser parse;
};
// Both lookups below read this table, so a new action needs its parser and one entry here.
constexpr Route kRoutes[] = {{"preset", Preset}, {"fbk", Fbk}, {"gain", Gain}, {"band", Band}};

}  // namespace

bool IsJsonAction(std::string_view name) {
  for (const Route& r : kRoutes) {
    if (r.name == name) return true;
  }
  return false;
}

std::optional<ReceiverAction> ActionFromJson(std::string_view name, const Json& body, std::string& error) {
  // The parsers look members up by name and rely on getting an object. This test comes first, so a
  // body of another kind is reported even when the name is unknown.
  if (!body.is_object()) {
    error = "the body must be a JSON object";
    return std::nullopt;
  }
  for (const Route& r : kRoutes) {
    if (r.name == name) return r.parse(body, error);
  }
  error = "unknown action";
  return std::nullopt;
}

}  // namespace km730s::bridge
