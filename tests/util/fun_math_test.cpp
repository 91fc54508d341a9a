// Rounding rules: round, the special rounding family and the fixed-point text.
#include "util/fun_math.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace qor::util {
namespace {

constexpr std::uint32_t kOn = kSpecRoundOption;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RoundCase {
  double x;
  int d;
  double expected;
};

// Results are compared exactly: round yields floor(...) / 10^d, the correctly rounded
// quotient, which is the double nearest to the decimal literal.
TEST(Round, HalfAwayFromZeroTable) {
  const RoundCase cases[] = {
      {2.675, 2, 2.68},   // binary 2.67499999... lifted by the 1e-10
      {1.005, -2, 1.01},  // the sign of d is ignored
      {-2.5, 0, -3.0},
      {2.5, 0, 3.0},
      {-1.5, 0, -2.0},
      {0.125, 2, 0.13},
      {-0.125, 2, -0.13},
      {1.234, 0, 1.0},
      {-1.234, 1, -1.2},
      {0.0, 5, 0.0},
      {123.456, 2, 123.46},
      {0.045, 2, 0.05},
      {1.0449999, 2, 1.04},
      {99.995, 2, 100.0},
      {1234567.891, 2, 1234567.89},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round(c.x, c.d), c.expected) << c.x << " to " << c.d;
  }
}

TEST(Round, ValuesWithoutDigitsAtThatPlaceStayUnchanged) {
  EXPECT_EQ(round(1e300, 9), 1e300);  // |x|·10^9 overflows
  EXPECT_EQ(round(-1e300, 9), -1e300);
  EXPECT_EQ(round(2.5, INT_MIN), 2.5);  // no |INT_MIN| overflow
  EXPECT_EQ(round(kInf, 2), kInf);
  EXPECT_TRUE(std::isnan(round(std::nan(""), 2)));
}

TEST(SpecRound, ZeroValueOrFactorReturnsTheMinimumAndLeavesX) {
  double x = 0;
  EXPECT_EQ(SpecRound(false, x, 3.0, 2.9, kOn), 2);
  EXPECT_EQ(x, 0);
  x = 5.123456;
  EXPECT_EQ(SpecRound(false, x, 0.0, 4, kOn), 4);
  EXPECT_EQ(x, 5.123456);
}

TEST(SpecRound, AlwaysNeedsTheOptionBit) {
  double x = 5.123456;
  EXPECT_EQ(SpecRound(true, x, 1.0, 3, 0xFFFFFFEFu), 3);
  EXPECT_EQ(x, 5.123456);
  EXPECT_EQ(SpecRound(true, x, 1.0, 3, kOn), 4);
  EXPECT_EQ(x, 5.1235);
}

TEST(SpecRound, WholeLogarithmRoundsToItWhateverTheMinimum) {
  for (double m : {0.0, 1.0, 2.0, 3.0}) {
    double x = 3.14159265;
    EXPECT_EQ(SpecRound(false, x, 1.0, m, 0), 4) << m;
    EXPECT_EQ(x, 3.1416);
  }
  double x = 3.14159265;
  EXPECT_EQ(SpecRound(false, x, 100.0, 2, 0), 6);  // t = 6
  EXPECT_EQ(x, 3.141593);
  x = 3.14159265;
  // t = 3.7, c = 4: 3.1416, 3.142 and 3.14 all give 1.57, so the search ends at m + 1.
  EXPECT_EQ(SpecRound(false, x, 0.5, 2, 0), 3);
  EXPECT_EQ(x, 3.142);
}

