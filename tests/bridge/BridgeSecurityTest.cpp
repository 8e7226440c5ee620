// Who may change what: the token, same-origin requests, the host name, the
// command line's rules, and a WebSocket client too slow to keep up.
#include <fstream>

#include "BridgeTestSupport.h"
#include "ReceiverJson.h"
#include "link/Commands.h"

namespace km730s::test {
namespace {

constexpr const char* kToken = "correct-horse-battery";

std::string WriteTokenFile() {
  const std::string path = ::testing::TempDir() + "/bridge-token-" + std::to_string(::getpid());
  std::ofstream(path) << kToken << "\n";
  return path;
}

TEST(BridgeSecurityTest, WithATokenOnlyAuthorisedSameOriginRequestsChangeAnything) {
  BridgeRig rig(RigOptions{"127.0.132", 39132, {"SEC-1"}, {}, WriteTokenFile(), {}});
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.WaitAllReady());  // reading needs no token
  const std::string self = "http://" + rig.Host() + ":" + std::to_string(rig.HttpPort());
  const std::string bearer = std::string("Bearer ") + kToken;
  struct Case {
    const char* name;
    Headers headers;
    int status;
  } const cases[] = {
      {"no token", {}, 401},
      {"wrong token", {{"Authorization", "Bearer correct-horse-batterx"}}, 401},
      {"token as a prefix", {{"Authorization", "Bearer correct-horse"}}, 401},
      {"not a bearer", {{"Authorization", std::string("Basic ") + kToken}}, 401},
      {"foreign page", {{"Authorization", bearer}, {"Origin", "http://evil.example"}}, 403},
      {"foreign port", {{"Authorization", bearer}, {"Origin", "http://" + rig.Host() + ":1"}}, 403},
  };
  const std::size_t before = rig.Sim(0).ReceivedCount();
  const std::string target = "/api/receivers/" + rig.ReceiverId(0) + "/fbk";
  for (const Case& c : cases) {
    const HttpAnswer a = rig.Post(target, R"({"channel":"A","on":true})", c.headers);
    EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
    EXPECT_TRUE(a.json.contains("error")) << c.name;
    EXPECT_EQ(a.body.find(kToken), std::string::npos) << c.name;
  }
  EXPECT_EQ(HttpCall(rig.Host(), rig.HttpPort(), http::verb::put, "/api/receivers/" + rig.ReceiverId(0) + "/dat",
                     std::string(4436, '\0'), {}, "application/octet-stream")
                .status,
            401);
  EXPECT_TRUE(CommandsSince(rig.Sim(0), before).empty());

  EXPECT_EQ(rig.Post(target, R"({"channel":"A","on":true})", {{"Authorization", bearer}, {"Origin", self}}).status,
            200);
  EXPECT_EQ(rig.Post(target, R"({"channel":"B","on":true})", {{"Authorization", bearer}}).status, 200);
  EXPECT_TRUE(WaitUntil([&] { return rig.Sim(0).State().feedback == std::array<int, 2>{1, 1}; }));

  // OSC control carries the token as its last argument.
  asio::io_context io;
  asio::ip::udp::socket osc(io, asio::ip::udp::endpoint(asio::ip::make_address(rig.Host()), 0));
  const asio::ip::udp::endpoint oscTo(asio::ip::make_address(rig.Host()), rig.OscPort());
  const std::size_t beforeOsc = rig.Sim(0).ReceivedCount();
  osc.send_to(asio::buffer(OscBytes("/km730s/SEC-1/A/gain", {{'i', 9}})), oscTo);
  osc.send_to(asio::buffer(OscBytes("/km730s/SEC-1/A/gain", {{'i', 8}, {'s', 0, "wrong"}})), oscTo);
  osc.send_to(asio::buffer(OscBytes("/km730s/SEC-1/A/gain", {{'i', 7}, {'s', 0, kToken}})), oscTo);
  ASSERT_TRUE(WaitUntil([&] { return !CommandsSince(rig.Sim(0), beforeOsc).empty(); }));
  EXPECT_EQ(CommandsSince(rig.Sim(0), beforeOsc),
            std::vector<std::string>{BuildChannelGain(kDeviceAddress, 0, rig.Sim(0).State().echoValue[0], 7)});

