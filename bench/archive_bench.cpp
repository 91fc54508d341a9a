// Packer benchmarks: in-process decoding and encoding against liblzma's LZMA-alone coders,
// and the command `make-data DIR`, which writes the deterministic data bench/archive.sh
// measures.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/packer.hpp"
#include "archive/packhdr.hpp"
#include "archive/payload.hpp"
#include "archive/unpacker.hpp"
#include "bench_main.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A small deterministic generator (xorshift64*).
class Random {
 public:
  explicit Random(std::uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ull | 1) {}
  std::uint64_t Next() {
    x_ ^= x_ >> 12;
    x_ ^= x_ << 25;
    x_ ^= x_ >> 27;
    return x_ * 0x2545F4914F6CDD1Dull;
  }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t x_;
};

// Words of estimate texts in 1251 (Russian and Ukrainian) and Latin codes.
const char* const kWords[] = {
    "\xD0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xEA\xE0",
    "\xE3\xF0\xF3\xED\xF2\xE0",
    "\xE1\xE5\xF2\xEE\xED",
    "\xEA\xE8\xF0\xEF\xE8\xF7",
    "\xF2\xF0\xF3\xE1\xE0",
    "\xEC\xE0\xF0\xEA\xE8",
    "\xF0\xE0\xF1\xF2\xE2\xEE\xF0",
    "\xEA\xF0\xEE\xE2\xEB\xFF",
    "\xF1\xF2\xB3\xED",
    "\xEF\xB3\xE4\xEB\xEE\xE3\xE8",
    "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE",
    "\xEC"
    "3",
    "\xEC"
    "2",
    "\xF2",
    "\xEA\xE3",
    "\xF8\xF2",
    "M200",
    "M300",
    "A-III",
    "d=32",
    "\xD1\xCD\xE8\xCF",
    "\xC4\xC1\xCD",
    "\xEC\xE5\xF5\xE0\xED\xE8\xE7\xE8\xF0\xEE\xE2\xE0\xED",
};

void PutWord(Bytes& out, Random& r) {
  for (const char* w = kWords[r.Below(std::size(kWords))]; *w; ++w) {
    out.push_back(static_cast<std::uint8_t>(*w));
  }
}

void PutNumber(Bytes& out, Random& r) {
  const std::string n = std::to_string(r.Below(100000)) + "." + std::to_string(r.Below(100));
  out.insert(out.end(), n.begin(), n.end());
}

/// Text lines of an estimate: codes, names, units, quantities, CR LF.
void PutText(Bytes& out, Random& r, std::size_t bytes) {
  const std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    const std::string code = "E" + std::to_string(r.Below(47)) + "-" +
                             std::to_string(r.Below(300)) + "-" + std::to_string(r.Below(20));
    out.insert(out.end(), code.begin(), code.end());
    out.push_back(' ');
    for (std::uint32_t w = 2 + r.Below(7); w > 0; --w) {
      PutWord(out, r);
      out.push_back(' ');
    }
    PutNumber(out, r);
    out.push_back('\r');
    out.push_back('\n');
  }
}

/// Fixed-size records: a header word, a running key, small integers, a padded name.
void PutRecords(Bytes& out, Random& r, std::size_t bytes) {
  const std::size_t end = out.size() + bytes;
  std::uint32_t key = r.Below(1000);
  while (out.size() < end) {
    const std::size_t start = out.size();
    out.push_back(0x05);
    out.push_back(0x40);
    key += 1 + r.Below(3);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
    for (int f = 0; f < 6; ++f) {
      const std::uint32_t v = r.Below(8) == 0 ? r.Below(1u << 20) : r.Below(200);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    PutWord(out, r);
    while (out.size() - start < 64) out.push_back(' ');
  }
}

/// Machine-code-like bytes: common instruction shapes, calls with 32-bit displacements.
void PutCode(Bytes& out, Random& r, std::size_t bytes) {
  static const std::uint8_t kShapes[][4] = {
      {0x8B, 0x45, 0, 3}, {0x89, 0x45, 0, 3}, {0x8B, 0x4D, 0, 3}, {0x83, 0xC4, 0, 3},
      {0x50, 0, 0, 1},    {0x55, 0, 0, 1},    {0x8B, 0xEC, 0, 2}, {0x5D, 0, 0, 1},
      {0xC3, 0, 0, 1},    {0x33, 0xC0, 0, 2}, {0x85, 0xC0, 0, 2}, {0x74, 0, 0, 2},
      {0x75, 0, 0, 2},    {0x6A, 0, 0, 2},    {0x8D, 0x45, 0, 3}, {0xFF, 0x75, 0, 3},
  };
  const std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    if (r.Below(6) == 0) {
      out.push_back(r.Below(4) ? 0xE8 : 0xE9);
      const std::uint32_t target = 0x1000 + r.Below(512) * 16;
      const std::uint32_t rel = target - static_cast<std::uint32_t>(out.size() + 4);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(rel >> (8 * i)));
      continue;
    }
    const std::uint8_t* s = kShapes[r.Below(std::size(kShapes))];
    for (int i = 0; i < s[3]; ++i) {
      out.push_back(i > 0 && s[i] == 0 ? static_cast<std::uint8_t>(r.Below(16) * 4) : s[i]);
    }
  }
}

/// Bytes that do not compress (embedded packed resources).
void PutNoise(Bytes& out, Random& r, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(r.Next()));
}

