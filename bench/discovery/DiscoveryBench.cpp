// Figures: a sweep sends its 252 requests in about 1.3 s (the 5 ms pacing) and
// lists a reply as soon as it arrives; a 300000-byte image takes the update's
// pauses and no more (9 x 20 ms + 50 ms + the reply per block, plus the start
// message's 5 s of silence).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "BenchEndpoints.h"
#include "link/Discovery.h"
#include "link/FirmwareTransfer.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using Clock = std::chrono::steady_clock;

// Times a discovery sweep and a firmware image transfer against a simulator in the same process.
// Each benchmark takes a port free on both its loopback addresses, starts the simulator, and sets
// the local address override before using the link. Callbacks note when the first device or the
// first block is reported, and the summed seconds are divided by the iteration count to give the
// counters.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SweepFromHostSeven(benchmark::State& state) {
  SimulatorOptions o;
  o.address = "127.0.40.2";
  o.port = bench::RunPort({{127, 0, 40, 7}, {127, 0, 40, 2}});
  Simulator sim(o);
  if (!sim.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  SetLocalAddressOverride(Ipv4{127, 0, 40, 7});
  double sweep = 0, firstRow = 0;
  for (auto _ : state) {
    std::atomic<int64_t> firstRowAt{0};
    const auto start = Clock::now();
    SearchCallbacks callbacks;
    callbacks.onDevice = [&](const DeviceEntry&) {
      int64_t none = 0;
      // Stores the time only while the value is still 0, so later devices cannot replace the first
      // one's.
      firstRowAt.compare_exchange_strong(none, (Clock::now() - start).count());
    };
    DeviceSearch search(callbacks);
    search.Start(o.port);
    search.WaitForSweep(std::chrono::seconds(30));
    sweep += Seconds(Clock::now() - start);
    search.Stop();
    firstRow += Seconds(Clock::duration(firstRowAt.load()));
    if (search.RequestsSent() != 252) state.SkipWithError("the sweep did not send 252 requests");
  }
  state.counters["sweep_s"] = sweep / static_cast<double>(state.iterations());
  state.counters["first_row_ms"] = 1000 * firstRow / static_cast<double>(state.iterations());
}
// Real time is used because the work is mostly pauses and waiting, which this thread's CPU time
// would not show.
BENCHMARK(BM_SweepFromHostSeven)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transfer300000Bytes(benchmark::State& state) {
  SimulatorOptions o;
  o.address = "127.0.41.2";
  // The offset applies only when KM730S_BENCH_PORT is set: 5000 gives the sweep 5000 and this
  // transfer 5001.
  o.port = bench::RunPort({{127, 0, 41, 1}, {127, 0, 41, 2}}, 1);
  Simulator sim(o);
  if (!sim.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  SetLocalAddressOverride(Ipv4{127, 0, 41, 1});
  std::vector<uint8_t> image(300000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + 7);
  double blocksSeconds = 0;
  for (auto _ : state) {
    Clock::time_point firstBlock;
    UpdateOptions options;
    options.receiver = sim.CurrentEndpoint();
    options.onProgress = [&](uint32_t done, uint32_t) {
      // Progress of 0 marks the start of the blocks, which keeps the start message's silence out
      // of the block times.
      if (done == 0) firstBlock = Clock::now();
    };
    const UpdateResult result = TransferImage(image, options);
    blocksSeconds += Seconds(Clock::now() - firstBlock);
    if (!result.ok) state.SkipWithError(result.reason.c_str());
  }
  state.counters["blocks"] = DataBlockCount(image.size());
  state.counters["after_start_s"] = blocksSeconds / static_cast<double>(state.iterations());
  // The divisor is fixed for a 300000-byte image, while the blocks counter follows the image size;
  // another size needs another divisor.
  state.counters["per_block_ms"] = 1000 * blocksSeconds / static_cast<double>(state.iterations()) / 293.0;
}
BENCHMARK(BM_Transfer300000Bytes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace km730s

BENCHMARK_MAIN();
