// The printable form of a formula: variables replaced by their values, the rest as written.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp1251.hpp"
#include "util/dcalc.hpp"
#include "util/dcalc_test_support.hpp"

namespace qor::util {
namespace {

using testing::Cp;
using testing::Variables;

TEST(FormatPodValue, NineDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.5, "2,5"},
      {3, "3"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {1.0 / 3, "0,333333333"},
      {2.0 / 3, "0,666666667"},
      {1e-9, "0,000000001"},
      {5e-10, "0,000000001"},  // rounded half away from zero
      {4e-10, "0"},
      {-4e-10, "0"},  // no "-0"
      {1234567.125, "1234567,125"},
      {123456789.1, "123456789,1"},  // no binary tail after the ninth decimal
      {-0.1, "-0,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPodValue(c.value), c.text) << c.value;
}

TEST(CalcPod, ReplacesVariablesOnly) {
  Variables vars{{"a", 1.5}, {"b", -0.25}, {"abc", 7}, {Cp("Объем"), 12.3}};
  struct Case {
    const char* formula;
    const char* expected;
  };
  const Case cases[] = {
      {"2+a.3", "2+1,5.3"},
      {"abc-a", "7-1,5"},
      {"S(a[1_2;5])+b", "S(1,5[1_2;5])+-0,25"},
      {"R2(a)+r1b", "R2(1,5)+r1-0,25"},
      {"M(a)Х2,50С2", "M(1,5)Х2,50С2"},
      {"V(a)+W(b)=", "V(1,5)+W(-0,25)="},
      {"Ц(Объем)", "Ц(12,3)"},
      {"(-a)^2", "(-1,5)^2"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    EXPECT_EQ(&CalcPod(Cp(c.formula), vars.Values(), out), &out);
    EXPECT_EQ(platform::Cp1251ToUtf8(out), c.expected) << c.formula;
  }
}

TEST(CalcPod, WithoutCallbackCopiesEverything) {
  std::string out;
  EXPECT_EQ(CalcPod(Cp("2+a.Ц(b)"), nullptr, out), Cp("2+a.Ц(b)"));
}

TEST(CalcPod, UnclosedIntervalListRunsToTheEnd) {
  Variables vars{{"a", 2}};
  std::string out;
  EXPECT_EQ(CalcPod("S(a[1_2;3", vars.Values(), out), "S(2[1_2;3");
}

}  // namespace
}  // namespace qor::util
