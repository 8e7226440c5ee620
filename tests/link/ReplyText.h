#pragma once
// Builds receiver replies for tests: a body with fields placed at inner-text
// positions, framed with the real checksum.
#include <string>
#include <string_view>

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

inline std::string Framed(std::string_view bodyAfterPercent) {
  std::string text = "%" + std::string(bodyAfterPercent);
  FinishMessage(text);
  return text;
}

}  // namespace km730s::test
