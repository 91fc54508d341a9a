// Checksum family: worked results, block-wise summing, fold boundaries, carries, text codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "baselib/bs_ksum.hpp"
#include "baselib/cashsum.hpp"
#include "baselib/ks_sum.hpp"

namespace qor::baselib {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromText(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The folded sum written out step by step as the product documents it: groups in SumKs
// grouping, low += v with the carry lost, then fold while low > 0x40000000.
void ReferenceSumKs(const Bytes& d, std::uint32_t& low, std::uint32_t& high) {
  auto add = [&](std::uint32_t v) {
    low += v;
    while (low > 0x40000000u) {
      ++high;
      low -= 0x40000000u;
    }
  };
  std::size_t i = 0;
  while (d.size() - i > 3) {
    add(d[i] | d[i + 1] << 8 | d[i + 2] << 16 | static_cast<std::uint32_t>(d[i + 3]) << 24);
    i += 4;
  }
  const std::size_t rest = d.size() - i;
  if (rest == 3) {
    add(d[i] | d[i + 1] << 8);
    add(d[i + 2]);
  } else if (rest == 2) {
    add(d[i]);
    add(d[i + 1]);
  } else if (rest == 1) {
    add(d[i]);
  }
}

enum class Member { kSumKs, kCalcKSC, kNASumKs, kASumKs, kSumKsCPtr, kSumKsCRef, kKSum };

struct PairCase {
  Member member;
  Bytes data;
  std::uint32_t low, high;
};

std::string Name(Member m) {
  switch (m) {
    case Member::kSumKs:
      return "SumKs";
    case Member::kCalcKSC:
      return "CalcKSC";
    case Member::kNASumKs:
      return "NASumKs";
    case Member::kASumKs:
      return "ASumKs";
    case Member::kSumKsCPtr:
      return "SumKsC(ptr)";
    case Member::kSumKsCRef:
      return "SumKsC(ref)";
    case Member::kKSum:
      return "S_KSum::Calc";
  }
  return "?";
}

// Runs one member from the pair (0, 0).
std::pair<std::uint32_t, std::uint32_t> RunMember(Member m, const Bytes& d) {
  std::uint32_t lo = 0, hi = 0;
  const int n = static_cast<int>(d.size());
  switch (m) {
    case Member::kSumKs:
      SumKs(n, d.data(), lo, hi);
      break;
    case Member::kCalcKSC:
      CalcKSC(d.data(), n, &lo, &hi);
      break;
    case Member::kNASumKs:
      NASumKs(n, d.data(), &lo, &hi);
      break;
    case Member::kASumKs:
      ASumKs(n, d.data(), &lo, &hi);
      break;
    case Member::kSumKsCPtr:
      SumKsC(n, d.data(), &lo, &hi);
      break;
    case Member::kSumKsCRef:
      lo = 0xDEADBEEF;  // the reference form does not read the incoming pair
      hi = 0x12345678;
      SumKsC(n, d.data(), lo, hi);
      break;
    case Member::kKSum: {
      S_KSum k;
      k.Calc(d.data(), n, false);
      lo = k.Low;
      hi = k.High;
      break;
    }
  }
  return {lo, hi};
}

TEST(Checksums, WorkedResultsFromAZeroPair) {
  const Bytes ff8(8, 0xFF);
  const std::vector<PairCase> cases = {
      {Member::kSumKs, FromText("abc"), 0x000062C4, 0},
      {Member::kSumKs, FromText("ab"), 0x000000C3, 0},
      {Member::kSumKs, FromText("abcdefgh"), 0x0CCAC8C6, 3},
      {Member::kSumKs, ff8, 0x3FFFFFFE, 3},
      {Member::kSumKs, {0x00, 0x00, 0x00, 0x40}, 0x40000000, 0},  // exactly the unit stays
      {Member::kSumKs, {0x01, 0x00, 0x00, 0x40}, 0x00000001, 1},
      {Member::kSumKs, {0x00, 0x00, 0x00, 0x80}, 0x40000000, 1},
      {Member::kSumKs, {}, 0, 0},
      {Member::kCalcKSC, FromText("abc"), 0x000062C4, 0},
      {Member::kCalcKSC, FromText("ab"), 0x00006261, 0},
      {Member::kCalcKSC, FromText("abcdefgh"), 0xCCCAC8C6, 0},
      {Member::kCalcKSC, ff8, 0xFFFFFFFE, 1},
      {Member::kCalcKSC, FromText("a"), 0x61, 0},
      {Member::kNASumKs, FromText("ab"), 0x00006261, 0},
      {Member::kNASumKs, ff8, 0xFFFFFFFE, 1},
      {Member::kASumKs, FromText("abc"), 0x000062C4, 0},
      {Member::kASumKs, FromText("ab"), 0x00006261, 0},
      {Member::kASumKs, ff8, 0xFFFFFFFE, 1},
      {Member::kSumKsCPtr, FromText("abcdefgh"), 0xCCCAC8C6, 0},
      {Member::kSumKsCPtr, ff8, 0xFFFFFFFE, 1},
      {Member::kSumKsCRef, FromText("ab"), 0x00006261, 0},
      {Member::kSumKsCRef, ff8, 0xFFFFFFFE, 1},
      {Member::kSumKsCRef, {}, 0, 0},
      {Member::kKSum, FromText("abc"), 0x000062C4, 0},
      {Member::kKSum, ff8, 0xFFFFFFFE, 1},
  };
  for (const PairCase& c : cases) {
    const auto [lo, hi] = RunMember(c.member, c.data);
    EXPECT_EQ(lo, c.low) << Name(c.member) << " over " << c.data.size() << " bytes";
    EXPECT_EQ(hi, c.high) << Name(c.member) << " over " << c.data.size() << " bytes";
  }
}

// Random data with runs that drive the low word to exactly 0 (where the 32-bit addition
// wraps to zero) and keep it there, and groups with the two top bits set (lost carries).
Bytes AwkwardData(std::mt19937& rng, std::size_t groups) {
  Bytes d;
  std::uint32_t lo = 0, hi = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint32_t v = rng();
    const unsigned pick = rng() % 8;
    if (pick == 0) v = 0u - lo;  // low + v == 2^32 exactly
    if (pick == 1 && lo == 0) v = 0;
    if (pick == 2) v |= 0xC0000000u;
    const Bytes w = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                     static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    d.insert(d.end(), w.begin(), w.end());
    ReferenceSumKs(w, lo, hi);
  }
  return d;
}

TEST(Checksums, SumKsMatchesTheStepByStepFoldFromAnyStartingPair) {
  std::mt19937 rng(20240);
  for (int round = 0; round < 300; ++round) {
    Bytes d = AwkwardData(rng, rng() % 40);
    for (unsigned t = rng() % 4; t > 0; --t) d.push_back(static_cast<unsigned char>(rng()));
    // Starting pairs that SumKs leaves and some it never leaves (low above the unit).
    const std::uint32_t starts[] = {0,           1,           0x40000000u,
                                    0x40000001u, 0xFFFFFFFFu, static_cast<std::uint32_t>(rng())};
    for (std::uint32_t start : starts) {
      std::uint32_t lo = start, hi = 7, rlo = start, rhi = 7;
      SumKs(static_cast<int>(d.size()), d.data(), lo, hi);
      ReferenceSumKs(d, rlo, rhi);
      ASSERT_EQ(lo, rlo) << "round " << round << " start " << start << " size " << d.size();
      ASSERT_EQ(hi, rhi) << "round " << round << " start " << start << " size " << d.size();
    }
  }
}

TEST(Checksums, SumKsOverBlocksOf512EqualsOneCall) {
  std::mt19937 rng(7);
  for (std::size_t size : {std::size_t{0}, std::size_t{511}, std::size_t{512}, std::size_t{513},
                           std::size_t{4096 * 3 + 3}, std::size_t{100002}}) {
    Bytes d = AwkwardData(rng, size / 4);
    while (d.size() < size) d.push_back(static_cast<unsigned char>(rng()));
    std::uint32_t lo = 0, hi = 0;
    SumKs(static_cast<int>(d.size()), d.data(), lo, hi);
    std::uint32_t blo = 0, bhi = 0;
    for (std::size_t off = 0; off < d.size(); off += 512) {
      const std::size_t n = std::min<std::size_t>(512, d.size() - off);
      SumKs(static_cast<int>(n), d.data() + off, blo, bhi);
    }
    EXPECT_EQ(blo, lo) << size;
    EXPECT_EQ(bhi, hi) << size;
    std::uint32_t rlo = 0, rhi = 0;
    ReferenceSumKs(d, rlo, rhi);
    EXPECT_EQ(lo, rlo) << size;
    EXPECT_EQ(hi, rhi) << size;
  }
}

TEST(Checksums, PairSumsAreSixtyFourBitAndBlockAdditive) {
  std::mt19937 rng(99);
  Bytes d(4099);
  for (auto& b : d) b = static_cast<unsigned char>(rng());
  // Independent 64-bit sum in the standard grouping.
  std::uint64_t expect = 0x00000005FFFFFFF0ull;  // starting pair (0xFFFFFFF0, 5)
  std::size_t i = 0;
  for (; i + 4 <= d.size(); i += 4) {
    expect += d[i] | d[i + 1] << 8 | d[i + 2] << 16 | static_cast<std::uint64_t>(d[i + 3]) << 24;
  }
  expect += d[i] | d[i + 1] << 8;  // 3-byte tail: a 16-bit group and a byte
  expect += d[i + 2];
  std::uint32_t lo = 0xFFFFFFF0u, hi = 5;
  CalcKSC(d.data(), static_cast<int>(d.size()), &lo, &hi);
  EXPECT_EQ((static_cast<std::uint64_t>(hi) << 32) | lo, expect);

  std::uint32_t blo = 0xFFFFFFF0u, bhi = 5;
  for (std::size_t off = 0; off < d.size(); off += 512) {
    NASumKs(static_cast<int>(std::min<std::size_t>(512, d.size() - off)), d.data() + off, blo, bhi);
  }
  EXPECT_EQ(blo, lo);
  EXPECT_EQ(bhi, hi);
}

TEST(Checksums, ASumKsDropsOnlyTheCarryOfTheFinalAddition) {
  const unsigned char one = 0x01;
  std::uint32_t alo = 0xFFFFFFFFu, ahi = 4, nlo = 0xFFFFFFFFu, nhi = 4;
  ASumKs(1, &one, alo, ahi);
  NASumKs(1, &one, nlo, nhi);
  EXPECT_EQ(alo, 0u);
  EXPECT_EQ(ahi, 4u);
  EXPECT_EQ(nlo, 0u);
  EXPECT_EQ(nhi, 5u);

  // Carries inside the block still count for ASumKs; without an overflowing final addition
  // the two agree.
  const Bytes ff8(8, 0xFF);
  std::uint32_t lo = 1, hi = 0, lo2 = 1, hi2 = 0;
  ASumKs(8, ff8.data(), &lo, &hi);
  NASumKs(8, ff8.data(), &lo2, &hi2);
  EXPECT_EQ(lo, 0xFFFFFFFFu);
  EXPECT_EQ(hi, 1u);
  EXPECT_EQ(lo, lo2);
  EXPECT_EQ(hi, hi2);

  // The text form accumulates as NASumKs, final carry included; SumKsC's starts from zero.
  std::uint32_t tlo = 0xFFFFFFFFu, thi = 0;
  ASumKs(std::string_view("\x01", 1), tlo, thi);
  EXPECT_EQ(tlo, 0u);
  EXPECT_EQ(thi, 1u);
  std::uint32_t clo = 77, chi = 77;
  SumKsC(std::string_view("ab"), clo, chi);
  EXPECT_EQ(clo, 0x6261u);
  EXPECT_EQ(chi, 0u);
}

TEST(Checksums, LengthZeroOrNegativeLeavesThePairAlone) {
  const char data[] = "abcd";
  std::uint32_t lo = 0x50000000u, hi = 9;  // SumKs does not fold without data
  SumKs(0, data, lo, hi);
  SumKs(-4, data, lo, hi);
  CalcKSC(data, -1, &lo, &hi);
  ASumKs(0, data, lo, hi);
  EXPECT_EQ(lo, 0x50000000u);
  EXPECT_EQ(hi, 9u);
}

TEST(Checksums, ASumKsDAddsSignedWordsAndUnsignedTails) {
  const Bytes ff4(4, 0xFF), ff2(2, 0xFF), ff3(3, 0xFF);
  EXPECT_EQ(ASumKsD(4, ff4.data()), -1.0);
  EXPECT_EQ(ASumKsD(2, ff2.data()), 65535.0);
  EXPECT_EQ(ASumKsD(3, ff3.data()), 65535.0 + 255.0);
  double sum = 10.0;
  ASumKsD(4, ff4.data(), &sum);
  EXPECT_EQ(sum, 9.0);
  ASumKsD(0, ff4.data(), &sum);
  ASumKsD(4, nullptr, &sum);
  ASumKsD(4, ff4.data(), nullptr);
  EXPECT_EQ(sum, 9.0);

  // Extended precision: 2^53 + 1 + 1 is exact with a 64-bit mantissa; in double each
  // single addition would round back to 2^53.
  const Bytes ones = {1, 0, 0, 0, 1, 0, 0, 0};
  double big = std::ldexp(1.0, 53);
  ASumKsD(8, ones.data(), &big);
  EXPECT_EQ(big, std::ldexp(1.0, 53) + 2.0);
}

TEST(Checksums, PlusKsCarriesIntoTheHighWordOnlyWhenBothAreGiven) {
  std::uint32_t alo = 0x80000000u, ahi = 1, blo = 0x80000001u, bhi = 10;
  PlusKs(&alo, &ahi, &blo, &bhi);
  EXPECT_EQ(blo, 1u);
  EXPECT_EQ(bhi, 12u);

  blo = 0x80000001u;
  bhi = 10;
  PlusKs(&alo, nullptr, &blo, &bhi);
  EXPECT_EQ(blo, 1u);
  EXPECT_EQ(bhi, 10u);  // carry lost

  blo = 5;
  PlusKs(nullptr, &ahi, &blo, &bhi);
  PlusKs(&alo, &ahi, nullptr, &bhi);
  EXPECT_EQ(blo, 5u);
  EXPECT_EQ(bhi, 10u);

  std::uint32_t clo = 0xFFFFFFFFu, chi = 0xFFFFFFFFu;
  PlusKsC(1u, 0u, clo, chi);
  EXPECT_EQ(clo, 0u);
  EXPECT_EQ(chi, 0u);  // the high word wraps modulo 2^32
}

TEST(Checksums, KSumCalcResetsOnlyWhenAsked) {
  S_KSum k;
  EXPECT_EQ(k.Low, 0u);
  EXPECT_EQ(k.High, 0u);
  k.Calc("abc", false);
  k.Calc("abc", false);
  EXPECT_EQ(k.Low, 2u * 0x62C4u);
  k.Calc(std::string_view("ab"), true);
  EXPECT_EQ(k.Low, 0x6261u);
  k.Calc(std::string_view(), true);
  EXPECT_EQ(k.Low, 0u);
  EXPECT_EQ(k.High, 0u);
}

TEST(TextCodes, ValueCashAndCalcCash) {
  EXPECT_EQ(fmValueCash("abc", 3), 0xD5B3);
  EXPECT_EQ(fmCalcCash("abc", 0), 0x03D5B361u);
  EXPECT_EQ(fmCalcCash("abc", 3), 0x03D5B361u);
  // Degenerate texts give the length back.
  EXPECT_EQ(fmValueCash("", 5), 5);
  EXPECT_EQ(fmValueCash("abc", 0), 0);
  EXPECT_EQ(fmValueCash("abc", -3), -3);
  EXPECT_EQ(fmValueCash(nullptr, 4), 4);
  EXPECT_EQ(fmCalcCash(nullptr, 3), 0u);
  EXPECT_EQ(fmCalcCash("", 0), 0u);
  // The code stops at a zero byte but its start value depends on the length given.
  EXPECT_EQ(fmValueCash("ab\0xy", 5), fmValueCash("ab\0zz", 5));
  EXPECT_NE(fmValueCash("ab", 5), fmValueCash("ab", 2));
  // Different texts of one length give different codes; the length goes into the top byte.
  EXPECT_NE(fmValueCash("abd", 3), 0xD5B3);
  EXPECT_EQ(fmCalcCash("abc", 259) >> 24, 3u);
}

TEST(TextCodes, HashSumKnownAnswers) {
  std::string pattern;
  for (int i = 0; i < 301; ++i) pattern.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  const struct {
    std::string data;
    std::uint32_t hash;
  } cases[] = {
      {"", 0},
      {"abc", 0xFA590397},
      {"a", 0x8BA548A6},
      {"ab", 0x00000000},  // for n = 4k + 2 the final XOR cancels the last odd position's
      {"abcd", 0xCB9BF29A},
      {"abcde", 0x353429AE},
      {"abcdefgh", 0x667843FF},
      {"abcdefghijk", 0xC2540B79},
      {std::string(8, '\xFF'), 0x75711E56},
      {pattern, 0xF00F7868},  // positions above 255 wrap in the table index
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmHashSum(c.data.data(), static_cast<int>(c.data.size())), c.hash)
        << c.data.size() << " bytes";
  }
  EXPECT_EQ(fmHashSum(nullptr, 0), 0u);
}

}  // namespace
}  // namespace qor::baselib
