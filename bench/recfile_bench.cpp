// Record-file throughput: sequential WRead of a simple file and compress_bf of a composite
// file. With a command it also makes the test files and times one run for recfile.sh:
//   recfile_bench make-simple FILE MIB | make-composite FILE MIB UNUSED% | read FILE | compress
//   FILE
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_main.hpp"
#include "messages/exept.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"

namespace {

using namespace qor::recfile;

constexpr int kRecordLen = 200;

void Fill(WRec& rec, std::uint64_t i) {
  rec.type = 0;
  rec.len = static_cast<std::uint16_t>(kRecordLen - 16 + i % 32);
  for (int k = 0; k < rec.len; ++k) rec.data[k] = static_cast<std::uint8_t>('a' + (i + k) % 26);
}

void MakeSimple(const std::string& name, std::uint64_t bytes) {
  WFile f(name, zfmRewrite);
  WRec rec;
  for (std::uint64_t i = 0; f.Written() < bytes; ++i) {
    Fill(rec, i);
    f.WWrite(rec);
  }
}

/// A composite file of 8 logical files whose old versions leave `unused` percent of the
/// data area unused.
void MakeComposite(const std::string& name, std::uint64_t bytes, int unused) {
  constexpr std::uint32_t kFiles = 8;
  creat_bf(name, kFiles, "");
  WFile f(name);
  WRec rec;
  const std::uint64_t live = bytes * (100 - unused) / 100 / kFiles;
  const std::uint64_t dead = bytes * unused / 100 / kFiles;
  std::uint64_t i = 0;
  for (std::uint32_t n = 0; n < kFiles; ++n) {
    for (std::uint64_t target : {dead, live}) {
      if (target == 0) continue;
      f.WCreat_file(n);
      while (f.Written() < target) {
        Fill(rec, i++);
        f.WWrite(rec);
      }
      f.WClose_file(n, true);
    }
  }
}

std::uint64_t ReadAll(const std::string& name) {
  WFile f(name, zfmRead);
  WRec rec;
  std::uint64_t n = 0;
  while (f.WRead(rec)) n += rec.len;
  return n;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Command(int argc, char** argv) {
  const std::string cmd = argv[1];
  if (cmd == "make-simple" && argc == 4) {
    MakeSimple(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
  } else if (cmd == "make-composite" && argc == 5) {
    MakeComposite(argv[2], std::strtoull(argv[3], nullptr, 10) << 20, std::atoi(argv[4]));
  } else if (cmd == "read" && argc == 3) {
    const auto t = std::chrono::steady_clock::now();
    const std::uint64_t n = ReadAll(argv[2]);
    std::printf("%.6f %llu\n", Seconds(t), static_cast<unsigned long long>(n));
  } else if (cmd == "compress" && argc == 3) {
    const int unused = def_unused(argv[2]);
    const auto t = std::chrono::steady_clock::now();
    compress_bf(argv[2], 0);
    std::printf("%.6f %d\n", Seconds(t), unused);
  } else {
    std::fprintf(stderr, "usage: see the header of recfile_bench.cpp\n");
    return 2;
  }
  return 0;
}

// --- Google Benchmark cases on a smaller file in the temporary folder ---

std::string TmpName(const char* leaf) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + leaf;
}

void BM_SequentialWRead(benchmark::State& state) {
  const std::string name = TmpName("qor_recfile_bench_simple.rec");
  MakeSimple(name, 16u << 20);
  std::uint64_t bytes = 0;
  for (auto _ : state) bytes += ReadAll(name);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::remove(name.c_str());
}
BENCHMARK(BM_SequentialWRead)->Unit(benchmark::kMillisecond);

void BM_CompressBf(benchmark::State& state) {
  const std::string name = TmpName("qor_recfile_bench_comp.bf");
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(name.c_str());
    MakeComposite(name, 16u << 20, 30);
    state.ResumeTiming();
    compress_bf(name, 0);
    bytes += 16u << 20;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::remove(name.c_str());
}
BENCHMARK(BM_CompressBf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return qor::bench::CommandOrBenchmarks(argc, argv, Command);
}
