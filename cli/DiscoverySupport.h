#pragma once
// Pieces shared by discover, set-ip and update.
#include "cli/CliCommand.h"

namespace km730s::cli {

void AddSetIpCommand(CommandSet& set);   // SetIpCommand.cpp
void AddUpdateCommand(CommandSet& set);  // UpdateCommand.cpp

}  // namespace km730s::cli
