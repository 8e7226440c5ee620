// State notices typed on the simulator program's standard input reach the
// link as typed notices, and the program ends on "quit".
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "LinkTestSupport.h"

namespace km730s {
namespace {

using test::kGenerous;

// Drives the simulator program through its standard input and checks that each typed line comes
// back over the link as a notice and ends up in the owner's model. Control runs from the ready
// line to the opened link, its read-back, the typed steps, and finally closing the link before
// "quit".
TEST(SimulatorProgram, FrontPanelActionsArriveAsStateNotices) {
  test::ChildProcess sim({KM730S_SIM_PATH, "--address", "127.0.6.231", "--port", "42631", "--no-reports"});
  ASSERT_NE(sim.ReadLine().find("listening on 127.0.6.231:42631"), std::string::npos);

  test::Owner owner;
  Link link(owner.queue);
  SetLocalAddressOverride(Ipv4{127, 0, 6, 1});
  ASSERT_TRUE(link.Open({127, 0, 6, 231}, {127, 0, 6, 1}, 42631));
  ASSERT_TRUE(owner.WaitForReadBack());

  struct Step {
    const char* line;
    int channel;
    int preset, feedback, gain;  // expected afterwards
  } steps[] = {
      {"preset A 4\n", 0, 3, 0, 0},
      {"fbk B on\n", 1, 0, 1, 0},
      {"gain A 12\n", 0, 3, 0, 12},
      {"preset B 10\n", 1, 9, 1, 0},
  };
  // Steps build on each other because a notice carries the whole state: "gain A 12" still expects
  // slot 3 from the first line, and "preset B 10" still expects feedback on.
  for (const Step& s : steps) {
    ASSERT_TRUE(sim.Write(s.line));
    ASSERT_TRUE(owner.WaitFor<link_event::Notice>()) << s.line;
    const StateNotice& n = std::get<link_event::Notice>(owner.seen.back()).notice;
    EXPECT_EQ(n.preset[s.channel], s.preset) << s.line;
    EXPECT_EQ(n.feedback[s.channel], s.feedback) << s.line;
    EXPECT_EQ(n.gain[s.channel], s.gain) << s.line;
  }
  EXPECT_EQ(owner.model.Bank(0).currentPreset, 3);
  EXPECT_EQ(owner.model.link.gain[0], 12);
  EXPECT_EQ(owner.model.link.feedback[1], 1);
  link.Close();
  ASSERT_TRUE(sim.Write("quit\n"));
  EXPECT_EQ(sim.Wait(kGenerous), 0);
}

}  // namespace
}  // namespace km730s
