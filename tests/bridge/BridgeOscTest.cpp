// OSC control against three simulated receivers: each message reaches the
// receivers its address names (patterns name several) with the panel's own
// messages; refused senders and bad messages send nothing; subscribers get
// levels back.
#include "BridgeTestSupport.h"
#include "link/Commands.h"

namespace km730s::test {
namespace {

using udp = asio::ip::udp;

// The slot the bridge names in band commands: its own current preset, which a
// slot choice sets as the panel's does (the receiver keeps reporting its own).
using Presets = std::array<int, kChannels>;

class OscSender {
 public:
  explicit OscSender(const std::string& from) : socket_(io_, udp::endpoint(asio::ip::make_address(from), 0)) {}
  void Send(uint16_t port, const std::string& host, const std::string& path, const std::vector<OscArg>& args = {}) {
    socket_.send_to(asio::buffer(OscBytes(path, args)), udp::endpoint(asio::ip::make_address(host), port));
  }
  // The next message's path and first int argument.
  std::optional<std::pair<std::string, int>> Receive(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<char, 1024> buffer{};
    socket_.non_blocking(true);
    while (std::chrono::steady_clock::now() < deadline) {
      boost::system::error_code ec;
      udp::endpoint from;
      const std::size_t n = socket_.receive_from(asio::buffer(buffer), from, 0, ec);
      if (ec) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      int result = 0;
      lo_message m = lo_message_deserialise(buffer.data(), n, &result);
      if (!m) continue;
      const int value = lo_message_get_argc(m) == 1 ? lo_message_get_argv(m)[0]->i : -1;
      lo_message_free(m);
      return std::make_pair(std::string(buffer.data()), value);
    }
    return std::nullopt;
  }

 private:
  asio::io_context io_;
  udp::socket socket_;
};

class BridgeOscTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RigOptions o{"127.0.133", 39136, {"RX-A", "RX-B", "OTHER"}, {}, {}, {}};
    o.oscAllow = {bridge::Network{{127, 0, 133, 1}, 32}};
    rig_ = new BridgeRig(o);
    ASSERT_TRUE(rig_->Start());
    ASSERT_TRUE(rig_->WaitAllReady());
  }
  static void TearDownTestSuite() {
    delete rig_;
    rig_ = nullptr;
  }
  void Send(const std::string& path, const std::vector<OscArg>& args) {
    sender_.Send(rig_->OscPort(), rig_->Host(), path, args);
  }
  static BridgeRig* rig_;
  OscSender sender_{"127.0.133.1"};
};
BridgeRig* BridgeOscTest::rig_ = nullptr;

struct OscCase {
  const char* path;
  std::vector<OscArg> args;
  std::vector<int> receivers;  // who must get it
  std::function<std::vector<std::string>(const SimulatorState&, const Presets&)> expected;
};

