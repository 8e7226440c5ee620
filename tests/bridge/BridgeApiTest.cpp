// The bridge against three simulated receivers: read-back, the API's answers,
// every command reaching its receiver alone with the panel's messages, bad
// requests changing nothing, the WebSocket stream and preset files.
#include "BridgeTestSupport.h"
#include "eq/PresetFile.h"
#include "link/Commands.h"

namespace km730s::test {
namespace {

// The tests share one rig, and changes made to a receiver by one test are still there in the next.
// Expected values are therefore taken from State() at the time, not from fixed starting values.
class BridgeApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rig_ = new BridgeRig(RigOptions{"127.0.131", 39131, {"RX-A", "RX-B", "OTHER"}, {{127, 0, 131, 50}}, {}, {}});
    ASSERT_TRUE(rig_->Start());
    // Waits for the read-back here, because the tests compare the bridge's copy with the
    // simulators without waiting first.
    ASSERT_TRUE(rig_->WaitAllReady());
  }
  static void TearDownTestSuite() {
    delete rig_;
    rig_ = nullptr;
  }
  static BridgeRig* rig_;
};
BridgeRig* BridgeApiTest::rig_ = nullptr;

// Takes each simulator's own state as the truth and compares the bridge's JSON with it, so a
// mix-up between receivers shows as a wrong value.
TEST_F(BridgeApiTest, EveryReceiverIsReadBackAndAnswersWithItsOwnState) {
  const HttpAnswer list = rig_->Get("/api/receivers");
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.json.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    Simulator& sim = rig_->Sim(k);
    // The whole read-back went out: twenty preset requests.
    int presetRequests = 0;
    for (const ReceivedMessage& m : sim.Received()) presetRequests += m.text.rfind("%Y,", 0) == 0;
    // Two channels with ten slots each make twenty. The check allows more, since a repeated
    // request is counted again.
    EXPECT_GE(presetRequests, 20);

    const HttpAnswer detail = rig_->Get("/api/receivers/" + rig_->ReceiverId(k));
    ASSERT_EQ(detail.status, 200);
    const SimulatorState s = sim.State();
    const Json& summary = detail.json["summary"];
    EXPECT_EQ(summary["name"], rig_->SimOptions(k).name);
    EXPECT_EQ(summary["model"], "KM-730S");
    EXPECT_EQ(summary["state"], "online");
    EXPECT_EQ(summary["port"], 39131);
    const Json& state = detail.json["state"];
    for (int c = 0; c < kChannels; ++c) {
      // The JSON counts presets from 0, like the state, so no offset is needed.
      EXPECT_EQ(summary["reportedPreset"][c], s.banks[c].currentPreset);
      EXPECT_EQ(summary["gain"][c], s.gain[c]);
      EXPECT_EQ(summary["feedback"][c], s.feedback[c]);
      const Json& channel = state["channels"][c];
      for (int slot = 0; slot < kSlots; ++slot) {
        for (int b = 0; b < kBands; ++b) {
          const BandParams& want = s.banks[c].Preset(slot, b);
          const Json& got = channel["presets"][slot][b];
          // ASSERT ends the test at the first wrong band; otherwise one shifted slot could fill
          // the output with up to 200 bands per receiver.
          ASSERT_EQ(got["frequency"], want.frequency) << "receiver " << k << " channel " << c << " slot " << slot;
          ASSERT_EQ(got["gainStep"], want.gainStep);
          ASSERT_EQ(got["qStep"], want.qStep);
        }
      }
      EXPECT_EQ(channel["liveBands"][0]["frequency"], s.banks[c].liveBands[0].frequency);
    }
  }
  // Index 3 is the extra address: it is listed, but does not come online.
  EXPECT_EQ(list.json[3]["state"], "connecting");
  EXPECT_FALSE(list.json[3]["online"].get<bool>());
  EXPECT_EQ(rig_->Get("/api/receivers/127.0.131.99").status, 404);
}

// One POST, and the messages the panel sends for the same action, built from
// the receiver's state before it.
struct CommandCase {
  const char* name;
  // The last part of the request path, after the receiver's id.
  const char* action;
  const char* body;
  // Called before the POST, because some messages carry values from the old state, such as the
  // echo value in a gain command or the current preset in a band command.
  std::function<std::vector<std::string>(const SimulatorState&)> expected;
  // Called with a fresh state after the messages have arrived, to show that the receiver acted on
  // them.
  std::function<bool(const SimulatorState&)> reached;
};

