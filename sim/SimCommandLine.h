#pragma once
// The command line of km730s-sim.
#include <optional>

#include "sim/Simulator.h"

namespace km730s {

struct SimCommandLine {
  SimulatorOptions options;  // the first receiver's; the others follow on consecutive addresses
  int count = 1;
  bool nameGiven = false;  // --name keeps one name for all; else RX0001, RX0002, ...
};

// Fills `line`; returns an exit code when the program should end at once
// (0 after --help or --version, 2 after a usage error, said on stderr).
std::optional<int> ParseSimulatorCommandLine(int argc, char** argv, SimCommandLine& line);

}  // namespace km730s
