// The qor pe command as its users run it: the reports of a file, and a missing file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "peinfo/pe_image.hpp"
#include "peinfo/sample_image.hpp"
#include "support/host_files.hpp"
#include "support/tool_run.hpp"

namespace qor::peinfo {
namespace {

using qor::testing::RunQor;
using qor::testing::ToolRun;

class QorPeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qor::testing::HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
    dir_ = std::filesystem::temp_directory_path() /
           ("qor_pe_tool_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    const std::vector<std::uint8_t> file = testing::FileImage(testing::SampleLayout());
    qor::testing::WriteHost((dir_ / "sample.dll").string(), file);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs `qor pe ARGS` with drive C: on the test folder.
  ToolRun Pe(const std::string& args) const {
    return RunQor("pe " + args, "QOR_DRIVES='C=" + dir_.string() + "'");
  }

  std::filesystem::path dir_;
};

TEST_F(QorPeTool, SortedExportReport) {
  const ToolRun run = Pe("'C:\\sample.dll' --exports --sort");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output,
            ".=================================================================\n"
            ".            Список экпортируемых функций\n"
            ".=================================================================\n"
            "Имя функции|  FRVA  |  ERVA  | Длина  |   КС   |\n"
            "AlphaLong  |00000400|00001000|      16|04040404|\n"
            "Gamma      |00000410|00001010|       0|00000000|\n"
            "Alpha      |00000414|00001014|      44|FFFFFFFF|\n"
            "Beta       |00000440|00001040|      32|" +
                testing::BetaStampHex() +
                "|\n"
                "Delta      |00000460|00001060|       0|00000000|\n"
                "Zdata      |00001450|00002050|       0|00000000|\n"
                ".=================================================================\n");
}

TEST_F(QorPeTool, AllReportsWithoutOptions) {
  const ToolRun run = Pe("'C:\\sample.dll'");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(".            Список \"Директорий\"\n"), std::string::npos);
  EXPECT_NE(run.output.find("ABCDEFGH |00004000|  00000000   |  00000000  |C0000080|FFFFFFFF|\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("Alpha      |00001014|00001014|       0|00000000|\n"),
            std::string::npos);  // unsorted: name-table order, no lengths
  EXPECT_EQ(Pe("'C:\\sample.dll' --dirs --sections").output.find("экпорт"), std::string::npos);
}

TEST_F(QorPeTool, MissingFileFails) {
  const ToolRun run = Pe("'C:\\missing.dll'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.output.find("qor pe: cannot read C:\\missing.dll"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace qor::peinfo