// Choosing a slot takes one band command for each of the ten bands, in band order, and every one
// carries the slot number. The order matters because the test compares the whole list.
std::vector<std::string> SlotChoice(const SimulatorState& s, int channel, int slot) {
  std::vector<std::string> out;
  for (int b = 0; b < kBands; ++b) {
    const PresetBank& bank = s.banks[channel];
    // Only the editable bands come from the chosen slot; the remaining ones are sent with their
    // live values, so the choice leaves them unchanged.
    const BandParams& params = b < kEditableBands ? bank.Preset(slot, b) : bank.liveBands[b];
    out.push_back(BuildBandCommand(kDeviceAddress, channel, b, params, slot));
  }
  return out;
}

TEST_F(BridgeApiTest, EachCommandReachesItsReceiverAloneWithThePanelsMessages) {
  const CommandCase cases[] = {
      {"slot choice A", "preset", R"({"channel":"A","slot":3})",
       [](const SimulatorState& s) { return SlotChoice(s, 0, 3); },
       [](const SimulatorState& s) { return s.banks[0].liveBands[2] == s.banks[0].Preset(3, 2); }},
      {"slot choice B", "preset", R"({"channel":"B","slot":6})",
       [](const SimulatorState& s) { return SlotChoice(s, 1, 6); },
       [](const SimulatorState& s) { return s.banks[1].liveBands[4] == s.banks[1].Preset(6, 4); }},
      {"FBK B on", "fbk", R"({"channel":"B","on":true})",
       [](const SimulatorState&) {
         return std::vector<std::string>{BuildFeedbackMode(kDeviceAddress, 1, 1, kSelectB)};
       },
       [](const SimulatorState& s) { return s.feedback[1] == 1; }},
      {"FBK both on", "fbk", R"({"channel":"AB","on":true})",
       [](const SimulatorState&) {
         // Switching both channels takes two messages, A before B, and both carry the linked
         // selection.
         return std::vector<std::string>{BuildFeedbackMode(kDeviceAddress, 0, 1, kSelectLinked),
                                         BuildFeedbackMode(kDeviceAddress, 1, 1, kSelectLinked)};
       },
       [](const SimulatorState& s) { return s.feedback[0] == 1 && s.feedback[1] == 1; }},
      {"gain A 12", "gain", R"({"channel":"A","attenuation":12})",
       [](const SimulatorState& s) {
         // The command carries the echo value the receiver held before the request, so it has to
         // be read from the earlier state.
         return std::vector<std::string>{BuildChannelGain(kDeviceAddress, 0, s.echoValue[0], 12)};
       },
       [](const SimulatorState& s) { return s.gain[0] == 12; }},
      {"band B 2", "band", R"({"channel":"B","band":2,"frequency":1200,"gainDb":4,"q":1.5,"type":"LSHF"})",
       [](const SimulatorState& s) {
         // Band 2 of the request is index 1 here. Starting from the live band keeps whatever the
         // request does not set.
         BandParams p = s.banks[1].liveBands[1];
         p.frequency = 1200;
         // The request's gain of 4 dB is expected as step 19, its Q of 1.5 as step 15 and LSHF as
         // type 1.
         p.gainStep = 19;
         p.qStep = 15;
         p.filterType = 1;
         return std::vector<std::string>{BuildBandCommand(kDeviceAddress, 1, 1, p, s.banks[1].currentPreset)};
       },
       [](const SimulatorState& s) { return s.banks[1].liveBands[1].frequency == 1200; }},
  };
  int target = 0;
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves on before use, so the cases go to receivers 1, 2, 0, 1, 2, 0 and each receiver is the
    // target twice.
    target = (target + 1) % 3;
    std::array<std::size_t, 3> before{};
    // Counts are taken on all three receivers before the POST, so that only messages caused by
    // this case are looked at afterwards.
    for (int k = 0; k < 3; ++k) before[k] = rig_->Sim(k).ReceivedCount();
    const std::vector<std::string> expected = c.expected(rig_->Sim(target).State());
    const HttpAnswer a = rig_->Post("/api/receivers/" + rig_->ReceiverId(target) + "/" + c.action, c.body);
    // Band commands are answered after their acknowledgement, so the receiver has them all.
    ASSERT_EQ(a.status, 200) << a.body;
    // Waits for enough messages, then compares the lists exactly: a missing message fails the
    // wait, and a surplus or misplaced one seen by then fails the comparison.
    ASSERT_TRUE(WaitUntil([&] { return CommandsSince(rig_->Sim(target), before[target]).size() >= expected.size(); }));
    EXPECT_EQ(CommandsSince(rig_->Sim(target), before[target]), expected);
    EXPECT_TRUE(c.reached(rig_->Sim(target).State()));
    for (int k = 0; k < 3; ++k) {
      if (k == target) continue;
      EXPECT_TRUE(CommandsSince(rig_->Sim(k), before[k]).empty()) << "receiver " << k;
    }
    // The mirror shows the change.
    EXPECT_TRUE(WaitUntil([&] {
      // Both sides are read again on each try, since the bridge's copy may lag behind the
      // receiver. Of the gains only A is compared, the one channel the gain case changes.
      const Json s = rig_->Summary(target);
      const SimulatorState now = rig_->Sim(target).State();
      return s["feedback"][0] == now.feedback[0] && s["feedback"][1] == now.feedback[1] && s["gain"][0] == now.gain[0];
    }));
  }
}

