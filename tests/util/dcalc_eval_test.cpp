// Formula evaluation: notations, precedence, signs, functions, S, arithmetic faults and
// the stack limits.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "util/dcalc.hpp"
#include "util/dcalc_test_support.hpp"

namespace qor::util {
namespace {

using testing::Cp;
using testing::Variables;

struct ValueCase {
  const char* formula;  // UTF-8
  double expected;
};

TEST(CalcExpression, ValuesTable) {
  const ValueCase cases[] = {
      {"2,5.4", 10},       // comma decimals, point multiplies
      {"-3+5", 2},         // a 0 is pushed for the leading sign
      {"2.-3", -6},        // a signed number after an operator
      {"R2(10:3)", 3.33},  //
      {"M(0-4)", 4},       //
      {"V(0,00000000001)", 0},
      {"W(0)", 1},
      {"V(2)", 1},
      {"W(0,5)", 0},
      {"2+3.4", 14},
      {"(2+3).4", 20},
      {"7-2-1", 4},
      {"12:3:2", 2},
      {"10/4", 2.5},
      {"2^3", 8},
      {"2C3C2", 64},  // power is applied left to right
      {"2С3", 8},     // Cyrillic С
      {"2c3", 8},
      {"2х3", 6},  // Cyrillic х
      {"2Х3", 6},
      {"2x3", 6},
      {"2X3", 6},
      {"1+2.3-4:2^2", 6},
      {"2.3^2", 18},
      {"-(2+3)", -5},
      {"+5", 5},
      {"--3", 3},
      {"2.(-3)", -6},
      {"2++3", 5},
      {"(((1)))", 1},
      {",5+1", 1.5},  // a leading comma
      {"=2+3", 5},
      {"Ц(2,7)", 2},
      {"ц(-2,5)", -3},
      {"Ц2,7+1", 3},  // bracket-less: applies to the next operand only
      {"М4", 4},      // Cyrillic М
      {"m(3-5)", 2},
      {"R23,456", 3.46},
      {"r0(2,5)", 3},
      {"R2(-3,456)", -3.46},
      {"MЦ2,5", 2},
      {"M(2-R1(0,25).10)", 1},
      {"2+3.M(-2)", 8},
      {"(0-2)^2", 4},
      {"(0-8)^3", -512},
  };
  for (const auto& c : cases) {
    const CalcOutcome out = EvaluateExpression(Cp(c.formula), nullptr);
    EXPECT_EQ(out.fault, 0) << c.formula;
    EXPECT_NEAR(out.value, c.expected, 1e-12) << c.formula;
  }
}

TEST(CalcExpression, VariablesAndFunctionsOfThem) {
  Variables vars{{"a", 1}, {"b", 3}, {"neg", -2.5}, {"q", 2.25}};
  const ValueCase cases[] = {
      {"a+b.2", 7},      {"Mneg", 2.5},  {"MЦneg", 3},       {"R1q", 2.3},
      {"neg.neg", 6.25}, {"(a+b):2", 2}, {"W(a-1)+V(b)", 2},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CalcExpression(Cp(c.formula), "x", false, vars.Values()), c.expected, 1e-12)
        << c.formula;
  }
}

TEST(CalcExpression, SelectionOverIntervals) {
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {
      {1, 1}, {1.5, 1}, {2, 1}, {2.0000001, 0}, {0.999, 0}, {5, 1}, {5.5, 0}, {-1, 1}, {-3, 0},
  };
  for (const auto& c : cases) {
    Variables vars{{"a", c.value}};
    EXPECT_EQ(CalcExpression(Cp("S(a[1_2;5;-2_0])"), "", false, vars.Values()), c.expected)
        << c.value;
    EXPECT_EQ(CalcExpression(Cp("10.s(a[1_2;5;-2_0])+1"), "", false, vars.Values()),
              10 * c.expected + 1)
        << c.value;
  }
}

TEST(CalcExpression, ArithmeticFaultsReturnZero) {
  struct Case {
    const char* formula;
    int fault;
  };
  const Case cases[] = {
      {"1:0", 27},
      {"1/0,00000000001", 27},  // below MinRound
      {"5+2:(1-1)", 27},
      {"0^0", 28},
      {"0C0,00000000001", 28},
      {"(0-8)^(1:3)", 29},
      {"(0-2)С0,5", 29},
      {"0^(0-1)", 27},  // zero to a negative power
      {"1,2,3", 26},    // malformed number
      {",5+1,", 22},    // a number ending with its comma
      {"2+y", 26},      // a variable but no value callback
  };
  for (const auto& c : cases) {
    const CalcOutcome out = EvaluateExpression(Cp(c.formula), nullptr);
    EXPECT_EQ(out.fault, c.fault) << c.formula;
    EXPECT_EQ(out.value, 0) << c.formula;
  }
}

TEST(CalcExpression, FaultsAreShownOnlyWhenAsked) {
  testing::ShownMessages shown;
  EXPECT_EQ(CalcExpression("1:0", "Kf", false, nullptr), 0);
  EXPECT_TRUE(shown.Texts().empty());
  EXPECT_EQ(CalcExpression("1:0", "Kf", true, nullptr), 0);
  EXPECT_EQ(CalcExpression("0^0", "Kf", true, nullptr), 0);
  EXPECT_EQ(CalcExpression("(0-1)^0,5", "Kf", true, nullptr), 0);
  const std::vector<std::string> texts = shown.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Деление на ноль");  // no placeholder for the subject
  EXPECT_NE(texts[1].find("Возведения нуля в нулевую степень при определении Kf"),
            std::string::npos)
      << texts[1];
  EXPECT_NE(texts[2].find("Возведение отрицательного числа в дробную степень при определении Kf"),
            std::string::npos)
      << texts[2];
  EXPECT_EQ(CalcExpression("2+2", "Kf", true, nullptr), 4);
  EXPECT_EQ(shown.Texts().size(), 3u);
}

// "1+(" repeated `depth` times, then "1+1" and the closing brackets: depth + 2 values are
// pushed and depth + 1 are held when the last "+" arrives.
std::string Nested(int depth) {
  std::string f;
  for (int i = 0; i < depth; ++i) f += "1+(";
  f += "1+1";
  f += std::string(static_cast<std::size_t>(depth), ')');
  return f;
}

TEST(CalcExpression, ValueStackHoldsFiftyValues) {
  EXPECT_EQ(EvaluateExpression(Nested(48), nullptr).value, 50);
  try {
    EvaluateExpression(Nested(49), nullptr);  // 50 values held when an operator arrives
    FAIL() << "no overflow";
  } catch (const messages::ZError& e) {
    EXPECT_EQ(e.Message(), std::string("Превышение размерности стека при вычислении выражения"_cp));
    EXPECT_EQ(e.Number(), messages::kMsgOwnText);
  }
  EXPECT_THROW(CalcExpression(Nested(60), "", true, nullptr), messages::ZError);
}

TEST(CalcExpression, OperatorStackLimit) {
  const std::string deep = std::string(400, '(') + "1" + std::string(400, ')');
  EXPECT_EQ(EvaluateExpression(deep, nullptr).value, 1);
  const std::string deeper = std::string(600, '(') + "1" + std::string(600, ')');
  EXPECT_THROW(EvaluateExpression(deeper, nullptr), messages::ZError);
}

TEST(CalcExpression, LongBracketlessChainDoesNotRecurse) {
  const std::string chain = std::string(200000, 'M') + "5";
  EXPECT_EQ(EvaluateExpression(chain, nullptr).value, 5);
}

TEST(CalcExpression, RejectedFormulasStayInsideTheText) {
  // Unspecified values, but no fault of the evaluator itself.
  for (const char* f : {"2+", "(", ")", "2^-x", "R", "V", "S(", "S(a[", "S(a[1_", "M", "2..3",
                        "((2+3", "2+3))", "[1]", "=", "R2(", "Ц"}) {
    Variables vars{{"a", 1}, {"x", 2}};
    const CalcOutcome out = EvaluateExpression(Cp(f), vars.Values());
    EXPECT_TRUE(std::isfinite(out.value)) << f;
  }
}

TEST(CalcExpression, CallbackThatConsumesNothingStillAdvances) {
  int calls = 0;
  const ValueFn stuck = [&calls](const char*&) {
    ++calls;
    return 2.0;
  };
  EXPECT_EQ(EvaluateExpression("a+b", stuck).value, 4);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace qor::util
