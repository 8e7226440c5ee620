#include "cli/CliCommand.h"

namespace km730s::cli {
std::span<const CliCommand> OfflineCommands() { return {}; }
}  // namespace km730s::cli