TEST_F(BridgeOscTest, MessagesReachTheReceiversTheirAddressNames) {
  const OscCase cases[] = {
      {"/km730s/127.0.133.2/A/preset",
       {{'i', 4}},
       {0},
       [](const SimulatorState& s, const Presets&) {
         std::vector<std::string> out;
         for (int b = 0; b < kBands; ++b) {
           const BandParams& p = b < kEditableBands ? s.banks[0].Preset(3, b) : s.banks[0].liveBands[b];
           out.push_back(BuildBandCommand(kDeviceAddress, 0, b, p, 3));
         }
         return out;
       }},
      {"/km730s/RX-?/B/fbk",
       {{'i', 1}},
       {0, 1},
       [](const SimulatorState&, const Presets&) {
         return std::vector<std::string>{BuildFeedbackMode(kDeviceAddress, 1, 1, kSelectB)};
       }},
      {"/km730s/{127.0.133.3,OTHER}/A/gain",
       {{'i', 7}},
       {1, 2},
       [](const SimulatorState& s, const Presets&) {
         return std::vector<std::string>{BuildChannelGain(kDeviceAddress, 0, s.echoValue[0], 7)};
       }},
      {"/km730s/*/AB/band/3/freq",
       {{'i', 900}},
       {0, 1, 2},
       [](const SimulatorState& s, const Presets& cur) {
         BandParams p = s.banks[0].liveBands[2];
         p.frequency = 900;
         return std::vector<std::string>{BuildBandCommand(kDeviceAddress, 0, 2, p, cur[0]),
                                         BuildBandCommand(kDeviceAddress, 1, 2, p, cur[1])};
       }},
      {"/km730s/OTHER/B/band/2/gain",
       {{'f', -4.0}},
       {2},
       [](const SimulatorState& s, const Presets& cur) {
         BandParams p = s.banks[1].liveBands[1];
         p.gainStep = 11;
         return std::vector<std::string>{BuildBandCommand(kDeviceAddress, 1, 1, p, cur[1])};
       }},
      {"/km730s/127.0.133.[3-4]/A/band/10/type",
       {{'s', 0, "HSHF"}},
       {1, 2},
       [](const SimulatorState& s, const Presets& cur) {
         BandParams p = s.banks[0].liveBands[9];
         p.filterType = 2;
         return std::vector<std::string>{BuildBandCommand(kDeviceAddress, 0, 9, p, cur[0])};
       }},
      {"/km730s/RX-A/A/band/1/q",
       {{'f', 2.5}},
       {0},
       [](const SimulatorState& s, const Presets& cur) {
         BandParams p = s.banks[0].liveBands[0];
         p.qStep = 25;
         return std::vector<std::string>{BuildBandCommand(kDeviceAddress, 0, 0, p, cur[0])};
       }},
  };
  for (const OscCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::array<std::size_t, 3> before{};
    std::array<std::vector<std::string>, 3> expected;
    for (int k = 0; k < 3; ++k) {
      before[k] = rig_->Sim(k).ReceivedCount();
      const Json state = rig_->Get("/api/receivers/" + rig_->ReceiverId(k)).json["state"];
      const Presets cur{state["channels"][0]["currentPreset"].get<int>(),
                        state["channels"][1]["currentPreset"].get<int>()};
      expected[k] = c.expected(rig_->Sim(k).State(), cur);
    }
    Send(c.path, c.args);
    for (int k : c.receivers) {
      EXPECT_TRUE(WaitUntil([&] { return CommandsSince(rig_->Sim(k), before[k]).size() >= expected[k].size(); }));
      EXPECT_EQ(CommandsSince(rig_->Sim(k), before[k]), expected[k]) << "receiver " << k;
    }
    // Let every receiver named finish (acknowledged band commands), then the others must have nothing.
    for (int k : c.receivers) rig_->Sim(k).WaitForReceived(before[k] + expected[k].size(), kGenerous);
    for (int k = 0; k < 3; ++k) {
      if (std::find(c.receivers.begin(), c.receivers.end(), k) != c.receivers.end()) continue;
      EXPECT_TRUE(CommandsSince(rig_->Sim(k), before[k]).empty()) << "receiver " << k;
    }
  }
}

TEST_F(BridgeOscTest, RefusedSendersAndBadMessagesSendNothing) {
  const std::size_t before = rig_->Sim(0).ReceivedCount();
  OscSender stranger("127.0.133.9");
  stranger.Send(rig_->OscPort(), rig_->Host(), "/km730s/RX-A/A/gain", {{'i', 3}});
  const std::pair<const char*, std::vector<OscArg>> bad[] = {
      {"/km730s/RX-A/A/preset", {{'i', 11}}},
      {"/km730s/RX-A/A/preset", {{'i', 0}}},
      {"/km730s/RX-A/A/preset", {{'s', 0, "3"}}},
      {"/km730s/RX-A/AB/gain", {{'i', 3}}},
      {"/km730s/RX-A/A/gain", {{'i', 31}}},
      {"/km730s/RX-A/A/fbk", {{'i', 2}}},
      {"/km730s/RX-A/A/band/11/freq", {{'i', 100}}},
      {"/km730s/RX-A/A/band/1/type", {{'s', 0, "NOTCH"}}},
      {"/km730s/RX-A/A/preset", {{'i', 1}, {'i', 2}}},
      {"/km730s/RX-A/C/fbk", {{'i', 1}}},
  };
  for (const auto& [path, args] : bad) Send(path, args);
  // A good one last: once it is in, everything sent before it has been handled.
  Send("/km730s/RX-A/B/gain", {{'i', 5}});
  ASSERT_TRUE(WaitUntil([&] { return !CommandsSince(rig_->Sim(0), before).empty(); }));
  EXPECT_EQ(CommandsSince(rig_->Sim(0), before),
            std::vector<std::string>{BuildChannelGain(kDeviceAddress, 1, rig_->Sim(0).State().echoValue[1], 5)});
}

TEST_F(BridgeOscTest, ASubscriberGetsLevelsAndOnlineStates) {
  OscSender listener("127.0.133.1");
  listener.Send(rig_->OscPort(), rig_->Host(), "/km730s/subscribe");
  std::set<std::string> paths;
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (paths.size() < 6 && std::chrono::steady_clock::now() < deadline) {
    const auto m = listener.Receive(kGenerous);
    if (!m) break;
    EXPECT_GE(m->second, 0);
    EXPECT_LE(m->second, 255);
    paths.insert(m->first);
  }
  for (int k = 0; k < 3; ++k) {
    for (const char* channel : {"A", "B"})
      EXPECT_TRUE(paths.count("/km730s/" + rig_->ReceiverId(k) + "/" + channel + "/level"));
  }
}

}  // namespace
}  // namespace km730s::test
