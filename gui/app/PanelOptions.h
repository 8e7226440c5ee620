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
  QString settingsFile;                        // --settings: an ini file as the profile (--demo: DemoProfilePath)
  QString screenshot;                          // --screenshot: grab the window (or its open dialog) and quit
  int screenshotDelayMs = 300;                 // --screenshot-delay
  bool demo = false;                           // --demo: an in-process simulator on kDemoReceiver
  bool openAtStart = false;                    // --demo-connect: open the receiver without the search dialog
  bool searchOnOpen = false;                   // --demo-search: the search dialog starts searching by itself
  QString demoState;                           // --demo-state: the demo receiver starts from this .dat file
  // The start-up Connect, 200 ms after the window is up. The command line
  // always asks for it; windows built by tests run Connect themselves.
  bool connectAtStart = false;
};

// Where --demo runs its simulator, and the panel's own address then.
inline constexpr const char* kDemoReceiver = "127.0.0.2";
inline constexpr Ipv4 kDemoLocal{127, 0, 0, 1};

// The profile --demo uses unless --settings names one: never the real profile.
QString DemoProfilePath();

// Parses the arguments (program name first). On a bad option returns nothing
// and sets *error.
std::optional<PanelOptions> ParsePanelOptions(const QStringList& arguments, QString* error);

}  // namespace km730s
