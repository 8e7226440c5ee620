#pragma once
// The OSC address space of control messages, as receiver actions:
//   /km730s/{id}/{A|B|AB}/preset i      1..10, as the front panel numbers them
//   /km730s/{id}/{A|B|AB}/fbk i         0 or 1
//   /km730s/{id}/{A|B}/gain i           attenuation 0..30
//   /km730s/{id}/{A|B|AB}/band/{1..10}/freq i | gain f | q f | type s
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReceiverActions.h"

namespace km730s::bridge {

// One decoded argument: a number (i, f, d, h) or a string (s, S).
struct OscArgument {
  std::optional<double> number;
  std::optional<std::string> text;
};

struct OscCommand {
  std::string receiverPattern;  // the {id} part, an OSC pattern
  ReceiverAction action;
};

// The path split on "/" (empty parts dropped).
std::vector<std::string_view> OscPathParts(std::string_view path);

// A control message as an action; nothing (and a reason) for anything else.
std::optional<OscCommand> OscCommandFrom(std::string_view path, const std::vector<OscArgument>& arguments,
                                         std::string& error);

}  // namespace km730s::bridge
