#pragma once
// The dashboard files built into the program.
#include <optional>
#include <string_view>

namespace km730s::bridge {

struct WebAsset {
  std::string_view contentType;
  std::string_view bytes;
};

// "/" is index.html; nothing for a name that is not built in.
std::optional<WebAsset> FindWebAsset(std::string_view path);

}  // namespace km730s::bridge
