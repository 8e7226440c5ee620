#include "util/Json.h"

namespace km730s {

std::string DumpJson(const Json& value) {
  try {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const Json::exception&) {
    return "null";  // not reached with the replace handler; our code throws nothing
  }
}

}  // namespace km730s
