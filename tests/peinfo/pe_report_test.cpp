// PE inspection reports: the three fixed-layout texts, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/tsfile.hpp"
#include "peinfo/pe_class.hpp"
#include "peinfo/pe_image.hpp"
#include "peinfo/sample_image.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::peinfo {
namespace {

const std::string kRule = ".=================================================================";

std::vector<std::string> Utf8(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(platform::Cp1251ToUtf8(l));
  return out;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = testing::MemoryImage(testing::SampleLayout());
    pe_.SFUPE(image_.data(), image_.size());
  }
  std::vector<std::uint8_t> image_;
  TPE_Class pe_;
};

TEST_F(ReportTest, DataDirectories) {
  std::vector<std::string> expected = {
      kRule,
      ".            Список \"Директорий\"",
      kRule,
      " Вирт.адрес | Длина  |IndxSect|",
      "00002000    |000000A4|       1|",
      "00003000    |00000028|       2|",
  };
  for (int i = 2; i < 16; ++i) {
    if (i == 6) {
      expected.push_back("00002100    |0000001C|      -1|");
    } else if (i == 12) {
      expected.push_back("00003010    |00000010|      -1|");
    } else {
      expected.push_back("00000000    |00000000|      -1|");
    }
  }
  expected.push_back(kRule);
  EXPECT_EQ(Utf8(pe_.DataDirLines()), expected);
  EXPECT_EQ(pe_.DataDirLines()[3].size(), 31u);
}

TEST_F(ReportTest, Sections) {
  const std::vector<std::string> expected = {
      kRule,
      ".            Список секций",
      kRule,
      "Name sect|VirtAddr|SizeOfRawData|PtrToRawData|  Flag  |IndxDir |",
      ".text    |00001000|  00000200   |  00000400  |60000020|FFFFFFFF|",
      ".rdata   |00002000|  00000200   |  00000600  |40000040|00000000|",
      ".data    |00003000|  00000200   |  00000800  |C0000040|00000001|",
      "ABCDEFGH |00004000|  00000000   |  00000000  |C0000080|FFFFFFFF|",
      kRule,
  };
  EXPECT_EQ(Utf8(pe_.SectionsLines()), expected);
}

TEST_F(ReportTest, ExportsSorted) {
  pe_.SortExpList();
  const std::vector<std::string> expected = {
      kRule,
      ".            Список экпортируемых функций",
      kRule,
      "Имя функции|  FRVA  |  ERVA  | Длина  |   КС   |",
      "AlphaLong  |00000400|00001000|      16|04040404|",
      "Gamma      |00000410|00001010|       0|00000000|",
      "Alpha      |00000414|00001014|      44|FFFFFFFF|",
      "Beta       |00000440|00001040|      32|" + testing::BetaStampHex() + "|",
      "Delta      |00000460|00001060|       0|00000000|",
      "Zdata      |00001450|00002050|       0|00000000|",
      kRule,
  };
  EXPECT_EQ(Utf8(pe_.ExportTblLines()), expected);
}

TEST_F(ReportTest, ExportNameColumnFollowsTheLongestShortName) {
  // Only names without '@' and '$' longer than the title: the column grows with them.
  testing::ImageLayout layout = testing::SampleLayout();
  testing::ExportTable exports;
  exports.dllName = "wide.dll";
  exports.functions = {0x1000, 0x1010};
  exports.names = {{"AVeryLongExportedName", 0}, {"@x$y$z", 1}};
  layout.sections[1].data = testing::ExportBlock(exports, 0x2000);
  layout.sections[1].data.resize(0x200, 0);
  layout.dirs[0].second = 0x80;
  std::vector<std::uint8_t> image = testing::MemoryImage(layout);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  const std::vector<std::string> lines = Utf8(pe.ExportTblLines());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "      Имя функции      |  FRVA  |  ERVA  | Длина  |   КС   |");
  EXPECT_EQ(lines[4], "AVeryLongExportedName  |00001000|00001000|       0|00000000|");
  EXPECT_EQ(lines[5], "x                      |00001010|00001010|       0|00000000|");
}

TEST_F(ReportTest, NarrowNameColumnCutsTheTitle) {
  testing::ImageLayout layout = testing::SampleLayout();
  testing::ExportTable exports;
  exports.functions = {0x1000};
  exports.names = {{"@f$q", 0}};
  layout.sections[1].data = testing::ExportBlock(exports, 0x2000);
  layout.sections[1].data.resize(0x200, 0);
  std::vector<std::uint8_t> image = testing::MemoryImage(layout);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  const std::vector<std::string> lines = Utf8(pe.ExportTblLines());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "Имя|  FRVA  |  ERVA  | Длина  |   КС   |");  // W = 1: 3 columns
  EXPECT_EQ(lines[4], "f  |00001000|00001000|       0|00000000|");
}

TEST_F(ReportTest, FileHoldsTheLinesEndingInCrLf) {
  platform::FakeDrives drives(std::vector<platform::FakeDriveOptions>{{'C', {}}});
  platform::ScopedEnv scoped(drives.env());
  pe_.SortExpList();
  {
    baselib::TSFile file;
    file.SIsThrow(true);
    ASSERT_TRUE(file.Open("C:\\report.txt", baselib::efmRewrite));
    pe_.DataDirToFile(file);
    pe_.SectionsToFile(file);
    pe_.ExportTblToFile(file);
    file.Close();
  }
  std::string expected;
  for (const auto& lines : {pe_.DataDirLines(), pe_.SectionsLines(), pe_.ExportTblLines()}) {
    for (const std::string& line : lines) expected += line + "\r\n";
  }
  const std::string written = qor::testing::ReadHostString(drives.HostRoot('C') + "/report.txt");
  EXPECT_EQ(written, expected);
  EXPECT_NE(written.find("Вирт.адрес"_cp.str()), std::string::npos);  // 1251 bytes, not UTF-8
}

TEST(Report, EmptyInspectorGivesFramesOnly) {
  TPE_Class pe;
  EXPECT_EQ(pe.DataDirLines().size(), 5u);
  EXPECT_EQ(pe.SectionsLines().size(), 5u);
  const std::vector<std::string> lines = Utf8(pe.ExportTblLines());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "Им|  FRVA  |  ERVA  | Длина  |   КС   |");
  EXPECT_EQ(lines[4], kRule);
}

}  // namespace
}  // namespace qor::peinfo