TEST(SpecRound, SmallProductKeepsTheFirstSignificantDigits) {
  struct Case {
    double x, k, m;
    double expectedX;
    int expected;
  };
  const Case cases[] = {
      {0.0456, 0.01, 2, 0.05, 2},       // product 0.000456: e = 2
      {0.0456, 0.01, 3, 0.046, 3},      // e below m: m decimals
      {0.000123, 1.0, 2, 0.0001, 4},    // log10 = -3.9: e = 4
      {-123.456, 1.0, 2, -123.46, 2},   // negative product counts as small; e = -1 < m
      {-123.456, 1.0, -1, -120.0, -1},  // e = 1 - floor(2.09) = -1 allowed with m = -1
      {4.99e-3, 1.0, 2, 0.005, 3},      // product at the boundary side
  };
  for (const auto& c : cases) {
    double x = c.x;
    EXPECT_EQ(SpecRound(false, x, c.k, c.m, 0), c.expected) << c.x << " k=" << c.k;
    EXPECT_DOUBLE_EQ(x, c.expectedX) << c.x << " k=" << c.k;
  }
}

TEST(SpecRound, CountAtOrBelowMinimumRoundsDirectly) {
  double x = 1.23456;
  EXPECT_EQ(SpecRound(false, x, 0.05, 4, 0), 3);  // t = 2.7, c = 3 <= 4
  EXPECT_EQ(x, 1.235);
}

TEST(SpecRound, DownwardSearchStopsWhenTheRoundedProductChanges) {
  // k = 3: t = 4.48, c = 5. 1.23457·3 and 1.2346·3 round to 3.70; 1.235·3 to 3.71.
  double x = 1.23456789;
  EXPECT_EQ(SpecRound(false, x, 3.0, 2, 0), 4);
  EXPECT_EQ(x, 1.2346);
}

TEST(SpecRound, DownwardSearchNeverGoesBelowMinimumPlusOne) {
  double x = 2.0;
  EXPECT_EQ(SpecRound(false, x, 3.0, 2, 0), 3);
  EXPECT_EQ(x, 2.0);
  x = 2.0;
  EXPECT_EQ(SpecRound(false, x, 3.0, 4, 0), 5);  // c = 5, loop ends at once at m + 1
}

TEST(SpecRound, MinimumFarBelowZeroSearchesNoFurtherThanMinusOne) {
  // Whole values keep the rounded product at every count, so the search runs to its end:
  // with a minimum of -1e12 or -1e300 it ends where it ends with -1, at 0 decimals.
  for (double value : {5.0, 2.0, 1234.0, 5.123, 3.14159265}) {
    double expected = value;
    const int expectedCount = SpecRound(false, expected, 0.3, -1, 0);
    for (double m : {-2.0, -1e12, -1e300}) {
      double x = value;
      EXPECT_EQ(SpecRound(false, x, 0.3, m, 0), expectedCount) << value << " m=" << m;
      EXPECT_EQ(x, expected) << value << " m=" << m;
    }
  }
  double x = 5.0;
  EXPECT_EQ(SpecRound(false, x, 0.3, -1e12, 0), 0);
  EXPECT_EQ(x, 5.0);
}

TEST(SpecRound, NonFiniteInputsLeaveX) {
  double x = kInf;
  EXPECT_EQ(SpecRound(false, x, 1.0, 2, 0), 2);
  EXPECT_EQ(x, kInf);
  x = 1.5;
  EXPECT_EQ(SpecRound(false, x, std::nan(""), 2, 0), 2);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(SpecRound(false, x, kInf, 2, 0), 2);
  EXPECT_EQ(SpecRound(false, x, 1.0, std::nan(""), 0), 0);
  EXPECT_EQ(x, 1.5);
}

TEST(SpecRound, DenormalValueDoesNotTurnIntoNan) {
  double x = 5e-321;
  const int n = SpecRound(false, x, 1.0, 2, 0);
  EXPECT_GT(n, 300);
  EXPECT_TRUE(std::isfinite(x));
}

TEST(SpecRoundRes, UsesFourDecimalsAndTheOptionBit) {
  double x = 1.234567;
  EXPECT_EQ(SpecRoundRes(x, 0, 1.0), 4);
  EXPECT_EQ(x, 1.234567);
  EXPECT_EQ(SpecRoundRes(x, kOn, 1.0), 4);
  EXPECT_EQ(x, 1.2346);
  x = 0.0456;
  EXPECT_EQ(SpecRoundRes(x, kOn, 0.01), 4);  // small product, e = 2 raised to m = 4
  EXPECT_EQ(x, 0.0456);
}

