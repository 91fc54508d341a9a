// Round trips through the `qor rec` tool: files it makes are filled by the library and
// dumped, checked, measured and compacted by it again.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp1251.hpp"
#include "platform/fake_drives.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rec_fixture.hpp"
#include "support/host_files.hpp"
#include "support/tool_run.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

using QorRun = ToolRun;

class QorRec : public ::testing::Test {
 protected:
  QorRec() : drives_({{'C', std::nullopt}}), scoped_(drives_.env()) {}

  void SetUp() override {
    if (!HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
  }

  /// Host path of a file on the fake drive C.
  std::string Host(const std::string& leaf) { return drives_.HostRoot('C') + "/" + leaf; }

  /// Runs `qor rec ARGS` with no terminal on standard input; output of both streams.
  QorRun Qor(const std::string& args) { return RunQor("rec " + args, "env -u QOR_DRIVES"); }

 private:
  platform::FakeDrives drives_;
  platform::ScopedEnv scoped_;
};

TEST_F(QorRec, NewFilledByTheLibraryDumpsBack) {
  QorRun r = Qor("new " + ShellQuote(Host("f.bf")) + " 3 --no-edition");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadHostBytes(Host("f.bf")).size(), 56u);
  {
    WFile f("C:\\f.bf");
    f.WCreat_file(1);
    f.WWrite(0, 5, "first");
    f.WWrite(std::string("второй"_cp));
    f.WWrite(7, 3, "\x00\x01\xFF");
    f.WClose_file(1, true);
  }
  r = Qor("dump " + ShellQuote(Host("f.bf")));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("3 logical files"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("text \"first\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("str \"второй\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("type=07 len=3  hex 00 01 FF"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(3 records)"), std::string::npos) << r.output;

  r = Qor("dump " + ShellQuote(Host("f.bf")) + " --lf 2");
  EXPECT_EQ(r.output.find("first"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("logical file 2:"), std::string::npos) << r.output;

  r = Qor("check " + ShellQuote(Host("f.bf")));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("ok: 3 logical files, 3 records"), std::string::npos) << r.output;
}

TEST_F(QorRec, CheckReportsTheFirstDamage) {
  ASSERT_EQ(Qor("new " + ShellQuote(Host("d.bf")) + " 2 --no-edition").code, 0);
  {
    WFile f("C:\\d.bf");
    f.WCreat_file(0);
    f.WWrite(0, 4, "loop");
    f.WClose_file(0, true);
  }
  Bytes bytes = ReadHostBytes(Host("d.bf"));
  // The record at 0x28 points back to itself.
  bytes[0x28 + 1] = 0x28;
  bytes[0x28 + 2] = bytes[0x28 + 3] = bytes[0x28 + 4] = 0;
  WriteHost(Host("d.bf"), bytes);
  const QorRun r = Qor("check " + ShellQuote(Host("d.bf")));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("damaged"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("d.bf"), std::string::npos) << r.output;
}

TEST_F(QorRec, NewDoesNotReplaceWithoutAnAnswer) {
  ASSERT_EQ(Qor("new " + ShellQuote(Host("k.bf")) + " 1 --no-edition").code, 0);
  const Bytes before = ReadHostBytes(Host("k.bf"));
  const QorRun r = Qor("new " + ShellQuote(Host("k.bf")) + " 4");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_EQ(ReadHostBytes(Host("k.bf")), before);
}

TEST_F(QorRec, UnusedAndCompress) {
  ASSERT_EQ(Qor("new " + ShellQuote(Host("c.bf")) + " 2").code, 0);
  {
    WFile f("C:\\c.bf");
    for (int round = 0; round < 4; ++round) {
      f.WCreat_file(1);
      for (int i = 0; i < 10; ++i) f.WWrite("record " + std::to_string(i));
      f.WClose_file(1, true);
    }
  }
  QorRun r = Qor("unused " + ShellQuote(Host("c.bf")));
  ASSERT_EQ(r.code, 0) << r.output;
  const int unused = std::atoi(r.output.c_str());
  EXPECT_GT(unused, 60);
  r = Qor("compress " + ShellQuote(Host("c.bf")) + " --threshold 50");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Qor("unused " + ShellQuote(Host("c.bf"))).output, "0\n");
  r = Qor("dump " + ShellQuote(Host("c.bf")) + " --lf 0");
  EXPECT_NE(r.output.find("text \"5-2.10.0\""), std::string::npos) << r.output;
  EXPECT_EQ(Qor("check " + ShellQuote(Host("c.bf"))).code, 0);
}

}  // namespace
}  // namespace qor::testing
