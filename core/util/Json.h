#pragma once
// JSON as every program prints it: nlohmann-json objects that keep their keys
// in the order they were added, dumped on one line.
#include <nlohmann/json.hpp>
#include <string>

namespace km730s {

using Json = nlohmann::ordered_json;

// One line, no trailing newline, non-ASCII text as UTF-8. Bytes that are not
// UTF-8 (a receiver's raw name) become U+FFFD, so the output always parses.
std::string DumpJson(const Json& value);

}  // namespace km730s
