// km730s-bridge: holds links to many receivers and serves them over HTTP,
// WebSocket and OSC, with a web dashboard.
#include <cstdio>

#include "BridgeApp.h"
#include "BridgeOptions.h"

using namespace km730s;

int main(int argc, char** argv) {
  bridge::BridgeOptions options;
  if (const auto code = bridge::ParseBridgeOptions(argc, argv, options)) return *code;
  if (options.local) SetLocalAddressOverride(options.local);
  bridge::BridgeApp app(options);
  std::string error;
  if (!app.Start(error)) {
    std::fprintf(stderr, "km730s-bridge: %s\n", error.c_str());
    return 1;
  }
  if (!options.quiet) {
    std::printf("km730s-bridge: %zu receivers; dashboard and API on http://%s:%u/, OSC on udp %s:%u\n",
                options.receivers.size(), Endpoint{options.http.address, 0}.AddressText().c_str(), app.HttpPort(),
                Endpoint{options.osc.address, 0}.AddressText().c_str(), app.OscPort());
    std::fflush(stdout);
  }
  app.Run();
  return 0;
}
