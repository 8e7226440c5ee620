/*
 * Turns an EqModel into a JSON tree, from single bands up through slot lists and channels to the
 * root object. StateJsonValue assembles the tree and StateJson prints that same tree through
 * DumpJson, so both have one shape. Numbers go in as the model holds them, with no clamping here,
 * so a file shown without ClampToFieldRanges keeps its stored values.
 */
#include "eq/StateJson.h"

#include <span>

namespace km730s {
namespace {

Json BandJson(const BandParams& band) {
  return Json{{"frequency", band.frequency},
              {"gainStep", band.gainStep},
              {"qStep", band.qStep},
              {"filterType", band.filterType}};
}

// Ten slots of ten bands, as a list of lists.
Json SlotsJson(const std::array<BandParams, kSlots * kBands>& bands) {
  // The flat array is cut by position: slot s starts at element s * kBands, so slot 2 covers
  // elements 20 to 29.
  Json slots = Json::array();
  for (int slot = 0; slot < kSlots; ++slot)
    slots.push_back(BandListJson(std::span(bands).subspan(slot * kBands, kBands)));
  return slots;
}

Json ChannelJson(const PresetBank& bank) {
  return Json{{"currentPreset", bank.currentPreset},
              {"presets", SlotsJson(bank.presets)},
              {"referencePresets", SlotsJson(bank.referencePresets)},
              {"liveBands", BandListJson(bank.liveBands)},
              {"bypassSavedGain", bank.bypassSavedGain}};
}

// The cast gives both elements the same integer type whatever T is, so the feedback flags print as
// numbers too. Element 0 is channel A, element 1 channel B.
template <typename T>
Json PairJson(const std::array<T, 2>& values) {
  return Json::array({static_cast<long>(values[0]), static_cast<long>(values[1])});
}

Json DeviceJson(const LinkState& link) {
  return Json{{"gain", PairJson(link.gain)},
              {"echoValue", PairJson(link.echoValue)},
              {"level", PairJson(link.level)},
              {"reportedPreset", PairJson(link.reportedPreset)},
              {"feedback", PairJson(link.feedback)},
              {"name", link.Name()},
              {"model", link.Model()}};
}

}  // namespace

Json BandListJson(std::span<const BandParams> bands) {
  Json list = Json::array();
  for (const BandParams& band : bands) list.push_back(BandJson(band));
  return list;
}

Json StateJsonValue(const EqModel& model, StateJsonOptions options) {
  Json root = Json::object();
  // Without the option the key is left out altogether, not written as null.
  if (options.channelSelection) root["channelSelection"] = model.channelSelection;
  root["channels"] = Json::array({ChannelJson(model.banks[0]), ChannelJson(model.banks[1])});
  root["device"] = DeviceJson(model.link);
  return root;
}

std::string StateJson(const EqModel& model, StateJsonOptions options) {
  return DumpJson(StateJsonValue(model, options));
}

}  // namespace km730s
