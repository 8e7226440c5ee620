// km730s-sim: a KM730S receiver on a loopback address, driven from standard
// input like the device's front panel.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimCommandLine.h"
#include "sim/Simulator.h"

using namespace km730s;

int main(int argc, char** argv) {
  SimulatorOptions options;
  if (const auto code = ParseSimulatorCommandLine(argc, argv, options)) return *code;

  // Signals are taken by sigwait below; block them before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Simulator simulator(options);
  std::string error;
  if (!simulator.Start(&error)) {
    std::fprintf(stderr, "km730s-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("km730s-sim listening on %s\n", simulator.CurrentEndpoint().ToString().c_str());
  std::fflush(stdout);

  std::thread([&simulator] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::string why;
      if (!simulator.Execute(line, &why)) std::fprintf(stderr, "km730s-sim: %s\n", why.c_str());
      if (simulator.QuitRequested()) {
        ::kill(::getpid(), SIGTERM);
        return;
      }
    }
    // End of input (started in the background): keep serving until a signal.
  }).detach();

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.Stop();
  std::fflush(nullptr);
  // The input thread may still sit in a read; end without unwinding it.
  std::_Exit(0);
}
