/*
 * Parses printed text into a JSON value and compares it with the fixed layout of the state, giving
 * the first mismatch as text. A test parses first, stops if nothing came back, and then passes the
 * value to the check. The check goes from the channels to the device and builds its band, list and
 * slot tests on one another, so one bad band fails the whole member. Extra members at the top
 * level pass, which lets the optional channelSelection through.
 */
#pragma once
// The shape every "--json" state command prints, checked on the parsed value.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace km730s::testing {

// The value, or nothing unless the whole text is one valid JSON value.
inline std::optional<nlohmann::json> ParseJson(std::string_view text) {
  // The false turns exceptions off, so bad text gives a discarded value, which the next line turns
  // into nothing.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// "" or what is wrong.
inline std::string StateShapeProblem(const nlohmann::json& root) {
  auto isBand = [](const nlohmann::json& b) {
    if (!b.is_object() || b.size() != 4) return false;
    for (const char* key : {"frequency", "gainStep", "qStep", "filterType"}) {
      // contains has to come first, because operator[] on a const object needs the key to exist.
      if (!b.contains(key) || !b[key].is_number_integer()) return false;
    }
    return true;
  };
  auto isBandList = [&](const nlohmann::json& list, std::size_t n) {
    if (!list.is_array() || list.size() != n) return false;
    for (const auto& b : list) {
      if (!isBand(b)) return false;
    }
    return true;
  };
  auto isSlots = [&](const nlohmann::json& slots) {
    // Ten slots of ten bands each, including the bands that have no controls.
    if (!slots.is_array() || slots.size() != 10) return false;
    for (const auto& s : slots) {
      if (!isBandList(s, 10)) return false;
    }
    return true;
  };
  if (!root.is_object() || !root.contains("channels") || !root["channels"].is_array() || root["channels"].size() != 2)
    return "channels is not a list of two";
  for (const auto& ch : root["channels"]) {
    // Five members here and five names looked up below together rule out an unknown member.
    if (!ch.is_object() || ch.size() != 5) return "a channel has other than five members";
    if (!ch.contains("currentPreset") || !ch["currentPreset"].is_number_integer()) return "currentPreset";
    if (!ch.contains("presets") || !isSlots(ch["presets"])) return "presets";
    if (!ch.contains("referencePresets") || !isSlots(ch["referencePresets"])) return "referencePresets";
    if (!ch.contains("liveBands") || !isBandList(ch["liveBands"], 10)) return "liveBands";
    // The length alone is checked here, not the type of the elements.
    if (!ch.contains("bypassSavedGain") || ch["bypassSavedGain"].size() != 7) return "bypassSavedGain";
  }
  if (!root.contains("device") || !root["device"].is_object()) return "device";
  const auto& device = root["device"];
  if (device.size() != 7) return "device has other than seven members";
  for (const char* key : {"gain", "echoValue", "level", "reportedPreset", "feedback"}) {
    // Looks at the type of the first element. The key itself is returned, so a failed test prints
    // the name of the member.
    if (!device.contains(key) || device[key].size() != 2 || !device[key][0].is_number_integer()) return key;
  }
  if (!device["name"].is_string() || !device["model"].is_string()) return "name/model";
  return {};
}

}  // namespace km730s::testing
