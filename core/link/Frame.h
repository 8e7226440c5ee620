#pragma once
// The message frame shared by every exchange: "%", letter, ",", fields each
// followed by ",", CRC-16/MODBUS as four uppercase hex digits, "#".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km730s {

uint16_t ComputeCrc16(const uint8_t* data, uint32_t length);
uint16_t ComputeCrc16(std::string_view text);

// Appends the checksum of everything so far and the end mark.
void FinishMessage(std::string& text);

// Builds one message field by field.
class MessageBuilder {
 public:
  explicit MessageBuilder(char letter);
  MessageBuilder& Field(std::string_view field);
  std::string Finish();

 private:
  std::string text_;
};

// The inner text (without the start and end marks) when the frame checks out.
std::optional<std::string> ValidateMessage(std::string_view text);

std::vector<uint8_t> HexToBytes(std::string_view hex);

// First match of pattern ("?" matches any character) at or after start, or -1.
int FindPattern(std::string_view text, std::string_view pattern, int start);

// "192.168.001.088" -> "192.168.1.88".
std::string NormalizeAddress(std::string_view text);

// Field encodings.
std::string Hex02(unsigned value);                                 // "%02X"
std::string HexPlain(unsigned value);                              // "%X"
std::string HexSpace2(unsigned value);                             // "%2X"
std::string Hex03(unsigned value);                                 // "%03X"
std::string Hex05(unsigned value);                                 // "%05X"
std::string Dec(long value);                                       // "%d"
std::string Dec02(long value);                                     // "%02d"
std::string Dec05(long value);                                     // "%05d"
std::string Address12(const std::array<uint8_t, 4>& octets);       // four times "%03d"
std::string AddressDotted3(const std::array<uint8_t, 4>& octets);  // "%03u.%03u.%03u.%03u"

// Leading decimal digits of a text, as a C string-to-integer conversion does.
long LeadingInt(std::string_view text);

// Parses a dotted IPv4 text into four octets; false unless it is exactly four numbers 0..255.
bool ParseIpv4(std::string_view text, std::array<uint8_t, 4>& octets);

}  // namespace km730s
