// Many sessions on one link socket: each receiver's datagrams reach its own
// session only, a slow receiver holds up no other, discovery replies reach the
// search on the same socket, and every datagram can be observed.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "ReplyText.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"
#include "link/Discovery.h"
#include "link/Frame.h"
#include "link/LinkHub.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;
using test::kGenerous;
using test::Owner;

const Ipv4 kLocal{127, 0, 143, 1};

Ipv4 ReceiverAddress(int n) { return {127, 0, 143, static_cast<uint8_t>(10 + n)}; }

// Several simulators and one session each, all on one hub.
struct HubRig {
  HubRig(uint16_t port, int receivers, LinkTuning tuning = {}) : hub(std::make_shared<LinkHub>()) {
    SetLocalAddressOverride(kLocal);
    std::string error;
    EXPECT_TRUE(hub->Open(kLocal, port, &error)) << error;
    for (int i = 0; i < receivers; ++i) {
      SimulatorOptions options;
      options.address = Endpoint{ReceiverAddress(i), port}.AddressText();
      options.port = port;
      options.name = "RX" + std::to_string(i);
      sims.push_back(std::make_unique<Simulator>(options));
      EXPECT_TRUE(sims.back()->Start(&error)) << error;
      // Each receiver starts with its own gain, so a mixed-up reply shows.
      EXPECT_TRUE(sims.back()->Execute("gain A " + std::to_string(3 + i)));
      owners.push_back(std::make_unique<Owner>());
      links.push_back(std::make_unique<Link>(owners.back()->queue, ClockFunction{}, tuning));
    }
  }
  ~HubRig() {
    for (auto& link : links) link->Close();
  }
  bool OpenAll() {
    bool ok = true;
    for (std::size_t i = 0; i < links.size(); ++i) ok = links[i]->Open(hub, sims[i]->CurrentEndpoint()) && ok;
    return ok;
  }

  std::shared_ptr<LinkHub> hub;
  std::vector<std::unique_ptr<Simulator>> sims;
  std::vector<std::unique_ptr<Owner>> owners;
  std::vector<std::unique_ptr<Link>> links;
};

TEST(LinkHub, EverySessionReadsBackItsOwnReceiverOverOneSocket) {
  HubRig rig(43141, 4);
  ASSERT_TRUE(rig.OpenAll());
  EXPECT_EQ(rig.hub->SessionCount(), 4u);
  for (std::size_t i = 0; i < rig.links.size(); ++i) {
    ASSERT_TRUE(rig.owners[i]->WaitForReadBack()) << i;
    EXPECT_EQ(rig.owners[i]->model.link.gain[0], static_cast<int>(3 + i)) << i;
    // Every request went out from the one socket and named its port.
    const auto z = rig.sims[i]->WaitForPrefix("%Z,", kGenerous);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->from, (Endpoint{kLocal, 43141}));
    EXPECT_EQ(z->text, BuildStatusRequest(kLocal, 43141));
  }
  // An edit on one session reaches its receiver alone.
  EqModel& m = rig.owners[2]->model;
  m.Bank(0).liveBands[1].frequency = 4321;
  rig.links[2]->Enqueue(BandCommand(m, 0, 1));
  ASSERT_TRUE(rig.owners[2]->WaitFor<link_event::BandAcknowledged>());
  for (std::size_t i = 0; i < rig.sims.size(); ++i)
    EXPECT_EQ(rig.sims[i]->State().banks[0].liveBands[1].frequency == 4321, i == 2) << i;
  // A second session for the same receiver is refused.
  Owner other;
  Link duplicate(other.queue);
  EXPECT_FALSE(duplicate.Open(rig.hub, rig.sims[0]->CurrentEndpoint()));
  ASSERT_TRUE(other.WaitFor<link_event::SocketError>());
  duplicate.Close();
  // A session that closes leaves the others running.
  rig.links[0]->Close();
  EXPECT_EQ(rig.hub->SessionCount(), 3u);
  ASSERT_TRUE(rig.sims[1]->Execute("gain A 20"));
  ASSERT_TRUE(rig.owners[1]->WaitFor<link_event::Notice>());
  EXPECT_EQ(rig.owners[1]->model.link.gain[0], 20);
}

TEST(LinkHub, ABandCommandNeverWaitsBehindAnotherReceiversAcknowledgement) {
  LinkTuning patient;
  patient.maxBandCopies = 1000;  // two minutes of copies: the wait outlasts the test
  HubRig rig(43142, 2, patient);
  ASSERT_TRUE(rig.OpenAll());
  for (auto& owner : rig.owners) ASSERT_TRUE(owner->WaitForReadBack());
  ASSERT_TRUE(rig.links[0]->WaitUntilSent(kGenerous));
  // Receiver 0 goes quiet: its band command waits for an acknowledgement.
  const Endpoint quiet = rig.sims[0]->CurrentEndpoint();
  rig.sims[0]->Stop();
  rig.links[0]->Enqueue(BandCommand(rig.owners[0]->model, 0, 0));
  ASSERT_TRUE(test::WaitUntil([&] { return rig.links[0]->Bookkeeping().ackPending; }));
  rig.links[1]->Enqueue(BandCommand(rig.owners[1]->model, 0, 0));
  ASSERT_TRUE(rig.owners[1]->WaitFor<link_event::BandAcknowledged>());
  // Receiver 1 was acknowledged while receiver 0 still waited.
  EXPECT_TRUE(rig.links[0]->Bookkeeping().ackPending);
  // Receiver 0 comes back and acknowledges the next copy.
  SimulatorOptions options;
  options.address = quiet.AddressText();
  options.port = quiet.port;
  rig.sims[0] = std::make_unique<Simulator>(options);
  ASSERT_TRUE(rig.sims[0]->Start());
  ASSERT_TRUE(rig.owners[0]->WaitFor<link_event::BandAcknowledged>());
}

