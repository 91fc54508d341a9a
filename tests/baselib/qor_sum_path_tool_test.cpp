// The qor sum and qor path commands as support staff run them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "baselib/bs_ksum.hpp"
#include "baselib/cashsum.hpp"
#include "support/host_files.hpp"
#include "support/tool_run.hpp"

namespace qor::baselib {
namespace {

using qor::testing::RunQor;
using qor::testing::ShellQuote;
using qor::testing::ToolRun;

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

class QorSumPathTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qor::testing::HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
    file_ = std::filesystem::temp_directory_path() /
            ("qor_sum_tool_" + std::to_string(::getpid()) + ".bin");
  }
  void TearDown() override { std::filesystem::remove(file_); }

  std::filesystem::path file_;
};

TEST_F(QorSumPathTool, SumPrintsTheChecksumsOfTheFileFedIn512ByteBlocks) {
  // 1 301 bytes: two whole blocks and a tail of 277, so the block feeding matters.
  std::vector<unsigned char> data(1301);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  qor::testing::WriteHost(file_.string(), data);

  std::uint32_t low = 0, high = 0;
  for (std::size_t at = 0; at < data.size(); at += 512) {
    const std::size_t n = std::min<std::size_t>(512, data.size() - at);
    SumKs(static_cast<int>(n), data.data() + at, low, high);
  }
  const std::uint32_t hash = fmHashSum(data.data(), static_cast<int>(data.size()));

  const ToolRun run = RunQor("sum " + ShellQuote(file_.string()));
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output, "SumKs low:  " + Hex8(low) + "\nSumKs high: " + Hex8(high) +
                            "\nfmHashSum:  " + Hex8(hash) + "\n");
}

TEST_F(QorSumPathTool, SumOfAMissingFileFailsWithTheSystemText) {
  const ToolRun run = RunQor("sum " + ShellQuote(file_.string()));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.output.find("Не удается найти указанный файл."), std::string::npos) << run.output;
}

TEST_F(QorSumPathTool, PathPrintsTheParsedElements) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\dir\\name.ext",
       "path:  \"C:\\dir\\name.ext\"\ndrive: 1 \"C\"\ndir:   5 \"\\dir\\\"\nname:  4 "
       "\"name\"\next:   3 \"ext\"\nflags: 0x33 IsPoint IsDrv\n"},
      {"a.b.c",
       "path:  \"a.b.c\"\ndrive: 0 \"\"\ndir:   0 \"\"\nname:  3 \"a.b\"\next:   1 \"c\"\n"
       "flags: 0x11 IsPoint\n"},
      // Cyrillic text goes through the 1251 parser and comes back as UTF-8.
      {"\\Рус\\ф320.std",
       "path:  \"\\Рус\\ф320.std\"\ndrive: 0 \"\"\ndir:   5 \"\\Рус\\\"\nname:  4 \"ф320\"\n"
       "ext:   3 \"std\"\nflags: 0x13 IsPoint\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunQor("path " + ShellQuote(c.path));
    EXPECT_EQ(run.code, 0) << c.path;
    EXPECT_EQ(run.output, c.expected) << c.path;
  }
}

}  // namespace
}  // namespace qor::baselib
