// The JSON object of the model's state.
#include <gtest/gtest.h>

#include "StateShape.h"
#include "eq/StateJson.h"

namespace km730s {
namespace {

using testing::ParseJson;

// Starts from the factory presets and overwrites chosen fields with values that differ between the
// channels or stand at a high index, so a swapped channel, slot or band shows up as a wrong
// number.
EqModel Sample() {
  EqModel m;
  m.InitFactoryPresets();
  m.Bank(1).currentPreset = 7;
  // Seven members go in, but a band prints four: frequency -5, gainStep 31, qStep 0 and filterType
  // 9. StateShapeProblem refuses a fifth key.
  m.Bank(1).Preset(7, 2) = {-5, 31, 0, 0, 0, 9, 0};  // stored values, even out of range
  m.Bank(0).Reference(9, 9).frequency = 12345;
  m.Bank(0).liveBands[6].filterType = kHighShelf;
  m.Bank(1).bypassSavedGain = {1, 2, 3, 4, 5, 6, 7};
  m.link.gain = {3, 30};
  m.link.echoValue = {10, 15};
  m.link.level = {0, 255};
  m.link.reportedPreset = {2, 7};
  m.link.feedback = {0, 1};
  // The quote and the backslash both need escaping in JSON, so the parsed name equals this text
  // only if the escaping is right.
  m.link.SetName("Mic\"1\\");
  m.link.SetModel("KM730S");
  m.channelSelection = kSelectLinked;
  return m;
}

TEST(StateJson, ShapeAndValues) {
  const auto root = ParseJson(StateJson(Sample()));
  // Must be an ASSERT, because the lines below dereference root.
  ASSERT_TRUE(root);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
  EXPECT_EQ(root->size(), 2u);  // channels and device only
  const auto& a = (*root)["channels"][0];
  const auto& b = (*root)["channels"][1];
  EXPECT_EQ(a["currentPreset"], 0);
  EXPECT_EQ(b["currentPreset"], 7);
  EXPECT_EQ(b["presets"][7][2]["frequency"], -5);
  EXPECT_EQ(b["presets"][7][2]["gainStep"], 31);
  EXPECT_EQ(b["presets"][7][2]["qStep"], 0);
  EXPECT_EQ(b["presets"][7][2]["filterType"], 9);
  // Sample does not touch slot 1, so this is a factory value that has to come through unchanged.
  EXPECT_EQ(a["presets"][1][6]["frequency"], 1900);
  EXPECT_EQ(a["referencePresets"][9][9]["frequency"], 12345);
  // An enum is printed as its number: kHighShelf comes out as 2.
  EXPECT_EQ(a["liveBands"][6]["filterType"], 2);
  EXPECT_EQ(b["bypassSavedGain"][6], 7);
  const auto& device = (*root)["device"];
  EXPECT_EQ(device["gain"][1], 30);
  EXPECT_EQ(device["echoValue"][0], 10);
  EXPECT_EQ(device["level"][1], 255);
  EXPECT_EQ(device["reportedPreset"][1], 7);
  EXPECT_EQ(device["feedback"][1], 1);
  EXPECT_EQ(device["name"], "Mic\"1\\");
  EXPECT_EQ(device["model"], "KM730S");
}

TEST(StateJson, ChannelSelectionOnRequest) {
  const auto root = ParseJson(StateJson(Sample(), {.channelSelection = true}));
  ASSERT_TRUE(root);
  EXPECT_EQ((*root)["channelSelection"], 3);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
}

TEST(StateJson, KeysInTheDocumentedOrderOnOneLine) {
  // Checked on the raw text because nlohmann::json sorts object keys, so a parsed value can no
  // longer show the order in which they were printed.
  const std::string text = StateJson(Sample(), {.channelSelection = true});
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(text.rfind("{\"channelSelection\":3,\"channels\":[{\"currentPreset\":0,\"presets\":[[{\"frequency\":", 0),
            0u)
      << text.substr(0, 120);
  EXPECT_NE(text.find("\"device\":{\"gain\":[3,30],\"echoValue\":[10,15]"), std::string::npos);
}

// Names are UTF-8 out, as jq reads them; quotes and controls are escaped.
TEST(StateJson, NamesComeOutAsUtf8) {
  struct Case {
    std::string name, json;
  } const cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", "\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\""},
      {"a\"b\\c", "\"name\":\"a\\\"b\\\\c\""},
      {std::string("x\n\x01", 3), "\"name\":\"x\\n\\u0001\""},
      {"\xFF\xC3", "\"name\":\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // not UTF-8: U+FFFD each
  };
  // Each case is looked up in the raw text for the exact escaped form, then parsed, since a text
  // can hold the right name and still be broken elsewhere.
  for (const Case& c : cases) {
    EqModel m = Sample();
    m.link.SetName(c.name);
    const std::string text = StateJson(m);
    EXPECT_NE(text.find(c.json), std::string::npos) << c.json << " in " << text.substr(text.find("\"name\""));
    EXPECT_TRUE(ParseJson(text)) << c.json;
  }
}

TEST(StateJson, RawNameBytesStillGiveValidJson) {
  EqModel m = Sample();
  // Writing the elements directly goes round SetName. The name gets 0x80, 0x91, 0xA2 and so on,
  // which is not UTF-8, and the model gets 1, 2, 3 and so on, control characters that JSON has to
  // escape.
  for (std::size_t i = 0; i < m.link.name.size(); ++i) m.link.name[i] = static_cast<char>(0x80 + 17 * i);
  for (std::size_t i = 0; i < m.link.model.size(); ++i) m.link.model[i] = static_cast<char>(1 + i);
  EXPECT_TRUE(ParseJson(StateJson(m)));
}

}  // namespace
}  // namespace km730s