/// `size` bytes of mixed program and data content from `seed`.
Bytes MakeMixed(std::size_t size, std::uint64_t seed, bool program) {
  Random r(seed);
  Bytes out;
  out.reserve(size + 4096);
  while (out.size() < size) {
    const std::size_t piece = 4096 + r.Below(60000);
    const std::uint32_t kind = r.Below(20);
    if (kind == 0) {
      PutNoise(out, r, piece / 4);
    } else if (program ? kind < 12 : kind < 4) {
      PutCode(out, r, piece);
    } else if (kind < 16) {
      PutRecords(out, r, piece);
    } else {
      PutText(out, r, piece);
    }
  }
  out.resize(size);
  return out;
}

bool Write(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return out.good();
}

constexpr std::size_t kMiB = 1024 * 1024;

/// Writes DIR/data12 (12 MiB), DIR/image and DIR/items/<the 17 names> (50.5 MiB).
int MakeData(const std::filesystem::path& dir) {
  // Item sizes in KiB: the update sets, the two program images and the record files of
  // a real payload are of these orders.
  const std::size_t kItemKiB[qor::archive::kItemCount] = {4813, 4813,  1536,  819,  3072, 2048,
                                                          2048, 12186, 12186, 1024, 1024, 1024,
                                                          1024, 1024,  1024,  1024, 1024};
  std::filesystem::create_directories(dir / "items");
  bool ok = Write(dir / "data12", MakeMixed(12 * kMiB, 12, true));
  ok = ok && Write(dir / "image", MakeMixed(2 * kMiB, 2, true));
  for (std::size_t i = 0; i < qor::archive::kItemCount && ok; ++i) {
    const bool program = i == 7 || i == 8;
    ok = Write(dir / "items" / std::string(qor::archive::ItemNames[i]),
               MakeMixed(kItemKiB[i] * 1024, 100 + i, program));
  }
  if (!ok) std::fprintf(stderr, "archive_bench: cannot write the data into %s\n", dir.c_str());
  return ok ? 0 : 1;
}

// In-process comparisons on 4 MiB of the same data.

const Bytes& Input() {
  static const Bytes input = MakeMixed(4 * kMiB, 12, true);
  return input;
}

const Bytes& Packed() {
  static const Bytes packed = [] {
    Bytes out(qor::archive::PackCapacity(Input().size()));
    out.resize(qor::archive::PackToBuffer(Input(), out, {}, nullptr));
    return out;
  }();
  return packed;
}

/// Stops `state` with an error when the data to decode could not be made; true when it
/// stopped.
bool NoPackedData(benchmark::State& state) {
  if (!Packed().empty()) return false;
  state.SkipWithError("PackToBuffer failed: nothing to decode");
  return true;
}

void BM_UnpackToBuffer(benchmark::State& state) {
  Bytes out(Input().size());
  if (NoPackedData(state)) return;  // made once, outside the timing
  for (auto _ : state) {
    if (qor::archive::UnpackToBuffer(Packed(), out, {}, nullptr) != out.size()) {
      state.SkipWithError("UnpackToBuffer gave less than the whole input");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_UnpackToBuffer)->Unit(benchmark::kMillisecond);

// The reference: liblzma's LZMA-alone decoder (what `xz --format=lzma -d` runs).
void BM_LzmaAloneDecode(benchmark::State& state) {
  Bytes out(Input().size());
  if (NoPackedData(state)) return;
  for (auto _ : state) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) {
      state.SkipWithError("lzma_alone_decoder failed");
      break;
    }
    s.next_in = Packed().data() + 1;
    s.avail_in = Packed().size() - 1;
    s.next_out = out.data();
    s.avail_out = out.size();
    const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
    const bool whole = (ret == LZMA_OK || ret == LZMA_STREAM_END) && s.avail_out == 0;
    lzma_end(&s);
    if (!whole) {
      state.SkipWithError("lzma_code gave less than the whole input");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_LzmaAloneDecode)->Unit(benchmark::kMillisecond);

void BM_PackToBuffer(benchmark::State& state) {
  Bytes out(qor::archive::PackCapacity(Input().size()));
  Input();  // made once, outside the timing
  for (auto _ : state) {
    if (qor::archive::PackToBuffer(Input(), out, {}, nullptr) == 0) {
      state.SkipWithError("PackToBuffer failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Input().size()));
}
BENCHMARK(BM_PackToBuffer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference: liblzma's LZMA-alone encoder with the same settings (what `xz
// --format=lzma --lzma1=preset=9,dict=8MiB` runs).
void BM_LzmaAloneEncode(benchmark::State& state) {
  Bytes out(qor::archive::PackCapacity(Input().size()));
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 9);
  options.dict_size = qor::archive::kDictSize;
  for (auto _ : state) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK) {
      state.SkipWithError("lzma_alone_encoder failed");
      break;
    }
    s.next_in = Input().data();
    s.avail_in = Input().size();
    s.next_out = out.data();
    s.avail_out = out.size();
    const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
    lzma_end(&s);
    if (ret != LZMA_STREAM_END) {
      state.SkipWithError("lzma_code did not finish the stream");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Input().size()));
}
BENCHMARK(BM_LzmaAloneEncode)->Unit(benchmark::kMillisecond)->Iterations(2);

/// The script commands: `make-data DIR`.
int Command(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "make-data") return MakeData(argv[2]);
  std::fprintf(stderr, "usage: archive_bench make-data DIR, or benchmark options\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return qor::bench::CommandOrBenchmarks(argc, argv, Command);
}
