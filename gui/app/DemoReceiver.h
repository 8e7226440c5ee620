#pragma once
// The receiver of --demo: the simulator, run inside the panel's own process
// on a loopback address for as long as the panel runs.
#include <cstdint>
#include <memory>
#include <string>

namespace km730s {

class Simulator;

class DemoReceiver {
 public:
  DemoReceiver();
  ~DemoReceiver();  // stops the simulator and joins its threads
  DemoReceiver(const DemoReceiver&) = delete;
  DemoReceiver& operator=(const DemoReceiver&) = delete;

  // Binds the simulator to kDemoReceiver and the port, starting from the
  // preset file when one is named; false with a reason.
  bool Start(uint16_t port, const std::string& stateFile, std::string* error);

 private:
  std::unique_ptr<Simulator> simulator_;
};

}  // namespace km730s
