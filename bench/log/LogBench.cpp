// The link log's work per datagram while its window is open: decoding a
// level report and a status reply, and appending to a full 10,000-entry ring
// (which drops the oldest). With the window closed there is no observer and
// none of this runs.
#include <benchmark/benchmark.h>

#include <string>

#include "link/DatagramLog.h"
#include "link/DatagramText.h"
#include "sim/SimReplies.h"

namespace {

using km730s::DatagramDirection;

km730s::DatagramEvent Received(const std::string& text) {
  return km730s::DatagramEvent{std::chrono::system_clock::now(), DatagramDirection::kReceived,
                               km730s::Endpoint{{127, 0, 0, 2}, 43163}, text};
}

void BM_DecodeLevelReport(benchmark::State& state) {
  const std::string text = km730s::sim::LevelReport(200, 35);
  for (auto _ : state) benchmark::DoNotOptimize(km730s::MakeLogEntry(Received(text)));
}
BENCHMARK(BM_DecodeLevelReport);

void BM_DecodeStatusReply(benchmark::State& state) {
  const std::string text = km730s::sim::StatusReply(km730s::SimulatorState{});
  for (auto _ : state) benchmark::DoNotOptimize(km730s::MakeLogEntry(Received(text)));
}
BENCHMARK(BM_DecodeStatusReply);

void BM_AppendToFullRing(benchmark::State& state) {
  km730s::DatagramLog log;
  const km730s::LogEntry entry = km730s::MakeLogEntry(Received(km730s::sim::LevelReport(200, 35)));
  for (std::size_t i = 0; i < log.Capacity(); ++i) log.Append(entry);
  for (auto _ : state) log.Append(entry);
  benchmark::DoNotOptimize(log.ShownCount());
}
BENCHMARK(BM_AppendToFullRing);

}  // namespace
