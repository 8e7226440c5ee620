#pragma once
// The command line of km730s-sim.
#include <optional>

#include "sim/Simulator.h"

namespace km730s {

// Fills `options`; returns an exit code when the program should end at once
// (0 after --help or --version, 2 after a usage error, said on stderr).
std::optional<int> ParseSimulatorCommandLine(int argc, char** argv, SimulatorOptions& options);

}  // namespace km730s
