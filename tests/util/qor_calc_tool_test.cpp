// The qor calc command as its users run it: output, messages and exit codes.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.hpp"

namespace {

using qor::testing::RunQor;
using qor::testing::ToolRun;

class QorCalcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qor::testing::HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
  }
};

TEST_F(QorCalcTool, PrintsTheSubstitutedFormulaAndItsValue) {
  const ToolRun run = RunQor(
      "calc 'R2(объем:3)+S(k[1_2;5])+a.b' --var объем=10 --var k=5 "
      "--var a=0,5 --var b=-2");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output, "R2(10:3)+S(5[1_2;5])+0,5.-2\n= 3,33\n");
}

TEST_F(QorCalcTool, NotationDecidesTheMultiplicationSign) {
  EXPECT_EQ(RunQor("calc '2,5.4' --notation 0").output, "2,5.4\n= 10\n");
  const ToolRun run = RunQor("calc '2,5.4' --notation 1");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.output, "2,5.4\n   ^\nНедопустимый символ операции (позиция 4)\n");
}

TEST_F(QorCalcTool, FaultsEndWithExitCodeOne) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"calc '(2+3'", "Отсутствует закрывающая скобка (позиция 5)"},
      {"calc '2+неизв'", "Неопределенный идентификатор неизв (позиция 3)"},
      {"calc '1:0'", "Деление на ноль"},
      {"calc '0C0'", "Возведения нуля в нулевую степень при определении 0C0"},
      {"calc x --var X=1", "--var: the name 'X' begins with a character"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunQor(c.args);
    EXPECT_NE(run.code, 0) << c.args;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
  }
}

}  // namespace
