#include "cli/CliCommand.h"

namespace km730s::cli {
std::span<const CliCommand> OnlineCommands() { return {}; }
}  // namespace km730s::cli