TEST(SpecRoundCen, CountsTheDecimalsTheValueShows) {
  struct Case {
    double x, k;
    double expectedX;
    int cen, def;
  };
  const Case cases[] = {
      {12.5, 1.0, 12.5, 1, 2},           // "12,5000" -> "12,5"
      {7.0, 1.0, 7.0, -1, 2},            // "7,0000" -> whole
      {12.345678, 1.0, 12.3457, 4, 4},   // four decimals shown
      {0.0456, 0.01, 0.05, 2, 2},        // small product, 2 decimals
      {-123.456, 1000.0, -123.0, 0, 2},  // change times k too large: 0 decimals, no comma
      {3.10, 100.0, 3.1, 1, 2},
  };
  for (const auto& c : cases) {
    double x = c.x;
    EXPECT_EQ(SpecRoundCen(x, 0, c.k), c.cen) << c.x;
    EXPECT_DOUBLE_EQ(x, c.expectedX) << c.x;
    x = c.x;
    EXPECT_EQ(DefRoundCen(x, 0, c.k), c.def) << c.x;
  }
}

TEST(SpecRoundCen, FactorZeroKeepsTheValue) {
  double x = 2.345;
  EXPECT_EQ(SpecRoundCen(x, 0, 0.0), 2);  // x stays; its text at 2 decimals is "2,35"
  EXPECT_EQ(x, 2.345);
}

TEST(FormatFixedComma, FifteenSignificantDigitsThenZeros) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {12.5, 4, "12,5000"},
      {7.0, 0, "7"},
      {-7.25, 1, "-7,3"},  // half up on the decimal digits
      {-0.0, 2, "0,00"},
      {-0.004, 2, "0,00"},  // rounds to zero: no sign
      {-0.005, 2, "-0,01"},
      {0.05, 2, "0,05"},
      {2.345, 2, "2,35"},  // binary 2.34499999999999997...: 15 digits give 2.345
      {9.995, 2, "10,00"},
      {999.9996, 3, "1000,000"},
      {1.5, -3, "2"},
      {0.1, 20, "0,10000000000000000000"},  // not the binary tail 0,10000000000000000555
      {123456789.1, 9, "123456789,100000000"},
      {1e21, 1, "1000000000000000000000,0"},
      {1.5e-7, 9, "0,000000150"},
      {4e-10, 9, "0,000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixedComma(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
  }
  EXPECT_EQ(FormatFixedComma(std::nan(""), 2), "nan");
  EXPECT_EQ(FormatFixedComma(-kInf, 2), "-inf");
  EXPECT_EQ(FormatFixedComma(1.0, 100000).size(), 402u);  // decimals capped at 400
}

TEST(TrimDecimalZeros, DropsTheZerosAfterTheCommaAndABareComma) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"12,5000", "12,5"}, {"7,0000", "7"},    {"-0,100", "-0,1"}, {"100", "100"},
      {"100,", "100"},     {"10,01", "10,01"}, {"0,0", "0"},       {"", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimDecimalZeros(text), trimmed) << text;
}

TEST(SpecRoundCen, CountIgnoresTheBinaryTailOfManyDecimals) {
  // k = 1e16 asks for 20 decimals; 1.1 shows one of them.
  double x = 1.1;
  EXPECT_EQ(SpecRoundCen(x, 0, 1e16), 1);
  EXPECT_EQ(x, 1.1);
  x = 1.1;
  EXPECT_EQ(SpecRound(false, x, 1e16, 2, 0), 20);
}

TEST(Settings, StartValues) {
  EXPECT_EQ(rndItgLs, 3);
  EXPECT_EQ(rndRsh, 9);
  EXPECT_EQ(rndKol, 9);
  EXPECT_EQ(rndRshTrudOsn, 2);
  EXPECT_EQ(rndRshTrudMex, 2);
  EXPECT_EQ(rndCP, 9);
  EXPECT_EQ(rndKfNK, 7);
  EXPECT_EQ(rndExpr, 5);
}

}  // namespace
}  // namespace qor::util
