// Tests of the scrambling transform and its keys.
#include <gtest/gtest.h>

#include "recfile/kod.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using recfile::KodDekodXor;

// Which step touches each byte: 4 = the u32 step, 2 = the u16 step, 1 = the last byte.
struct StepCase {
  std::uint32_t length;
  std::vector<int> steps;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.length << " bytes";
}

class KodSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(KodSteps, AppliesTheStepsOfItsLength) {
  const StepCase& c = GetParam();
  // key 0x1234AB56: k16 = 0xAB56, low byte of the key 0x56.
  const std::uint32_t key = 0x1234AB56;
  Bytes buf(c.length, 0);
  KodDekodXor(buf.data(), c.length, key);
  for (std::uint32_t i = 0; i < c.length; ++i) {
    const int step = c.steps[i];
    std::uint8_t expected = 0;
    if (step == 4 || step == 2) expected = (i % 2 == 0) ? 0x56 : 0xAB;
    if (step == 1) expected = 0x56;
    EXPECT_EQ(buf[i], expected) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, KodSteps,
                         ::testing::Values(StepCase{7, {4, 4, 4, 4, 2, 2, 1}},
                                           StepCase{6, {4, 4, 4, 4, 2, 2}}, StepCase{3, {2, 2, 1}},
                                           StepCase{1, {1}},
                                           StepCase{8, {4, 4, 4, 4, 4, 4, 4, 4}}));

TEST(Kod, KeyBitsAboveTheLow16AreIgnored) {
  // The u32 and u16 steps take k16 = key mod 65536 and the last byte the key's low byte
  // (which is k16's low byte too): a key and the same key plus 65536 scramble alike.
  Bytes high(7, 0);
  Bytes low(7, 0);
  KodDekodXor(high.data(), 7, 0x000112FF);
  KodDekodXor(low.data(), 7, 0x000012FF);
  EXPECT_EQ(high, (Bytes{0xFF, 0x12, 0xFF, 0x12, 0xFF, 0x12, 0xFF}));
  EXPECT_EQ(high, low);
}

TEST(Kod, TwiceRestoresTheBytes) {
  Bytes original;
  for (int i = 0; i < 37; ++i) original.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  Bytes buf = original;
  KodDekodXor(buf.data(), static_cast<std::uint32_t>(buf.size()), 0xDEADBEEF);
  EXPECT_NE(buf, original);
  KodDekodXor(buf.data(), static_cast<std::uint32_t>(buf.size()), 0xDEADBEEF);
  EXPECT_EQ(buf, original);
}

TEST(Kod, KeysFollowTheScrambleParameterAndTheSettings) {
  const auto savedH = recfile::FikAdrHeader;
  const auto savedL = recfile::FikAdrLogInfo;
  recfile::FikAdrHeader = 9;
  recfile::FikAdrLogInfo = 4;
  EXPECT_EQ(recfile::HeaderKey(3), 30u);
  EXPECT_EQ(recfile::LogInfoKey(3), 15u);
  recfile::FikAdrHeader = savedH;
  recfile::FikAdrLogInfo = savedL;
  EXPECT_EQ(recfile::RecordKey(0x1000, 4), 0x100u);
  EXPECT_EQ(recfile::RecordKey(0x1000, 36), 0x100u);  // S taken modulo 32
}

}  // namespace
}  // namespace qor::testing
