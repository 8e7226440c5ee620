#pragma once
// Builds receiver replies for tests: a body with fields placed at inner-text
// positions, framed with the real checksum.
#include <string>
#include <string_view>

#include "eq/BandParams.h"
#include "link/Frame.h"

namespace km730s::test {

// An inner text of `length` characters ('0' filler) with the letter at 0 and ","
// at 1; Put writes a field at an inner position.
class ReplyBody {
 public:
  ReplyBody(char letter, std::size_t length) : inner_(length, '0') {
    inner_[0] = letter;
    inner_[1] = ',';
  }
  ReplyBody& Put(std::size_t position, std::string_view field) {
    inner_.replace(position, field.size(), field);
    return *this;
  }
  // "%" + inner + "," + checksum + "#".
  std::string Message() const {
    std::string text = "%" + inner_ + ",";
    FinishMessage(text);
    return text;
  }

 private:
  std::string inner_;
};

// A band as the wire carries it: frequency in Hz, Q in tenths, gain step, type.
inline BandParams Band(int frequency, int qStep, int gainStep, int type) {
  BandParams b;
  b.frequency = static_cast<int16_t>(frequency);
  b.qStep = static_cast<int16_t>(qStep);
  b.gainStep = static_cast<int16_t>(gainStep);
  b.filterType = static_cast<uint8_t>(type);
  return b;
}

inline std::string Framed(std::string_view bodyAfterPercent) {
  std::string text = "%" + std::string(bodyAfterPercent);
  FinishMessage(text);
  return text;
}

}  // namespace km730s::test
