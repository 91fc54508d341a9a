// The qor msg command: a message number and its parameters as the user saw them.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.hpp"

namespace qor::messages {
namespace {

using qor::testing::RunQor;
using qor::testing::ToolRun;

class QorMsgTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qor::testing::HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
  }
};

TEST_F(QorMsgTool, PrintsTheComposedMessageInTheChosenLanguage) {
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"msg 1 a.dat", "Файл a.dat не существует\n"},
      {"msg 1 a.dat --lang uk", "Файл a.dat не iснує\n"},  // Latin "i" as stored
      {"msg 11 'f|20001|20000'", "В файле f длина записи ( 20001 ) превышает допустимую 20000\n"},
      {"msg 16 x", "Несоответствие длин при перезаписи.\n(Физический файл x)\n"},
      {"msg 16 x --raw", "Несоответствие длин при перезаписи.#(Физический файл x)\n"},
      {"msg 15 p1", "Ошибка. Текст сообщения №15 отсутствует в ресурсах программы\n\n p1\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunQor(c.args);
    EXPECT_EQ(run.code, 0) << c.args;
    EXPECT_EQ(run.output, c.expected) << c.args;
  }
}

TEST_F(QorMsgTool, RejectsAnUnknownLanguage) {
  const ToolRun run = RunQor("msg 1 x --lang de");
  EXPECT_NE(run.code, 0);
}

}  // namespace
}  // namespace qor::messages
