#pragma once
// What a client may ask of one receiver, and how each request becomes the
// panel's own edit of the model and the commands the panel would send for it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "eq/EqModel.h"
#include "link/LinkCommand.h"

namespace km730s::bridge {

// A, B or both; the panel's channel view for the edit (1, 2, 3).
enum class ChannelSet { kA = kSelectA, kB = kSelectB, kAB = kSelectLinked };

struct PresetAction {
  ChannelSet channels = ChannelSet::kA;
  int slot = 0;  // 0..9
};
struct FbkAction {
  ChannelSet channels = ChannelSet::kA;
  bool on = false;
};
struct GainAction {
  int channel = 0;      // 0 = A, 1 = B
  int attenuation = 0;  // 0..30
};
struct BandAction {
  ChannelSet channels = ChannelSet::kA;
  int band = 0;  // 0..9
  std::optional<int> frequency, gainDb, qStep, type;
};
struct LoadAction {
  std::vector<uint8_t> image;  // a whole preset file
};

using ReceiverAction = std::variant<PresetAction, FbkAction, GainAction, BandAction, LoadAction>;

std::optional<ChannelSet> ParseChannelSet(std::string_view text);
// "PARA", "LSHF", "HSHF" as 0, 1, 2.
std::optional<int> ParseFilterType(std::string_view text);

// Every value in range; otherwise false with the reason. Nothing is sent for
// an action that fails here.
bool ValidateAction(const ReceiverAction& action, std::string& error);

// Edits the mirror's model as the panel edits its own, and returns what the
// panel would send. The action must have passed ValidateAction.
CommandList ApplyAction(EqModel& model, const ReceiverAction& action);

}  // namespace km730s::bridge
