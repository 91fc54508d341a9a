// Block checksums over memory: the folded sum SumKs and the 64-bit pair sums and adders.
#include "baselib/bs_ksum.hpp"

#include "baselib/le_words.hpp"

namespace qor::baselib {
namespace {

using detail::LoadLe16;
using detail::LoadLe32;

constexpr std::uint32_t kFoldUnit = 0x40000000u;
constexpr std::uint32_t kFoldMask = kFoldUnit - 1;
// How far ahead of the folded sum's reads memory is requested.
constexpr std::uint32_t kPrefetchAhead = 2048;

// The folded sum is kept as m = low - 1 (modulo 2^32) while a block is summed, and one
// group v is then added by
//   x = m + v (mod 2^32);
//   x == 0xFFFFFFFF  ->  low + v wrapped to exactly 0: nothing to fold, m stays 0xFFFFFFFF;
//   otherwise        ->  high += x >> 30 (the folds), m = x & 0x3FFFFFFF.
// For any low word (also one above 0x40000000 that a caller brings in) this equals
// "low += v (carry lost); while low > 0x40000000: low -= 0x40000000, ++high": the new low
// word x + 1 folds x >> 30 times down to (x & 0x3FFFFFFF) + 1. Two operations a group in
// the dependency chain, and no loop.
struct Folder {
  std::uint32_t m;
  std::uint32_t high;

  inline void Add(std::uint32_t v) {
    const std::uint32_t x = m + v;
    if (x == 0xFFFFFFFFu) [[unlikely]] {
      m = x;
      return;
    }
    high += x >> 30;
    m = x & kFoldMask;
  }
};

// The 64-bit sum of the block's groups in the standard grouping: 4-byte words, then a
// 16-bit word for a tail of 2 or 3 bytes, then a last single byte.
std::uint64_t BlockSum(const unsigned char* p, std::uint32_t n) {
  std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 += LoadLe32(p + i);
    s1 += LoadLe32(p + i + 4);
    s2 += LoadLe32(p + i + 8);
    s3 += LoadLe32(p + i + 12);
  }
  for (; i + 4 <= n; i += 4) s0 += LoadLe32(p + i);
  if (n - i >= 2) {
    s1 += LoadLe16(p + i);
    i += 2;
  }
  if (n - i == 1) s2 += p[i];
  return s0 + s1 + s2 + s3;
}

}  // namespace

void SumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high) {
  if (length <= 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  const auto n = static_cast<std::uint32_t>(length);
  std::uint32_t i = 0;
  Folder f{low - 1, high};
  // The first group is taken on its own. The result is the same either way, but measured
  // (bench/checksum_bench, GCC 12 -O2) the block loop then runs about twice as fast in the
  // 512-byte calls the payload checksum makes.
  if (n >= 4) {
    f.Add(LoadLe32(p));
    i = 4;
  }
  // One cache line a step. The sum's dependency chain keeps few loads in flight, so the
  // line kPrefetchAhead bytes on is requested early when the block is long enough.
  for (; i + 64 <= n; i += 64) {
    if (n - i > kPrefetchAhead) __builtin_prefetch(p + i + kPrefetchAhead);
    for (std::uint32_t k = 0; k < 64; k += 4) f.Add(LoadLe32(p + i + k));
  }
  for (; i + 4 <= n; i += 4) f.Add(LoadLe32(p + i));
  switch (n - i) {
    case 3:
      f.Add(LoadLe16(p + i));
      f.Add(p[i + 2]);
      break;
    case 2:
      f.Add(p[i]);
      f.Add(p[i + 1]);
      break;
    case 1:
      f.Add(p[i]);
      break;
    default:
      break;
  }
  low = f.m + 1;
  high = f.high;
}

void CalcKSC(const void* data, int length, std::uint32_t* low, std::uint32_t* high) {
  if (length <= 0) return;
  const std::uint64_t sum =
      BlockSum(static_cast<const unsigned char*>(data), static_cast<std::uint32_t>(length));
  const std::uint64_t pair = ((static_cast<std::uint64_t>(*high) << 32) | *low) + sum;
  *low = static_cast<std::uint32_t>(pair);
  *high = static_cast<std::uint32_t>(pair >> 32);
}

void NASumKs(int length, const void* data, std::uint32_t* low, std::uint32_t* high) {
  CalcKSC(data, length, low, high);
}

void NASumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high) {
  CalcKSC(data, length, &low, &high);
}

void ASumKs(int length, const void* data, std::uint32_t* low, std::uint32_t* high) {
  if (length <= 0) return;
  const std::uint64_t sum =
      BlockSum(static_cast<const unsigned char*>(data), static_cast<std::uint32_t>(length));
  *low += static_cast<std::uint32_t>(sum);
  *high += static_cast<std::uint32_t>(sum >> 32);
}

void ASumKs(int length, const void* data, std::uint32_t& low, std::uint32_t& high) {
  ASumKs(length, data, &low, &high);
}

void ASumKs(std::string_view text, std::uint32_t& low, std::uint32_t& high) {
  // Text lengths beyond the signed 32-bit range cannot be summed in one block.
  if (text.size() > 0x7FFFFFFFu) return;
  NASumKs(static_cast<int>(text.size()), text.data(), &low, &high);
}

void SumKsC(int length, const void* data, std::uint32_t* low, std::uint32_t* high) {
  ASumKs(length, data, low, high);
}

void SumKsC(int length, const void* data, std::uint32_t& low, std::uint32_t& high) {
  low = 0;
  high = 0;
  ASumKs(length, data, &low, &high);
}

void SumKsC(std::string_view text, std::uint32_t& low, std::uint32_t& high) {
  low = 0;
  high = 0;
  if (text.size() > 0x7FFFFFFFu) return;
  ASumKs(static_cast<int>(text.size()), text.data(), &low, &high);
}

void ASumKsD(int length, const void* data, double* sum) {
  if (data == nullptr || sum == nullptr || length <= 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  const auto n = static_cast<std::uint32_t>(length);
  // Extended precision (64-bit mantissa, rounding to nearest) for every addition, then one
  // rounding back to double.
  long double acc = *sum;
  std::uint32_t i = 0;
  for (; i + 4 <= n; i += 4) acc += static_cast<std::int32_t>(LoadLe32(p + i));
  if (n - i >= 2) {
    acc += LoadLe16(p + i);
    i += 2;
  }
  if (n - i == 1) acc += p[i];
  *sum = static_cast<double>(acc);
}

double ASumKsD(int length, const void* data) {
  double sum = 0.0;
  ASumKsD(length, data, &sum);
  return sum;
}

void PlusKs(const std::uint32_t* aLow, const std::uint32_t* aHigh, std::uint32_t* bLow,
            std::uint32_t* bHigh) {
  if (aLow == nullptr || bLow == nullptr) return;
  const std::uint32_t before = *bLow;
  *bLow = before + *aLow;
  if (aHigh != nullptr && bHigh != nullptr) {
    *bHigh += *aHigh + (*bLow < before ? 1u : 0u);
  }
}

void PlusKsC(const std::uint32_t& aLow, const std::uint32_t& aHigh, std::uint32_t& bLow,
             std::uint32_t& bHigh) {
  PlusKs(&aLow, &aHigh, &bLow, &bHigh);
}

}  // namespace qor::baselib
