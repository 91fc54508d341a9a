// Formula checking: the first fault's position and message number for each rule.
#include <gtest/gtest.h>

#include <string>

#include "util/dcalc.hpp"
#include "util/dcalc_test_support.hpp"

namespace qor::util {
namespace {

using testing::Cp;
using testing::Variables;

struct CheckCase {
  const char* formula;  // UTF-8
  char notation;
  bool variables;
  int position;  // 0: valid
  int message;   // stored as 900 + message
};

// Variables a, b and the callback are available in every case; `variables` decides
// whether they are allowed.
TEST(CheckExpression, RulesTable) {
  const CheckCase cases[] = {
      // Notations.
      {"2,5.4", 0, false, 0, 0},
      {"2,5.4", 1, false, 4, 23},  // the point is not a multiplication sign in notation 1
      {"2,5.4", 2, false, 0, 0},
      {"2Х4", 0, false, 2, 23},
      {"2Х4", 1, false, 0, 0},
      {"2x4", 0, false, 2, 23},
      {"2^3", 0, false, 2, 23},
      {"2C3", 1, false, 2, 23},
      {"2с3", 0, false, 0, 0},
      {"2^3.2X2", 2, false, 0, 0},
      // Valid forms.
      {"-3+5", 0, false, 0, 0},
      {"2.-3", 0, false, 0, 0},
      {"2++3", 0, false, 0, 0},
      {"--3", 0, false, 0, 0},
      {"(-3)", 0, false, 0, 0},
      {"M(-3)", 0, false, 0, 0},
      {"R2(10:3)", 0, false, 0, 0},
      {"M(0-4)", 0, false, 0, 0},
      {"V(0,00000000001)", 0, false, 0, 0},
      {"W(0)", 0, false, 0, 0},
      {"Ц2,5+МR1,25", 0, false, 0, 0},
      {"=2+3=", 0, false, 0, 0},
      {",5", 0, false, 0, 0},
      {"a+b.2", 0, true, 0, 0},
      {"Ma+Ц(b)", 0, true, 0, 0},
      // End of text.
      {"", 0, false, 1, 23},
      {"2+", 0, false, 3, 23},
      {"-", 0, false, 2, 23},
      {"2C", 0, false, 3, 23},
      {"(2+3", 0, false, 5, 25},
      {"((2)", 0, false, 5, 25},
      {"M(2", 0, false, 4, 25},
      {"M", 0, false, 2, 23},
      // Brackets.
      {"2+3)", 0, false, 4, 24},
      {")", 0, false, 1, 24},
      {"()", 0, false, 2, 23},
      {"2+)", 0, false, 3, 23},
      {"M()", 0, false, 3, 23},
      {"2(3)", 0, false, 2, 23},
      {"(2)(3)", 0, false, 4, 23},
      {"(2)3", 0, false, 4, 23},
      // Operators without an operand before them.
      {".3", 0, false, 1, 26},
      {"2+.3", 0, false, 3, 26},
      {"2C-1", 0, false, 3, 26},  // no signed number after the power sign
      {"2^-1", 1, false, 3, 26},
      {"(:2)", 0, false, 2, 26},
      {"2+-+3", 0, false, 3, 26},
      // Functions.
      {"2M(3)", 0, false, 2, 23},
      {"(2)Ц(3)", 0, false, 4, 23},
      {"R(2)", 0, false, 2, 26},
      {"R", 0, false, 2, 26},
      {"V2", 0, false, 2, 24},
      {"W", 0, false, 2, 24},
      {"M-4", 0, false, 2, 23},  // "-" starts a variable name here
      {"MM(3)", 0, false, 2, 23},
      {"MV(3)", 0, false, 2, 23},
      {"M(3)2", 0, false, 5, 23},
      // Numbers.
      {"1,2,3", 0, false, 1, 26},
      {"2+5,", 0, false, 3, 22},
      {",", 0, false, 1, 26},
      {"2.3,", 0, false, 3, 22},
      // Variables.
      {"a+1", 0, false, 1, 23},
      {"2a", 0, true, 2, 23},
      {"a b", 0, true, 2, 23},
      // S.
      {"S(a[1_2;5])", 0, true, 0, 0},
      {"s(a[-1_2;+5;0,5])", 0, true, 0, 0},
      {"S(a[1])+S(b[2_3])", 0, true, 0, 0},
      {"S(a[1])", 0, false, 1, 37},
      {"2S(a[1])", 0, false, 2, 37},
      {"2S(a[1])", 0, true, 2, 23},
      {"Sa", 0, true, 2, 24},
      {"S(a)", 0, true, 4, 38},
      {"S(a[])", 0, true, 5, 38},
      {"S(a[1;])", 0, true, 7, 38},
      {"S(a[;1])", 0, true, 5, 38},
      {"S(a[x])", 0, true, 5, 38},
      {"S(a[1x])", 0, true, 6, 38},
      {"S(a[1_2_3])", 0, true, 8, 38},
      {"S(a[1_])", 0, true, 7, 38},
      {"S(a[1,])", 0, true, 5, 38},
      {"S(a[1]", 0, true, 7, 25},
      {"S(a[1]x", 0, true, 7, 25},
      {"S(a[1", 0, true, 6, 38},
  };
  for (const auto& c : cases) {
    Variables vars{{"a", 1}, {"b", 2}};
    int err = 0;
    const int position = CheckExpression(Cp(c.formula), vars.Names(), err, c.notation, c.variables);
    EXPECT_EQ(position, c.position) << c.formula << " notation " << int(c.notation);
    EXPECT_EQ(err, c.message == 0 ? 0 : 900 + c.message) << c.formula;
    EXPECT_TRUE(vars.rejected.empty()) << c.formula;
  }
}

TEST(CheckExpression, WithoutCallbackVariablesAreFault26) {
  int err = 0;
  EXPECT_EQ(CheckExpression("2+a", nullptr, err, 0, true), 3);
  EXPECT_EQ(err, 926);
  err = 0;
  EXPECT_EQ(CheckExpression("S(a[1])", nullptr, err, 0, true), 3);
  EXPECT_EQ(err, 926);
}

TEST(CheckExpression, CallbackReportsItsOwnFault) {
  Variables vars{{"a", 1}};
  int err = 0;
  // "zz" is unknown: the callback records position 3, moves it one on and refuses.
  EXPECT_EQ(CheckExpression("1+zz", vars.Names(), err, 0, true), 4);
  EXPECT_EQ(vars.rejected, (std::vector<int>{3}));
  EXPECT_EQ(err, 0);  // nothing stored by the checker itself
  vars.rejected.clear();
  EXPECT_EQ(CheckExpression("S(zz[1])", vars.Names(), err, 0, true), 4);
  EXPECT_EQ(vars.rejected, (std::vector<int>{3}));
  vars.rejected.clear();
  EXPECT_EQ(CheckExpression("M-4", vars.Names(), err, 0, true), 3);  // "-" offered as a name
  EXPECT_EQ(vars.rejected, (std::vector<int>{2}));
}

TEST(CheckExpression, CallbackThatConsumesNothingIsFault35) {
  const CheckNameFn stuck = [](const char*&, int&) { return false; };
  int err = 0;
  EXPECT_EQ(CheckExpression("2+a", stuck, err, 0, true), 3);
  EXPECT_EQ(err, 935);
}

TEST(CheckExpression, NegativeErrShowsTheMessageAndKeepsErr) {
  testing::ShownMessages shown;
  int err = -1;
  EXPECT_EQ(CheckExpression("(2+3", nullptr, err, 0, false), 5);
  EXPECT_EQ(err, -1);
  EXPECT_EQ(CheckExpression("2+3)", nullptr, err, 0, false), 4);
  EXPECT_EQ(CheckExpression("2+3", nullptr, err, 0, false), 0);
  const std::vector<std::string> texts = shown.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Отсутствует закрывающая скобка"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Отсутствует открывающая скобка"), std::string::npos) << texts[1];
}

TEST(CheckExpression, AcceptedFormulasEvaluateWithoutFault) {
  // Whatever the checker accepts, the evaluator reads to a value without a syntax fault.
  Variables vars{{"a", 1.5}, {"b", -2}};
  for (const char* f :
       {"-3+5", "2.-3", "2++3", "--3", "(-3)", "M(-3)", "R2(10:3)", "Ц2,5+МR1,25", "=2+3=", "a+b.2",
        "Ma+Ц(b)", "S(a[1_2;5])+1", "2.(3+4):(5-a)^2", "-(a)", "+M(-a)x2"}) {
    int err = 0;
    ASSERT_EQ(CheckExpression(Cp(f), vars.Names(), err, 2, true), 0) << f;
    EXPECT_EQ(EvaluateExpression(Cp(f), vars.Values()).fault, 0) << f;
  }
}

}  // namespace
}  // namespace qor::util
