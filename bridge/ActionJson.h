#pragma once
// The JSON bodies of the POST requests as receiver actions.
#include <optional>
#include <string>
#include <string_view>

#include "ReceiverActions.h"
#include "ReceiverMirror.h"

namespace km730s::bridge {

// "preset", "fbk", "gain" or "band" with its body; nothing (and the reason)
// for an unknown name, a missing field or a field of the wrong type. Ranges are
// checked later by ValidateAction.
std::optional<ReceiverAction> ActionFromJson(std::string_view name, const Json& body, std::string& error);
bool IsJsonAction(std::string_view name);

}  // namespace km730s::bridge
