#pragma once
// The km730s-sim program around a group of receivers: the ready lines,
// front-panel actions from standard input, and the end on quit, SIGINT or
// SIGTERM.
#include <vector>

#include "sim/Simulator.h"

namespace km730s {

// Runs the receivers until quit or a stop signal; the exit code. Call it
// before any other thread is started, as it takes the stop signals for itself.
int RunSimulators(std::vector<SimulatorOptions> receivers);

}  // namespace km730s
