// A receiver that stops goes offline while the others stay online, and comes
// back by itself, read back again, when it is switched on again.
#include "BridgeTestSupport.h"

namespace km730s::test {
namespace {

constexpr std::chrono::seconds kReconnectDeadline{60};

TEST(BridgeReconnectTest, AStoppedReceiverGoesOfflineAndComesBackByItself) {
  BridgeRig rig(RigOptions{"127.0.135", 39135, {"STAY", "LEAVE"}, {}, {}, {}});
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.WaitAllReady());
  WsClient ws;
  ASSERT_TRUE(ws.Connect(rig.Host(), rig.HttpPort()));
  const std::string leaving = rig.ReceiverId(1);

  rig.StopSim(1);
  const auto offline = ws.NextWhere(
      [&](const Json& m) { return m["type"] == "online" && m["id"] == leaving && !m["online"].get<bool>(); },
      kReconnectDeadline);
  ASSERT_TRUE(offline);
  EXPECT_EQ((*offline)["state"], "offline");
  const Json gone = rig.Summary(1);
  EXPECT_FALSE(gone["online"].get<bool>());
  EXPECT_TRUE(gone["offlineSince"].is_string());
  EXPECT_TRUE(rig.Summary(0)["online"].get<bool>());
  EXPECT_EQ(rig.Post("/api/receivers/" + leaving + "/fbk", R"({"channel":"A","on":true})").status, 409);

  ASSERT_TRUE(rig.RestartSim(1));
  const auto back = ws.NextWhere(
      [&](const Json& m) { return m["type"] == "online" && m["id"] == leaving && m["online"].get<bool>(); },
      kReconnectDeadline);
  ASSERT_TRUE(back);
  EXPECT_TRUE(WaitUntil([&] { return rig.Summary(1)["readBack"].get<bool>(); }));
  EXPECT_TRUE(rig.Summary(1)["offlineSince"].is_null());
  // The new receiver got the whole read-back and takes commands again.
  EXPECT_TRUE(rig.Sim(1).WaitForPrefix("%Y,01,02,0A", std::chrono::seconds(10)));
  EXPECT_EQ(rig.Post("/api/receivers/" + leaving + "/fbk", R"({"channel":"A","on":true})").status, 200);
  EXPECT_TRUE(WaitUntil([&] { return rig.Sim(1).State().feedback[0] == 1; }));
}

TEST(BridgeReconnectTest, DiscoveryFindsEveryReceiverOnTheLocalNetwork) {
  RigOptions o{"127.0.139", 39139, {"FOUND-1", "FOUND-2", "FOUND-3"}, {}, {}, {}};
  o.discover = true;
  BridgeRig rig(o);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.WaitAllReady());
  const HttpAnswer list = rig.Get("/api/receivers");
  ASSERT_EQ(list.json.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.Summary(k)["name"], rig.SimOptions(k).name);
}

}  // namespace
}  // namespace km730s::test
