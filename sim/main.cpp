// km730s-sim: a KM730S receiver (or many) on a loopback address, driven from
// standard input like the device's front panel.
#include <cstdio>
#include <string>

#include "sim/SimCommandLine.h"
#include "sim/SimProgram.h"
#include "sim/SimulatorGroup.h"

using namespace km730s;

int main(int argc, char** argv) {
  SimCommandLine line;
  if (const auto code = ParseSimulatorCommandLine(argc, argv, line)) return *code;
  std::string why;
  const auto receivers = PlanReceivers(line.options, line.count, line.nameGiven, &why);
  if (!receivers) {
    std::fprintf(stderr, "km730s-sim: %s (see km730s-sim --help)\n", why.c_str());
    return 2;
  }
  return RunSimulators(*receivers);
}
