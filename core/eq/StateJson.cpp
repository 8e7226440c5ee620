#include "eq/StateJson.h"

#include <cstdio>
#include <span>

namespace km730s {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void AppendEscaped(std::string& out, unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
  out += buffer;
}

void AppendInt(std::string& out, long value) { out += std::to_string(value); }

void AppendBand(std::string& out, const BandParams& band) {
  out += "{\"frequency\":";
  AppendInt(out, band.frequency);
  out += ",\"gainStep\":";
  AppendInt(out, band.gainStep);
  out += ",\"qStep\":";
  AppendInt(out, band.qStep);
  out += ",\"filterType\":";
  AppendInt(out, band.filterType);
  out += '}';
}

template <typename Range, typename Append>
void AppendList(std::string& out, const Range& items, Append append) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    append(out, item);
  }
  out += ']';
}

// Ten slots of ten bands, as a list of lists.
void AppendSlots(std::string& out, const std::array<BandParams, kSlots * kBands>& bands) {
  std::array<std::span<const BandParams>, kSlots> slots;
  for (int slot = 0; slot < kSlots; ++slot) slots[slot] = std::span(bands).subspan(slot * kBands, kBands);
  AppendList(out, slots, [](std::string& o, std::span<const BandParams> slot) { AppendList(o, slot, AppendBand); });
}

void AppendChannel(std::string& out, const PresetBank& bank) {
  out += "{\"currentPreset\":";
  AppendInt(out, bank.currentPreset);
  out += ",\"presets\":";
  AppendSlots(out, bank.presets);
  out += ",\"referencePresets\":";
  AppendSlots(out, bank.referencePresets);
  out += ",\"liveBands\":";
  AppendList(out, bank.liveBands, AppendBand);
  out += ",\"bypassSavedGain\":";
  AppendList(out, bank.bypassSavedGain, [](std::string& o, int32_t v) { AppendInt(o, v); });
  out += '}';
}

template <typename T>
void AppendPair(std::string& out, const char* key, const std::array<T, 2>& values) {
  out += '"';
  out += key;
  out += "\":[";
  AppendInt(out, static_cast<long>(values[0]));
  out += ',';
  AppendInt(out, static_cast<long>(values[1]));
  out += "],";
}

void AppendDevice(std::string& out, const LinkState& link) {
  out += '{';
  AppendPair(out, "gain", link.gain);
  AppendPair(out, "echoValue", link.echoValue);
  AppendPair(out, "level", link.level);
  AppendPair(out, "reportedPreset", link.reportedPreset);
  AppendPair(out, "feedback", link.feedback);
  out += "\"name\":";
  out += JsonString(link.Name());
  out += ",\"model\":";
  out += JsonString(link.Model());
  out += '}';
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscaped(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = Utf8Length(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      AppendEscaped(out, c);  // a stray byte, read as Latin-1
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string StateJson(const EqModel& model, StateJsonOptions options) {
  std::string out;
  out.reserve(32 * 1024);
  out += '{';
  if (options.channelSelection) {
    out += "\"channelSelection\":";
    AppendInt(out, model.channelSelection);
    out += ',';
  }
  out += "\"channels\":";
  AppendList(out, model.banks, AppendChannel);
  out += ",\"device\":";
  AppendDevice(out, model.link);
  out += '}';
  return out;
}

}  // namespace km730s
