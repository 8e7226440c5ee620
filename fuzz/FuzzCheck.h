#pragma once
// What the fuzz targets share: a property check that stops the run on the
// failing condition (libFuzzer then keeps the input), and the framing of a
// fuzzed body so that inputs reach the parsers behind the checksum.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/Frame.h"

#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace km730s::fuzz {

// "%" + body + checksum + "#".
inline std::string Framed(std::string_view body) {
  std::string text = "%";
  text.append(body);
  FinishMessage(text);
  return text;
}

// Runs one of the checks, the input choosing which (with its last byte).
template <typename... Check>
void RunOneOf(FuzzedDataProvider& in, Check... checks) {
  const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, sizeof...(checks) - 1);
  std::size_t index = 0;
  ((index++ == pick ? checks(in) : void()), ...);
}

}  // namespace km730s::fuzz
