// The shared entry point of benchmark programs that also take commands from their scripts.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

#include "messages/exept.hpp"

namespace qor::bench {

/// Runs `command(argc, argv)` when the first argument is a word (not an option), printing a
/// library error as "error N: text" and returning 1 for it; otherwise runs the registered
/// Google Benchmarks with the given options. Returns the program's exit code.
template <typename Command>
int CommandOrBenchmarks(int argc, char** argv, Command command) {
  if (argc >= 2 && argv[1][0] != '-') {
    try {
      return command(argc, argv);
    } catch (const qor::messages::ZError& e) {
      std::fprintf(stderr, "error %d: %s\n", e.Number(), e.Message().c_str());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qor::bench
