#pragma once
// main() of the Qt benchmarks: an application on the offscreen platform (unless
// the caller chose one), then Google Benchmark.
#include <benchmark/benchmark.h>

#include <QApplication>

#define KM730S_QT_BENCHMARK_MAIN()                                                              \
  int main(int argc, char** argv) {                                                             \
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                               \
    benchmark::Initialize(&argc, argv);                                                         \
    benchmark::RunSpecifiedBenchmarks();                                                        \
    benchmark::Shutdown();                                                                      \
    return 0;                                                                                   \
  }