// A bare hub with recording handlers, for routing that the simulator never shows.
struct Recorder {
  void Add(const Datagram& d) {
    std::lock_guard lock(mutex);
    texts.push_back(d.data);
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex);
    return texts;
  }
  std::mutex mutex;
  std::vector<std::string> texts;
};

TEST(LinkHub, DiscoveryRepliesReachTheSinkAndStrangersNobody) {
  const uint16_t port = 43143;
  Recorder session, sink, observed;  // outlive the hub that reports to them
  LinkHub hub;
  ASSERT_TRUE(hub.Open(kLocal, port));
  UdpSocket known, stranger;
  ASSERT_TRUE(known.Open(ReceiverAddress(0), port));
  ASSERT_TRUE(stranger.Open(ReceiverAddress(1), port));
  ASSERT_TRUE(hub.Register({ReceiverAddress(0), port}, [&](const Datagram& d) { session.Add(d); }));
  hub.SetObserver([&](const DatagramEvent& e) {
    if (e.direction == DatagramDirection::kReceived) {
      std::lock_guard lock(observed.mutex);
      observed.texts.emplace_back(e.text);
    }
  });
  const Endpoint to{kLocal, port};
  const std::string level = test::Framed("K,01,8040,");
  const std::string reply = test::Framed("L,01,127.000.143.010:43143,RX0    ,KM-730S,");
  const std::string marker = test::Framed("N,01,00,11,0000,");
  // Without a sink the stranger's datagrams are dropped.
  stranger.SendTo(to, reply);
  stranger.SendTo(to, level);
  known.SendTo(to, marker);
  ASSERT_TRUE(test::WaitUntil([&] { return session.Texts().size() == 1; }));
  EXPECT_EQ(hub.DroppedCount(), 2u);

  ASSERT_TRUE(hub.SetDiscoverySink([&](const Datagram& d) { sink.Add(d); }));
  EXPECT_FALSE(hub.SetDiscoverySink([](const Datagram&) {}));
  known.SendTo(to, level);  // the session's alone
  known.SendTo(to, reply);  // both: the search asked everyone
  stranger.SendTo(to, reply);
  stranger.SendTo(to, "the rest of a split reply#");
  known.SendTo(to, marker);
  ASSERT_TRUE(test::WaitUntil([&] { return session.Texts().size() == 4; }));
  EXPECT_EQ(session.Texts(), (std::vector<std::string>{marker, level, reply, marker}));
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{reply, reply, "the rest of a split reply#"}));
  EXPECT_EQ(observed.Texts().size(), 8u);

  hub.ClearDiscoverySink();
  hub.Unregister({ReceiverAddress(0), port});
  known.SendTo(to, marker);
  stranger.SendTo(to, reply);
  ASSERT_TRUE(test::WaitUntil([&] { return hub.DroppedCount() == 4; }));
  EXPECT_EQ(session.Texts().size(), 4u);
  EXPECT_EQ(sink.Texts().size(), 3u);
}

TEST(LinkHub, ASearchRunsOverTheSocketOfALiveSession) {
  HubRig rig(43144, 3);
  ASSERT_TRUE(rig.links[0]->Open(rig.hub, rig.sims[0]->CurrentEndpoint()));
  ASSERT_TRUE(rig.owners[0]->WaitForReadBack());
  DeviceSearch search;
  search.SetLocalAddressSource([](Ipv4& out) {
    out = kLocal;
    return true;
  });
  std::string error;
  ASSERT_TRUE(search.Start(rig.hub, &error)) << error;
  ASSERT_TRUE(search.WaitForRows(3, kGenerous));
  std::set<std::string> found;
  const DeviceTable table = search.Table();
  for (const DeviceEntry& row : table.Rows()) found.insert(row.address + " " + row.name);
  EXPECT_EQ(found, (std::set<std::string>{"127.0.143.10 RX0    ", "127.0.143.11 RX1    ", "127.0.143.12 RX2    "}));
  search.Stop();
  // The session kept its receiver through the search.
  ASSERT_TRUE(rig.sims[0]->Execute("gain B 11"));
  ASSERT_TRUE(rig.owners[0]->WaitFor<link_event::Notice>());
  EXPECT_EQ(rig.owners[0]->model.link.gain[1], 11);
}

TEST(LinkHub, ASessionObserverSeesItsOwnTrafficInOrder) {
  Recorder sent, received;  // outlive the sessions that report to them
  HubRig rig(43145, 2);
  rig.links[0]->SetObserver([&](const DatagramEvent& e) {
    (e.direction == DatagramDirection::kSent ? sent : received)
        .Add(Datagram{std::string(e.text), e.text.size(), e.peer});
    EXPECT_EQ(e.peer, (Endpoint{ReceiverAddress(0), 43145}));
  });
  ASSERT_TRUE(rig.OpenAll());
  for (auto& owner : rig.owners) ASSERT_TRUE(owner->WaitForReadBack());
  const std::vector<std::string> out = sent.Texts();
  ASSERT_GE(out.size(), 23u);
  EXPECT_EQ(out[0], BuildStatusRequest(kLocal, 43145));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(out[1 + i], BuildPresetRequest(1, 1 + i / 10, 1 + i % 10));
  int presets = 0;
  for (const std::string& text : received.Texts()) presets += text.rfind("%Y,", 0) == 0 ? 1 : 0;
  EXPECT_EQ(presets, 20);
}

}  // namespace
}  // namespace km730s