  // The push stream opens to its own page and to scripts, never to a page elsewhere.
  WsClient foreign, own, script;
  EXPECT_FALSE(foreign.Connect(rig.Host(), rig.HttpPort(), "http://evil.example"));
  EXPECT_TRUE(own.Connect(rig.Host(), rig.HttpPort(), self));
  EXPECT_TRUE(script.Connect(rig.Host(), rig.HttpPort()));
}

TEST(BridgeSecurityTest, WithoutATokenOnlyAddressesAndLocalhostAreServed) {
  BridgeRig rig(RigOptions{"127.0.132", 39133, {"SEC-2"}, {}, {}, {}});
  ASSERT_TRUE(rig.Start());
  const std::string port = std::to_string(rig.HttpPort());
  struct Case {
    std::string host;
    int status;
  } const cases[] = {{rig.Host() + ":" + port, 200},
                     {"localhost:" + port, 200},
                     {"evil.example:" + port, 403},
                     {"localhost.evil.example", 403}};
  for (const Case& c : cases) {
    EXPECT_EQ(HttpCall(rig.Host(), rig.HttpPort(), http::verb::get, "/api/receivers", {}, {{"Host", c.host}}).status,
              c.status)
        << c.host;
  }
}

TEST(BridgeSecurityTest, TheCommandLineKeepsTheServersOnLoopbackUnlessToldHow) {
  const std::string tokenFile = WriteTokenFile();
  struct Case {
    std::vector<std::string> args;
    std::optional<int> exit;
  } const cases[] = {
      {{}, std::nullopt},
      {{"--http", "127.0.132.1:39180", "--osc", "127.0.132.1:39190"}, std::nullopt},
      {{"--http", "0.0.0.0:39180"}, 2},
      {{"--osc", "10.0.0.1:39190"}, 2},
      {{"--http", "0.0.0.0:39180", "--no-auth"}, std::nullopt},
      {{"--http", "0.0.0.0:39180", "--token-file", tokenFile}, std::nullopt},
      {{"--token-file", tokenFile, "--no-auth"}, 2},
      {{"--token", kToken}, 109},  // there is no way to give the token itself
      {{"--http", "127.0.132.1"}, 105},
      {{"--osc-allow", "10.0.0.0/33"}, 105},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"km730s-bridge"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    bridge::BridgeOptions options;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const auto exit = bridge::ParseBridgeOptions(static_cast<int>(argv.size()), argv.data(), options);
    const std::string printed = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(exit.has_value(), c.exit.has_value()) << words.size() << " " << printed;
    if (exit && c.exit) {
      EXPECT_NE(*exit, 0);
    }
    // The token from its file never shows (the refused --token echoes what was typed).
    const bool typedToken = !c.args.empty() && c.args[0] == "--token";
    if (!typedToken) {
      EXPECT_EQ(printed.find(kToken), std::string::npos);
    }
  }
}

TEST(BridgeSecurityTest, ASlowWebSocketClientKeepsOnlyTheNewestLevelAndIsDroppedWhenItFallsBehind) {
  BridgeRig rig(RigOptions{"127.0.132", 39134, {"SEC-3"}, {}, {}, {}});
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.WaitAllReady());
  WsClient slow;  // connects, then never reads
  ASSERT_TRUE(slow.Connect(rig.Host(), rig.HttpPort(), {}, 4096));
  ASSERT_TRUE(WaitUntil([&] {
    std::size_t n = 0;
    rig.OnOwner([&] { n = rig.App().Hub().ClientCount(); });
    return n == 1;
  }));
  bridge::ReceiverRecord* record = nullptr;
  rig.OnOwner([&] { record = rig.App().Mirror().Find(rig.ReceiverId(0)); });
  ASSERT_NE(record, nullptr);
  // Levels replace each other in the queue: however many, the client stays.
  rig.OnOwner([&] {
    for (int i = 0; i < 20000; ++i) rig.App().Hub().OnLevel(*record);
  });
  std::size_t clients = 0, dropped = 0;
  rig.OnOwner([&] { clients = rig.App().Hub().ClientCount(); });
  EXPECT_EQ(clients, 1u);
  // Other messages pile up until the queue's bound, then the client goes.
  const Json big = Json{{"padding", std::string(16 * 1024, 'x')}};
  rig.OnOwner([&] {
    for (int i = 0; i < 2000 && rig.App().Hub().ClientCount() > 0; ++i) rig.App().Hub().OnSummary(*record, big);
    clients = rig.App().Hub().ClientCount();
    dropped = rig.App().Hub().DroppedCount();
  });
  EXPECT_EQ(clients, 0u);
  EXPECT_EQ(dropped, 1u);
}

}  // namespace
}  // namespace km730s::test
