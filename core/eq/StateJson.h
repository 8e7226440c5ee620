#pragma once
// The model as one JSON object, the shape every "--json" command prints:
// {"channels": [A, B], "device": {...}} (see docs/json.md).
#include <span>
#include <string>

#include "eq/EqModel.h"
#include "util/Json.h"

namespace km730s {

struct StateJsonOptions {
  bool channelSelection = false;  // add "channelSelection" (1 A, 2 B, 3 linked) at the top level
};

// The object itself, for callers that embed it in their own JSON.
Json StateJsonValue(const EqModel& model, StateJsonOptions options = {});

// Bands as the list of BAND objects ({"frequency", "gainStep", "qStep", "filterType"}).
Json BandListJson(std::span<const BandParams> bands);

// One line, no trailing newline.
std::string StateJson(const EqModel& model, StateJsonOptions options = {});

}  // namespace km730s
