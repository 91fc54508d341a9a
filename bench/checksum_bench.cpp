// Throughput of the checksum family over a 64 MiB buffer, next to memcpy of the same buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "baselib/bs_ksum.hpp"
#include "baselib/cashsum.hpp"

namespace {

constexpr std::size_t kBufferSize = 64u << 20;

// Deterministic pseudo-random bytes (xorshift), built once.
const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> b(kBufferSize);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < b.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(b.data() + i, &x, 8);
    }
    return b;
  }();
  return buffer;
}

void BM_Memcpy(benchmark::State& state) {
  const auto& src = Buffer();
  std::vector<unsigned char> dst(src.size(), 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_SumKs(benchmark::State& state) {
  const auto& src = Buffer();
  for (auto _ : state) {
    std::uint32_t low = 0, high = 0;
    qor::baselib::SumKs(static_cast<int>(src.size()), src.data(), low, high);
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

// The patch's own way of calling it: one 512-byte buffer at a time.
void BM_SumKs512(benchmark::State& state) {
  const auto& src = Buffer();
  for (auto _ : state) {
    std::uint32_t low = 0, high = 0;
    for (std::size_t off = 0; off < src.size(); off += 512) {
      qor::baselib::SumKs(512, src.data() + off, low, high);
    }
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_CalcKSC(benchmark::State& state) {
  const auto& src = Buffer();
  for (auto _ : state) {
    std::uint32_t low = 0, high = 0;
    qor::baselib::CalcKSC(src.data(), static_cast<int>(src.size()), &low, &high);
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_fmHashSum(benchmark::State& state) {
  const auto& src = Buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qor::baselib::fmHashSum(src.data(), static_cast<int>(src.size())));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumKs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumKs512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcKSC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fmHashSum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
