#pragma once
// The model as one JSON object, the shape every "--json" command prints:
// {"channels": [A, B], "device": {...}} (see docs/json.md).
#include <string>
#include <string_view>

#include "eq/EqModel.h"

namespace km730s {

struct StateJsonOptions {
  bool channelSelection = false;  // add "channelSelection" (1 A, 2 B, 3 linked) at the top level
};

// One line, no trailing newline.
std::string StateJson(const EqModel& model, StateJsonOptions options = {});

// A JSON string literal (with its quotes). Valid UTF-8 passes through; control
// characters and bytes that are not UTF-8 become \u00XX, so the output always parses.
std::string JsonString(std::string_view text);

}  // namespace km730s
