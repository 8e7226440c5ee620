#include "app/DemoReceiver.h"

#include "app/PanelOptions.h"
#include "sim/Simulator.h"

namespace km730s {

DemoReceiver::DemoReceiver() = default;

DemoReceiver::~DemoReceiver() {
  if (simulator_) simulator_->Stop();
}

bool DemoReceiver::Start(uint16_t port, const std::string& stateFile, std::string* error) {
  SimulatorOptions options;
  options.address = kDemoReceiver;
  options.port = port;
  options.stateFile = stateFile;
  // Levels follow the simulator's own signal, so the meters move.
  simulator_ = std::make_unique<Simulator>(options);
  return simulator_->Start(error);
}

}  // namespace km730s
