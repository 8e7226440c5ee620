#pragma once
// The panel's command line.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "link/UdpSocket.h"

namespace km730s {

struct PanelOptions {
  std::optional<Ipv4> local;                   // --local: own address, bound by the link
  QString receiver = kDefaultReceiverAddress;  // --receiver: the address text to start from
  uint16_t port = kDefaultLinkPort;            // --port
  QString settingsFile;                        // --settings: an ini file as the profile
  QString screenshot;                          // --screenshot: grab the window and quit
  bool demo = false;                           // --demo
};

// Parses the arguments (program name first). On a bad option returns nothing
// and sets *error.
std::optional<PanelOptions> ParsePanelOptions(const QStringList& arguments, QString* error);

}  // namespace km730s
