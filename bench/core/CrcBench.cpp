// Checksum throughput over message-sized and larger buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "link/Frame.h"

namespace {

void BM_ComputeCrc16(benchmark::State& state) {
  std::vector<uint8_t> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(data.data());
    benchmark::DoNotOptimize(km730s::ComputeCrc16(data.data(), static_cast<uint32_t>(data.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// 14 bytes: a short command; 2067: the longest message (an update block); 64 KiB: bulk.
BENCHMARK(BM_ComputeCrc16)->Arg(14)->Arg(2067)->Arg(64 * 1024);

}  // namespace
