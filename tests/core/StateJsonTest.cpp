// The JSON object of the model's state.
#include <gtest/gtest.h>

#include "JsonValue.h"
#include "eq/StateJson.h"

namespace km730s {
namespace {

using testing::JsonReader;

EqModel Sample() {
  EqModel m;
  m.InitFactoryPresets();
  m.Bank(1).currentPreset = 7;
  m.Bank(1).Preset(7, 2) = {-5, 31, 0, 0, 0, 9, 0};  // stored values, even out of range
  m.Bank(0).Reference(9, 9).frequency = 12345;
  m.Bank(0).liveBands[6].filterType = kHighShelf;
  m.Bank(1).bypassSavedGain = {1, 2, 3, 4, 5, 6, 7};
  m.link.gain = {3, 30};
  m.link.echoValue = {10, 15};
  m.link.level = {0, 255};
  m.link.reportedPreset = {2, 7};
  m.link.feedback = {0, 1};
  m.link.SetName("Mic\"1\\");
  m.link.SetModel("KM730S");
  m.channelSelection = kSelectLinked;
  return m;
}

TEST(StateJson, ShapeAndValues) {
  const auto root = JsonReader::Parse(StateJson(Sample()));
  ASSERT_TRUE(root);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
  EXPECT_EQ(root->members.size(), 2u);  // channels and device only
  const auto& a = (*root)["channels"][0];
  const auto& b = (*root)["channels"][1];
  EXPECT_EQ(a["currentPreset"].number, 0);
  EXPECT_EQ(b["currentPreset"].number, 7);
  EXPECT_EQ(b["presets"][7][2]["frequency"].number, -5);
  EXPECT_EQ(b["presets"][7][2]["gainStep"].number, 31);
  EXPECT_EQ(b["presets"][7][2]["qStep"].number, 0);
  EXPECT_EQ(b["presets"][7][2]["filterType"].number, 9);
  EXPECT_EQ(a["presets"][1][6]["frequency"].number, 1900);
  EXPECT_EQ(a["referencePresets"][9][9]["frequency"].number, 12345);
  EXPECT_EQ(a["liveBands"][6]["filterType"].number, 2);
  EXPECT_EQ(b["bypassSavedGain"][6].number, 7);
  const auto& device = (*root)["device"];
  EXPECT_EQ(device["gain"][1].number, 30);
  EXPECT_EQ(device["echoValue"][0].number, 10);
  EXPECT_EQ(device["level"][1].number, 255);
  EXPECT_EQ(device["reportedPreset"][1].number, 7);
  EXPECT_EQ(device["feedback"][1].number, 1);
  EXPECT_EQ(device["name"].text, "Mic\"1\\");
  EXPECT_EQ(device["model"].text, "KM730S");
}

TEST(StateJson, ChannelSelectionOnRequest) {
  const auto root = JsonReader::Parse(StateJson(Sample(), {.channelSelection = true}));
  ASSERT_TRUE(root);
  EXPECT_EQ((*root)["channelSelection"].number, 3);
  EXPECT_EQ(testing::StateShapeProblem(*root), "");
}

TEST(JsonString, EscapesWhatJsonCannotCarry) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"KM730S", "\"KM730S\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("x\n\t\x01\x7f", 5), "\"x\\u000a\\u0009\\u0001\\u007f\""},
      {"\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},           // valid UTF-8 passes through
      {"\xFF\xC3", "\"\\u00ff\\u00c3\""},             // stray bytes and a cut sequence
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},             // overlong form
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json);
    EXPECT_TRUE(JsonReader::Parse(JsonString(c.text))) << c.json;
  }
}

TEST(StateJson, RawNameBytesStillGiveValidJson) {
  EqModel m = Sample();
  for (std::size_t i = 0; i < m.link.name.size(); ++i) m.link.name[i] = static_cast<char>(0x80 + 17 * i);
  for (std::size_t i = 0; i < m.link.model.size(); ++i) m.link.model[i] = static_cast<char>(1 + i);
  EXPECT_TRUE(JsonReader::Parse(StateJson(m)));
}

}  // namespace
}  // namespace km730s