// Each case goes to a receiver that is online, so the refusal has to come from the request itself
// and not from the receiver's state.
TEST_F(BridgeApiTest, BadRequestsAreRefusedAndSendNothing) {
  const std::string id = rig_->ReceiverId(0);
  struct Bad {
    const char* target;
    std::string body;
    int status;
    // Only the 415 case replaces this default; its body is a valid one, which leaves the content
    // type as the sole reason to refuse it.
    const char* contentType = "application/json";
  } const cases[] = {
      {"preset", "{not json", 400},
      {"preset", R"({"channel":"C","slot":1})", 400},
      {"preset", R"({"channel":"A","slot":10})", 400},
      {"preset", R"({"channel":"A","slot":"1"})", 400},
      {"preset", R"([1,2])", 400},
      {"fbk", R"({"channel":"A","on":1})", 400},
      {"gain", R"({"channel":"AB","attenuation":3})", 400},
      {"gain", R"({"channel":"A","attenuation":31})", 400},
      {"gain", R"({"channel":"A","attenuation":2.5})", 400},
      {"band", R"({"channel":"A","band":11,"frequency":100})", 400},
      {"band", R"({"channel":"A","band":1,"frequency":19})", 400},
      {"band", R"({"channel":"A","band":1,"q":0.1})", 400},
      {"band", R"({"channel":"A","band":1,"type":"NOTCH"})", 400},
      {"band", R"({"channel":"A","band":1})", 400},
      {"preset", R"({"channel":"A","slot":1})", 415, "text/plain"},
      {"preset", std::string(20000, ' '), 413},
      {"nothing", R"({})", 404},
  };
  // One count before all the cases is enough, because the check at the end expects no command from
  // any of them.
  std::array<std::size_t, 3> before{};
  for (int k = 0; k < 3; ++k) before[k] = rig_->Sim(k).ReceivedCount();
  for (const Bad& b : cases) {
    const HttpAnswer a = HttpCall(rig_->Host(), rig_->HttpPort(), http::verb::post,
                                  "/api/receivers/" + id + "/" + b.target, b.body, {}, b.contentType);
    EXPECT_EQ(a.status, b.status) << b.target << " " << b.body.substr(0, 60) << ": " << a.body;
    // A refusal must also explain itself in JSON, even where the body was too large or the action
    // unknown.
    EXPECT_TRUE(a.json.contains("error")) << a.body;
  }
  EXPECT_EQ(rig_->Post("/api/receivers/127.0.131.99/preset", R"({"channel":"A","slot":1})").status, 404);
  // This address is listed but not connected, hence 409; the one above is not listed at all, hence
  // 404.
  EXPECT_EQ(rig_->Post("/api/receivers/127.0.131.50/preset", R"({"channel":"A","slot":1})").status, 409);
  // The content type is right and only the length is wrong: 100 bytes instead of kPresetFileSize.
  const HttpAnswer shortFile =
      HttpCall(rig_->Host(), rig_->HttpPort(), http::verb::put, "/api/receivers/" + id + "/dat", std::string(100, 'x'),
               {}, "application/octet-stream");
  EXPECT_EQ(shortFile.status, 400);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(CommandsSince(rig_->Sim(k), before[k]).empty()) << "receiver " << k;
}

