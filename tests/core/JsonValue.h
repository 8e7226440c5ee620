/*
 * JsonReader goes through the text once with a single index, calling itself for nested arrays and
 * objects, and builds a tree of JsonValue nodes; a failure at any depth makes Parse return
 * nothing. StateShapeProblem then walks that tree and names the first part that does not fit.
 * Looking up an absent key or index gives a null value instead of an error, so lookups can be
 * chained and the check on kind or size fails by itself. Numbers are read as whole numbers only,
 * without fraction or exponent.
 */
#pragma once
// A small strict JSON reader for checking the shape of the commands' output.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km730s::testing {

// kind tells which of the other fields counts; the rest keep their defaults. A default value is
// null.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue& operator[](const std::string& key) const {
    // One shared null value, so the returned reference stays valid even when the key is absent.
    static const JsonValue missing;
    const auto it = members.find(key);
    return it == members.end() ? missing : it->second;
  }
  const JsonValue& operator[](std::size_t i) const {
    static const JsonValue missing;
    return i < items.size() ? items[i] : missing;
  }
};

class JsonReader {
 public:
  // The value, or nothing unless the whole text is one valid JSON value.
  static std::optional<JsonValue> Parse(std::string_view text) {
    JsonReader r(text);
    JsonValue v;
    if (!r.Value(v)) return std::nullopt;
    // Only white space may follow the value, so "1 2" is refused.
    r.Space();
    if (r.i_ != text.size()) return std::nullopt;
    return v;
  }

 private:
  explicit JsonReader(std::string_view t) : t_(t) {}
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\t' || t_[i_] == '\r')) ++i_;
  }
  // White space before the character is skipped even when the character does not match, which is
  // harmless between tokens.
  bool Eat(char c) {
    Space();
    if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
    return false;
  }
  bool Word(std::string_view w) {
    // Near the end substr returns fewer characters, which simply do not match.
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (i_ < t_.size()) {
      const char c = t_[i_++];
      if (c == '"') return true;
      // Control characters must be escaped in JSON. The cast keeps bytes from 0x80 up, as in UTF-8
      // text, from counting as negative and being refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) return false;
      const char e = t_[i_++];
      if (e == 'u') {
        if (i_ + 4 > t_.size()) return false;
        const unsigned code = static_cast<unsigned>(std::stoul(std::string(t_.substr(i_, 4)), nullptr, 16));
        i_ += 4;
        if (code < 0x80)
          out += static_cast<char>(code);
        else
          out += "\\u" + std::to_string(code);  // the tests only need to see it was escaped
      } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
        // A quote, backslash or slash stands for itself.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
      } else {
        return false;
      }
    }
    return false;
  }
  bool Value(JsonValue& v) {
    Space();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '{') {
      v.kind = JsonValue::kObject;
      ++i_;
      // The empty object is settled here because the loop demands a member after every comma,
      // which also refuses a trailing comma.
      if (Eat('}')) return true;
      do {
        std::string key;
        JsonValue member;
        // A repeated key is an error, so a command that prints a member twice is caught.
        if (!String(key) || !Eat(':') || !Value(member) || v.members.count(key)) return false;
        v.members.emplace(key, std::move(member));
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      v.kind = JsonValue::kArray;
      ++i_;
      if (Eat(']')) return true;
      do {
        // The item is added first and filled in place. If it fails, Parse discards the whole tree.
        v.items.emplace_back();
        if (!Value(v.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return v.kind = JsonValue::kString, String(v.text);
    if (Word("true")) return v.kind = JsonValue::kBool, v.boolean = true, true;
    if (Word("false")) return v.kind = JsonValue::kBool, true;
    // The kind is already null by default.
    if (Word("null")) return true;
    std::size_t end = i_;
    if (end < t_.size() && t_[end] == '-') ++end;
    const std::size_t digits = end;
    while (end < t_.size() && t_[end] >= '0' && t_[end] <= '9') ++end;
    // Refuses a missing digit and a leading zero as in "01"; a single "0" passes. For "1.5"
    // reading stops at the dot, which the caller then refuses.
    if (end == digits || (t_[digits] == '0' && end - digits > 1)) return false;
    v.kind = JsonValue::kNumber;
    v.number = std::stod(std::string(t_.substr(i_, end - i_)));
    i_ = end;
    return true;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

// Checks the shape every "--json" state command prints; returns "" or what is wrong.
inline std::string StateShapeProblem(const JsonValue& root) {
  // Four members in total and four known names present leave no room for any other name. The
  // channel and device checks below count in the same way.
  auto isBand = [](const JsonValue& b) {
    if (b.kind != JsonValue::kObject || b.members.size() != 4) return false;
    for (const char* key : {"frequency", "gainStep", "qStep", "filterType"}) {
      if (b[key].kind != JsonValue::kNumber) return false;
    }
    return true;
  };
  auto isBandList = [&](const JsonValue& list, std::size_t n) {
    if (list.kind != JsonValue::kArray || list.items.size() != n) return false;
    for (const JsonValue& b : list.items) {
      if (!isBand(b)) return false;
    }
    return true;
  };
  auto isSlots = [&](const JsonValue& slots) {
    if (slots.kind != JsonValue::kArray || slots.items.size() != 10) return false;
    for (const JsonValue& s : slots.items) {
      if (!isBandList(s, 10)) return false;
    }
    return true;
  };
  // Only an array fills items, so a size of two also proves the kind.
  if (root["channels"].items.size() != 2) return "channels is not a list of two";
  for (const JsonValue& ch : root["channels"].items) {
    if (ch.members.size() != 5) return "a channel has other than five members";
    if (ch["currentPreset"].kind != JsonValue::kNumber) return "currentPreset";
    if (!isSlots(ch["presets"])) return "presets";
    if (!isSlots(ch["referencePresets"])) return "referencePresets";
    if (!isBandList(ch["liveBands"], 10)) return "liveBands";
    if (ch["bypassSavedGain"].items.size() != 7) return "bypassSavedGain";
  }
  const JsonValue& device = root["device"];
  if (device.members.size() != 7) return "device has other than seven members";
  for (const char* key : {"gain", "echoValue", "level", "reportedPreset", "feedback"}) {
    // The key itself is returned as the description of the problem.
    if (device[key].items.size() != 2 || device[key][0].kind != JsonValue::kNumber) return key;
  }
  if (device["name"].kind != JsonValue::kString || device["model"].kind != JsonValue::kString) return "name/model";
  return {};
}

}  // namespace km730s::testing
