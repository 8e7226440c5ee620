// Whole transfers against the simulator; each case is its own CTest test on
// its own pair of loopback addresses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "link/FirmwareTransfer.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

constexpr uint16_t kPort = 39030;

std::vector<uint8_t> Image(std::size_t size, unsigned seed) {
  std::vector<uint8_t> image(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return image;
}

struct Transfer {
  UpdateResult result;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  std::optional<std::vector<uint8_t>> received;
  std::vector<uint8_t> written;
};

// Writes the image to a file, runs the transfer from 127.0.32.(host+100) to a
// simulator on 127.0.32.host and returns what both sides saw.
Transfer RunTransfer(uint8_t host, const std::vector<uint8_t>& image, SimulatorOptions o = {},
                     const std::atomic<bool>* cancel = nullptr, const std::function<void(uint32_t)>& onBlock = {}) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(host);
  const auto file = dir / ("km730s-image-" + tag + ".bin");
  const auto out = dir / ("km730s-received-" + tag + ".bin");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  o.address = "127.0.32." + std::to_string(host);
  o.port = kPort;
  o.imageOut = out.string();
  Simulator sim(o);
  EXPECT_TRUE(sim.Start());
  SetLocalAddressOverride(Ipv4{127, 0, 32, static_cast<uint8_t>(host + 100)});
  Transfer t;
  UpdateOptions options;
  options.receiver = sim.CurrentEndpoint();
  options.cancel = cancel;
  options.onProgress = [&](uint32_t done, uint32_t total) {
    t.progress.emplace_back(done, total);
    if (onBlock) onBlock(done);
  };
  t.result = TransferImage(file.string(), options);
  t.received = sim.LastImage();
  std::ifstream in(out, std::ios::binary);
  t.written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  std::filesystem::remove(out);
  return t;
}

void ExpectIntact(uint8_t host, std::size_t size) {
  const std::vector<uint8_t> image = Image(size, host);
  const Transfer t = RunTransfer(host, image);
  EXPECT_TRUE(t.result.ok) << t.result.reason;
  EXPECT_EQ(t.result.message, "Update successfully");
  ASSERT_TRUE(t.received);
  EXPECT_EQ(*t.received, image);
  EXPECT_EQ(t.written, image);
  // Progress counts data blocks only, one step per block.
  const uint32_t blocks = DataBlockCount(size);
  ASSERT_FALSE(t.progress.empty());
  EXPECT_EQ(t.progress.size(), blocks + 1u);
  for (uint32_t k = 0; k < t.progress.size(); ++k) EXPECT_EQ(t.progress[k], std::make_pair(k, blocks));
}

TEST(FirmwareTransfer, Image0) { ExpectIntact(2, 0); }
TEST(FirmwareTransfer, Image100) { ExpectIntact(3, 100); }
TEST(FirmwareTransfer, Image1500) { ExpectIntact(4, 1500); }
TEST(FirmwareTransfer, Image2047) { ExpectIntact(5, 2047); }
TEST(FirmwareTransfer, Image2048) { ExpectIntact(6, 2048); }

TEST(FirmwareTransfer, CorruptedImageFails) {
  SimulatorOptions o;
  o.corruptBlock = 1;
  const Transfer t = RunTransfer(7, Image(1500, 7), o);
  EXPECT_FALSE(t.result.ok);
  EXPECT_EQ(t.result.message, "update fail");
  EXPECT_EQ(t.result.replyText.rfind("%U,01,07,", 0), 0u) << t.result.replyText;
}

TEST(FirmwareTransfer, MissingBlockReplyFails) {
  SimulatorOptions o;
  o.failBlock = 1;
  const Transfer t = RunTransfer(8, Image(3000, 8), o);
  EXPECT_FALSE(t.result.ok);
  EXPECT_EQ(t.result.message, "update fail");
  EXPECT_NE(t.result.reason.find("block 1"), std::string::npos) << t.result.reason;
  EXPECT_FALSE(t.received);  // the end message was never sent
  ASSERT_FALSE(t.progress.empty());
  EXPECT_EQ(t.progress.back(), std::make_pair(1u, 3u));
}

TEST(FirmwareTransfer, CancelStopsTheTransfer) {
  std::atomic<bool> cancel{false};
  // A dialog closing after the first block: nothing more is sent.
  const Transfer t = RunTransfer(9, Image(5000, 9), {}, &cancel, [&](uint32_t done) {
    if (done == 1) cancel = true;
  });
  EXPECT_FALSE(t.result.ok);
  EXPECT_EQ(t.result.message, "update fail");
  EXPECT_EQ(t.result.reason, "cancelled");
  EXPECT_FALSE(t.received);
  EXPECT_EQ(t.progress.back(), std::make_pair(1u, 5u));
}

// A third host answering every step at 20 a second: the update listens to the
// receiver it updates alone, so neither a silent nor a refusing one passes.
void ExpectThirdHostIgnored(uint8_t host, SimulatorOptions o, const std::string& reasonPart) {
  UdpSocket third;
  ASSERT_TRUE(third.Open({127, 0, 32, static_cast<uint8_t>(host + 50)}, kPort));
  const Endpoint panel{{127, 0, 32, static_cast<uint8_t>(host + 100)}, kPort};
  std::atomic<bool> stop{false};
  std::thread spoofer([&] {
    while (!stop) {
      for (const char* reply : {"%S,01,", "%Y,01,", "%U,01,8,"}) third.SendTo(panel, reply);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const Transfer t = RunTransfer(host, Image(1500, host), o);
  stop = true;
  spoofer.join();
  EXPECT_FALSE(t.result.ok);
  EXPECT_EQ(t.result.message, "update fail");
  EXPECT_NE(t.result.reason.find(reasonPart), std::string::npos) << t.result.reason;
}

TEST(FirmwareTransfer, ThirdHostCannotPassASilentReceiver) {
  SimulatorOptions o;
  o.silent = true;
  ExpectThirdHostIgnored(20, o, "no start reply");
}

TEST(FirmwareTransfer, ThirdHostCannotOverruleARefusal) {
  SimulatorOptions o;
  o.corruptBlock = 1;
  ExpectThirdHostIgnored(21, o, "refused the image: %U,01,07,");
}

// End replies against a hand-made receiver: only a reply holding "%U" is
// handed on for the user to read; any other text is a plain failure.
TEST(FirmwareTransfer, EndReplyText) {
  struct Case {
    const char* reply;
    bool accepted;
    const char* shown;
  } const cases[] = {
      {"%U,01,8,", true, "%U,01,8,"},
      {"xx%U,01,07,", false, "%U,01,07,"},
      {"%Y,01,08,000,", false, ""},
  };
  uint8_t host = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const Endpoint receiver{{127, 0, 32, host}, kPort};
    UdpSocket peer;
    ASSERT_TRUE(peer.Open(receiver.address, kPort));
    SetLocalAddressOverride(Ipv4{127, 0, 32, static_cast<uint8_t>(host + 100)});
    std::thread answer([&] {
      if (const auto d = peer.Receive(10000)) peer.SendTo(d->from, c.reply);
    });
    UpdateLink link(receiver, nullptr);
    ASSERT_TRUE(link.Open(nullptr));
    std::string shown;
    EXPECT_EQ(link.SendUpdateEnd(shown), c.accepted);
    EXPECT_EQ(shown, c.shown);
    answer.join();
    ++host;
  }
}

}  // namespace
}  // namespace km730s
