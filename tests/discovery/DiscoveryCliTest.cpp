// km730s-ctl discover, set-ip and update against simulators in this process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/Simulator.h"

namespace km730s {
namespace {

// A link port of this file's own, so no other run on the machine meets it.
constexpr uint16_t kPort = 43161;

// The code stays -1 if the command could not be started or did not exit normally.
struct Output {
  int code = -1;
  std::string text;
};

// stdout, and stderr too unless only the output is wanted (JSON).
Output Ctl(const std::string& args, bool withErrors = true) {
  // popen hands this line to a shell, so args are split and expanded by shell rules. The
  // redirection comes last and applies to the whole command.
  const std::string command = std::string(KM730S_CTL_PATH) + " --port " + std::to_string(kPort) + " " + args +
                              (withErrors ? " 2>&1" : " 2>/dev/null");
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.text += buffer;
  // pclose waits for the command to end and returns a wait status, not an exit code: exit code 2
  // has to be unpacked with WEXITSTATUS.
  const int status = ::pclose(pipe);
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Address and port in the options are overwritten here, so callers set the behaviour alone. The
// caller has to hold the returned pointer for as long as the receiver should answer.
std::unique_ptr<Simulator> StartSim(const std::string& address, SimulatorOptions o = {}) {
  o.address = address;
  o.port = kPort;
  auto sim = std::make_unique<Simulator>(o);
  EXPECT_TRUE(sim->Start());
  return sim;
}

TEST(DiscoveryCli, DiscoverListsEachReceiverOnceAsJson) {
  SimulatorOptions twice;
  twice.joinReplies = true;
  auto a = StartSim("127.0.28.2", twice);
  SimulatorOptions wide;
  const std::string chinese =
      "\xE4\xB8\xAD\xE6\x96\x87"
      "1";  // seven bytes; UTF-8 out, as jq reads it
  wide.name = chinese;
  auto b = StartSim("127.0.28.200", wide);
  // stderr is left out, because a single message mixed into the output would make the JSON parse
  // fail.
  const Output out = Ctl("--local 127.0.28.1 discover --seconds 0.3 --json", false);
  EXPECT_EQ(out.code, 0) << out.text;
  const auto rows = nlohmann::json::parse(out.text, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << out.text;
  ASSERT_EQ(rows.size(), 2u) << out.text;
  // Compared as a whole object, so an additional key fails too, and the port has to be a number
  // rather than a string.
  const nlohmann::json first = {{"address", "127.0.28.2"}, {"port", kPort}, {"model", "KM-730S"}, {"name", "KM-RX01"}};
  EXPECT_EQ(rows[0], first);
  EXPECT_EQ(rows[1]["address"], "127.0.28.200");
  EXPECT_EQ(rows[1]["name"], chinese);
  EXPECT_NE(out.text.find("\"name\":\"" + chinese + "\""), std::string::npos) << out.text;
}

// A receiver's text never reaches the terminal raw.
TEST(DiscoveryCli, DiscoverEscapesControlCharactersInTheTable) {
  SimulatorOptions hostile;
  // The literal is split because a and b are hex digits and would otherwise be read as part of the
  // \x07 escape.
  hostile.model =
      "\x1b[2J\x07"
      "ab";
  auto sim = StartSim("127.0.34.2", hostile);
  const Output out = Ctl("--local 127.0.34.1 discover --seconds 0.3");
  EXPECT_EQ(out.code, 0) << out.text;
  EXPECT_NE(out.text.find("\\x1b[2J\\x07ab"), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.text.find('\x07'), std::string::npos);
}

TEST(DiscoveryCli, DiscoverWithNobodyThereFails) {
  // Exit code 1 means that nobody answered, and 2 below means that the argument could not be used.
  const Output out = Ctl("--local 127.0.29.1 discover --seconds 0");
  EXPECT_EQ(out.code, 1) << out.text;
  EXPECT_EQ(Ctl("--local 127.0.29.1 discover --seconds x").code, 2);
}

TEST(DiscoveryCli, SetIpMovesTheReceiverAndPrintsWhereItAnswers) {
  auto sim = StartSim("127.0.27.2");
  const Output out = Ctl("--local 127.0.27.1 --receiver 127.0.27.2 set-ip 127.0.27.84");
  EXPECT_EQ(out.code, 0) << out.text;
  // The whole output is compared, so the new address has to be the one and only line, even with
  // stderr included.
  EXPECT_EQ(out.text, "127.0.27.84:" + std::to_string(kPort) + "\n");
  EXPECT_EQ(sim->CurrentEndpoint().ToString(), "127.0.27.84:" + std::to_string(kPort));
  // Name and model went back unchanged.
  EXPECT_EQ(sim->State().name, "KM-RX01");
  EXPECT_EQ(sim->State().model, "KM-730S");
  // The receiver now answers at .84, so that is the address given here. 300 does not fit an octet
  // and counts as a bad argument, code 2.
  EXPECT_EQ(Ctl("--local 127.0.27.1 --receiver 127.0.27.84 set-ip 127.0.27.300").code, 2);
}

TEST(DiscoveryCli, UpdateShowsProgressAndSucceeds) {
  auto sim = StartSim("127.0.33.2");
  // The process id keeps test runs at the same time from sharing the file.
  const auto file = std::filesystem::temp_directory_path() / ("km730s-cli-" + std::to_string(::getpid()) + ".bin");
  // 1500 bytes take two blocks, so the progress has to count up to 2/2.
  const std::string image(1500, 'k');
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(file, std::ios::binary) << image;
  const Output out = Ctl("--local 127.0.33.1 --receiver 127.0.33.2 update " + file.string());
  std::filesystem::remove(file);
  EXPECT_EQ(out.code, 0) << out.text;
  EXPECT_NE(out.text.find("2/2 blocks 100%"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("Update successfully"), std::string::npos) << out.text;
  // The size counts as well as the content: padding left on the last block would make the strings
  // differ.
  const auto received = sim->LastImage();
  ASSERT_TRUE(received);
  EXPECT_EQ(std::string(received->begin(), received->end()), image);
  // A file that cannot be read ends with code 1, unlike the 2 for a malformed argument.
  const Output missing = Ctl("--local 127.0.33.1 --receiver 127.0.33.2 update /nonexistent/x.bin");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.text.find("update fail"), std::string::npos) << missing.text;
}

}  // namespace
}  // namespace km730s