// Checks the downloaded file against receiver 0 first, so that a later mismatch on receiver 2
// points to the upload and not to the file.
TEST_F(BridgeApiTest, APresetFileOfOneReceiverLoadsIntoAnother) {
  const HttpAnswer file = rig_->Get("/api/receivers/" + rig_->ReceiverId(0) + "/dat");
  ASSERT_EQ(file.status, 200);
  ASSERT_EQ(file.body.size(), kPresetFileSize);
  EqModel image;
  // Decodes the file into a separate model, which gives the expected values without asking the
  // bridge again.
  ApplyPresetImage(image, std::span(reinterpret_cast<const uint8_t*>(file.body.data()), file.body.size()));
  const SimulatorState source = rig_->Sim(0).State();
  EXPECT_EQ(image.link.gain[0], source.gain[0]);
  EXPECT_EQ(image.Bank(1).Preset(4, 2).frequency, source.banks[1].Preset(4, 2).frequency);

  // Moves both gains to unusual values first, so that matching gains afterwards come from the
  // upload and not from chance.
  rig_->Sim(2).Execute("gain A 29");
  rig_->Sim(2).Execute("gain B 28");
  const HttpAnswer load =
      HttpCall(rig_->Host(), rig_->HttpPort(), http::verb::put, "/api/receivers/" + rig_->ReceiverId(2) + "/dat",
               file.body, {}, "application/octet-stream");
  ASSERT_EQ(load.status, 200) << load.body;
  // Gain B serves as the sign that the upload has arrived. The checks below use one snapshot taken
  // after it, so they also depend on the other settings being there by then.
  ASSERT_TRUE(WaitUntil([&] { return rig_->Sim(2).State().gain[1] == source.gain[1]; }));
  const SimulatorState loaded = rig_->Sim(2).State();
  EXPECT_EQ(loaded.gain[0], source.gain[0]);
  EXPECT_EQ(loaded.feedback, source.feedback);
  // The file names the preset in use, and after the load the live bands must be those of that
  // preset.
  const int slot = image.link.reportedPreset[0];
  // Stops at the editable bands, as the others do not follow the chosen slot.
  for (int b = 0; b < kEditableBands; ++b)
    EXPECT_EQ(loaded.banks[0].liveBands[b].frequency, image.Bank(0).Preset(slot, b).frequency) << "band " << b;
}

// The order matters: the list has to be the very first message, before any level or summary.
TEST_F(BridgeApiTest, TheWebSocketSendsTheListThenLevelsAndChanges) {
  WsClient ws;
  ASSERT_TRUE(ws.Connect(rig_->Host(), rig_->HttpPort()));
  const auto first = ws.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["type"], "receivers");
  EXPECT_EQ((*first)["receivers"].size(), 4u);
  // Levels of every simulated receiver, as each reports them.
  std::set<std::string> levelFrom;
  // Reads on until three different ids have reported. The set ignores repeats, so one busy
  // receiver cannot satisfy the test alone, and the unconnected address is not expected to report.
  ASSERT_TRUE(ws.NextWhere([&](const Json& m) {
    if (m["type"] == "level") {
      // Runs for every level message read on the way, not only for the last one.
      EXPECT_EQ(m["segments"][0], LevelToSegments(m["level"][0].get<int>()));
      levelFrom.insert(m["id"].get<std::string>());
    }
    return levelFrom.size() == 3;
  }));
  // A change on the receiver's own front panel comes as a summary.
  rig_->Sim(1).Execute("preset B 9");
  // Matches on id and value together, because levels and other summaries may arrive before the
  // wanted one.
  const auto summary = ws.NextWhere([&](const Json& m) {
    return m["type"] == "summary" && m["id"] == rig_->ReceiverId(1) && m["summary"]["reportedPreset"][1] == 8;
  });
  EXPECT_TRUE(summary);
}

}  // namespace
}  // namespace km730s::test
