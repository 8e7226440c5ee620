#pragma once
// A main window linked to a simulated receiver on loopback, and the command
// texts the window is expected to send.
#include <QtTest>
#include <chrono>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "controls/CSkinButton.h"
#include "link/Commands.h"
#include "sim/Simulator.h"

namespace km730s {

// Where one test program's panels and simulators live: its own loopback
// addresses and port, apart from every other test program.
struct LinkPlace {
  Ipv4 local;              // the panel
  std::string simNetwork;  // the simulators: this prefix and a last octet
  uint16_t port;
};

struct LinkedPanel {
  LinkPlace place;
  int selection;
  Simulator sim;
  TestPanel panel;

  LinkedPanel(const LinkPlace& place, int lastOctet, int selection)
      : place(place),
        selection(selection),
        sim(SimOptions(place, lastOctet)),
        panel(Profile("strcontroltype", QString::number(selection)), PanelOptionsFor(place)) {}

  static PanelOptions PanelOptionsFor(const LinkPlace& place) {
    PanelOptions options;
    options.local = place.local;
    options.port = place.port;
    return options;
  }

  static SimulatorOptions SimOptions(const LinkPlace& place, int lastOctet) {
    SimulatorOptions options;
    options.address = place.simNetwork + std::to_string(lastOctet);
    options.port = place.port;
    options.noReports = true;
    return options;
  }

  Ipv4 SimAddress() const { return sim.CurrentEndpoint().address; }

  // Opens the window's link to the simulator and waits until the read-back of
  // the connect has gone out.
  bool Connect() {
    using namespace std::chrono_literals;
    std::string error;
    if (!sim.Start(&error)) {
      qWarning("simulator: %s", error.c_str());
      return false;
    }
    if (!panel.window->OpenLink(SimAddress())) return false;
    QDeadlineTimer deadline(15000);
    while (!panel.window->IsConnected() && !deadline.hasExpired()) QTest::qWait(10);
    while (panel.window->IsConnected() && !panel.window->link()->WaitUntilSent(0ms) && !deadline.hasExpired()) {
      QTest::qWait(10);
    }
    // The read-back's second status reply puts the window on the receiver's
    // view and lights the indicator; then take the profile's view back so the
    // receiver reports it too, and let that go out.
    auto* indicator = panel.window->ControlAs<CSkinButton>(1154);
    while (!(indicator && indicator->GetCheck()) && !deadline.hasExpired()) QTest::qWait(10);
    panel.window->SelectChannel(selection);
    while (!panel.window->link()->WaitUntilSent(0ms) && !deadline.hasExpired()) QTest::qWait(10);
    return panel.window->IsConnected() && !deadline.hasExpired();
  }

  // The commands (status requests aside) the simulator got from log position
  // `from` on, waiting until there are at least `count`.
  std::vector<std::string> Commands(std::size_t from, std::size_t count) {
    std::vector<std::string> texts;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
      texts.clear();
      for (const ReceivedMessage& m : sim.Received()) {
        if (m.index >= from && !m.dropped && m.text.rfind("%Z,", 0) != 0) texts.push_back(m.text);
      }
      if (texts.size() >= count) break;
      QTest::qWait(10);
    }
    return texts;
  }

  // The simulator's log position once everything queued has gone out (band
  // commands wait for their acknowledgements, so the simulator has them).
  std::size_t Settled() {
    using namespace std::chrono_literals;
    QDeadlineTimer deadline(15000);
    while (!panel.window->link()->WaitUntilSent(0ms) && !deadline.hasExpired()) QTest::qWait(10);
    return sim.ReceivedCount();
  }

  // Everything the window sent from log position `from` on, once it has all gone out.
  std::vector<std::string> CommandsWhenSent(std::size_t from) {
    Settled();
    return Commands(from, 0);
  }
};

inline std::string Band(const EqModel& model, int channel, int band) {
  const PresetBank& bank = model.Bank(channel);
  return BuildBandCommand(kDeviceAddress, channel, band, bank.liveBands[band], bank.currentPreset);
}

inline std::string Feedback(const EqModel& model, int channel) {
  return BuildFeedbackMode(kDeviceAddress, channel, model.link.feedback[channel], model.channelSelection);
}

inline std::string Gain(const EqModel& model, int channel) {
  return BuildChannelGain(kDeviceAddress, channel, model.link.echoValue[channel], model.link.gain[channel]);
}

inline std::vector<std::string> BothChannels(const EqModel& model) {
  std::vector<std::string> texts;
  for (int b = 0; b < kBands; ++b) {
    texts.push_back(Band(model, 0, b));
    texts.push_back(Band(model, 1, b));
  }
  for (int c = 0; c < kChannels; ++c) texts.push_back(Feedback(model, c));
  for (int c = 0; c < kChannels; ++c) texts.push_back(Gain(model, c));
  return texts;
}

inline void Unlock(CPanelDlg& w, int slot) {
  w.SelectPreset(slot);
  w.ToggleClearEq();
}

}  // namespace km730s
