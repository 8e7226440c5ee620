// The transfer stream, its blocks and messages, and the size refusals.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "link/FirmwareStream.h"
#include "link/FirmwareTransfer.h"
#include "link/Frame.h"

namespace km730s {
namespace {

// A fixed pattern, starting 3, 10, 17 and wrapping at 256, so that a failure repeats exactly.
std::vector<uint8_t> Image(std::size_t size) {
  std::vector<uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  return image;
}

// The checksum's two bytes follow the image directly, high byte first, and zeros fill the last
// block. Data blocks are the size divided by 1024, rounded up; the blocks sent are the size plus
// 2, treated likewise. So 1022 bytes fit one block with their checksum, 1023 split it across two,
// and 1024 need a second block for the checksum alone.
TEST(FirmwareStream, BlocksCarryImageChecksumAndPadding) {
  struct Case {
    std::size_t size;
    uint32_t dataBlocks;
    std::size_t blocks;
    std::size_t crcHighAt;  // stream position of the checksum's high byte
  };
  for (const Case c :
       {Case{0, 0, 0, 0}, Case{100, 1, 1, 100}, Case{1024, 1, 2, 1024}, Case{1500, 2, 2, 1500}, Case{2047, 2, 3, 2047},
        Case{2048, 2, 3, 2048}, Case{1022, 1, 1, 1022}, Case{1023, 1, 2, 1023}}) {
    const std::vector<uint8_t> image = Image(c.size);
    EXPECT_EQ(DataBlockCount(c.size), c.dataBlocks) << c.size;
    const auto blocks = BuildTransferBlocks(image);
    ASSERT_EQ(blocks.size(), c.blocks) << c.size;
    // An empty image gives no blocks, so there is no checksum to look for.
    if (blocks.empty()) continue;
    std::vector<uint8_t> stream;
    // Joined into one stream, because the checksum can straddle two blocks.
    for (const UpdateBlock& b : blocks) stream.insert(stream.end(), b.begin(), b.end());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), stream.begin())) << c.size;
    const uint16_t crc = ComputeCrc16(image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_EQ(stream[c.crcHighAt], crc >> 8) << c.size;
    EXPECT_EQ(stream[c.crcHighAt + 1], crc & 0xFF) << c.size;
    EXPECT_TRUE(std::all_of(stream.begin() + static_cast<long>(c.crcHighAt + 2), stream.end(), [](uint8_t b) {
      return b == 0;
    })) << c.size;
  }
}

TEST(FirmwareStream, Messages) {
  EXPECT_EQ(BuildUpdateEnd(), "%U,01,8,A91D#");
  // 300000 bytes need 293 blocks, which is 125 in hex, and the size itself is 493E0. The address
  // is written with three digits per part.
  const std::string start = BuildUpdateStart(DataBlockCount(300000), 300000, {192, 168, 1, 100}, 39030);
  EXPECT_EQ(start.rfind("%S,01,08,125,493E0,192168001100,39030,", 0), 0u) << start;
  EXPECT_TRUE(ValidateMessage(start));
  UpdateBlock block{};
  block[0] = 0xAB;
  block[1023] = 0x0F;
  const std::string t = BuildUpdateBlock(0x1A, block);
  // 13 characters of header, 2048 hex digits, a comma, four checksum digits and the closing #.
  ASSERT_EQ(t.size(), 2067u);
  EXPECT_EQ(t.substr(0, 15), "%T,01,08,01A,AB");
  // The last byte's digits start 2 * 1023 = 2046 characters after the header.
  EXPECT_EQ(t.substr(13 + 2046, 3), "0F,");
  EXPECT_TRUE(ValidateMessage(t));
  const auto pieces = SplitIntoPieces(t);
  // 2067 characters fill eight pieces of 256 and part of a ninth, which is padded with zeros to
  // full length.
  ASSERT_EQ(pieces.size(), 9u);
  std::string joined;
  for (const std::string& p : pieces) {
    EXPECT_EQ(p.size(), 256u);
    joined += p;
  }
  EXPECT_EQ(joined.substr(0, t.size()), t);
  EXPECT_EQ(joined.find_first_not_of('\0', t.size()), std::string::npos);
}

// Positions count from the %U, not from the start of the reply, so leading text does no harm. An 8
// in either position is enough, which admits both 8 and 08.
TEST(FirmwareStream, EndReplyNeedsEightAtPositionsSixAndSeven) {
  struct Case {
    const char* reply;
    bool accepted;
  };
  for (const Case c : {Case{"%U,01,8,1234#", true}, Case{"xx%U,01,8,", true}, Case{"%U,01,08,", true},
                       Case{"%U,01,07,", false}, Case{"%U,01,", false}, Case{"%S,01,8,", false}, Case{"", false}}) {
    EXPECT_EQ(UpdateEndAccepted(c.reply), c.accepted) << c.reply;
  }
}

TEST(FirmwareStream, OversizedImagesAreRefusedWithAReason) {
  // An empty result means the size is accepted, and that includes an empty image.
  EXPECT_FALSE(RefuseImageSize(0));
  EXPECT_FALSE(RefuseImageSize(kMaxUpdateBytes));
  const auto refusal = RefuseImageSize(kMaxUpdateBytes + 1);
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("1048576"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("1048575"), std::string::npos) << *refusal;
  // Refused before a socket is opened or anything sent: the receiver here
  // does not exist and no local address is needed.
  const std::vector<uint8_t> big(kMaxUpdateBytes + 1);
  UpdateOptions options;
  options.receiver = {{127, 0, 31, 2}, 39030};
  const UpdateResult result = TransferImage(big, options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "update fail");
  EXPECT_NE(result.reason.find("1048575"), std::string::npos) << result.reason;
}

TEST(FirmwareStream, MissingFileFails) {
  // The std::string overload reads the image from a file, so the reason has to name the path.
  const UpdateResult result = TransferImage(std::string("/nonexistent/km730s.bin"), UpdateOptions{});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "update fail");
  EXPECT_NE(result.reason.find("/nonexistent/km730s.bin"), std::string::npos);
}

}  // namespace
}  // namespace km730s
