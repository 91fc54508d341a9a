// The qor tool's pack, unpack and patch build/verify/extract commands, run as programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/payload.hpp"
#include "archive_fixture.hpp"
#include "support/tool_run.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::HostExists;
using testing::MakeData;
using testing::ReadHostBytes;
using testing::TempDir;
using testing::WriteHost;

using qor::testing::RunQor;
using qor::testing::ToolRun;

class QorTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qor::testing::HaveTool()) GTEST_SKIP() << "QOR_BIN_DIR is not set (run through ctest)";
  }

  ToolRun Qor(const std::string& args) { return RunQor(args); }

  std::string Q(const std::string& name) { return qor::testing::ShellQuote(dir_ / name); }

  TempDir dir_;
};

TEST_F(QorTool, PackAndUnpack) {
  const Bytes data = MakeData(20000, 50);
  WriteHost(dir_ / "in", data);
  ToolRun run = Qor("pack " + Q("in") + " " + Q("p"));
  ASSERT_EQ(run.code, 0) << run.output;
  run = Qor("unpack " + Q("p") + " " + Q("u"));
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(ReadHostBytes(dir_ / "u"), data);

  Bytes packed = ReadHostBytes(dir_ / "p");
  const Bytes packedFile = packed;
  packed[0] = 2;
  WriteHost(dir_ / "bad", packed);
  run = Qor("unpack " + Q("bad") + " " + Q("u2"));
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.output.find("filter flag"), std::string::npos) << run.output;
  EXPECT_FALSE(HostExists(dir_ / "u2"));
  // The output is the input under another spelling: refused, the input left whole.
  for (const std::string& dst :
       {Q("IN"), qor::testing::ShellQuote(dir_.path().string() + "//in"), Q("in")}) {
    run = Qor("pack " + Q("in") + " " + dst);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("the input and the output are the same file"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadHostBytes(dir_ / "in"), data) << dst;
  }
  run = Qor("unpack " + Q("p") + " " + Q("P"));
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find("the input and the output are the same file"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadHostBytes(dir_ / "p"), packedFile);
  run = Qor("pack " + Q("missing") + " " + Q("p2"));
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.output.find("cannot be opened"), std::string::npos) << run.output;
}

TEST_F(QorTool, PatchBuildVerifyExtract) {
  WriteHost(dir_ / "image", MakeData(2000, 51));
  std::filesystem::create_directory(dir_ / "items");
  for (std::size_t i = 0; i < kItemCount; ++i) {
    WriteHost(dir_ / ("items/" + std::string(ItemNames[i])), MakeData(300 + 100 * i, 60 + i));
  }
  ToolRun run =
      Qor("patch build --image " + Q("image") + " --items " + Q("items") + " -o " + Q("patch.exe"));
  EXPECT_NE(run.code, 0) << "Std1Size is required";
  run = Qor("patch build --image " + Q("image") + " --items " + Q("items") +
            " --std1-size 5000 --std1 " + Q("image") + " -o " + Q("patch.exe"));
  EXPECT_NE(run.code, 0) << "the two ways to give Std1Size exclude each other";

  run = Qor("patch build --image " + Q("image") + " --items " + Q("items") +
            " --std1-size 170756057 -o " + Q("patch.exe"));
  ASSERT_EQ(run.code, 0) << run.output;
  run = Qor("patch verify " + Q("patch.exe"));
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("checksum: ok"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Std1Size: 170756057"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PayloadOffset: 2000"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("uf581"), std::string::npos) << run.output;

  run = Qor("patch extract " + Q("patch.exe") + " " + Q("out"));
  ASSERT_EQ(run.code, 0) << run.output;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    const std::string name(ItemNames[i]);
    EXPECT_EQ(ReadHostBytes(dir_ / ("out/" + name)), ReadHostBytes(dir_ / ("items/" + name)))
        << name;
  }

  Bytes file = ReadHostBytes(dir_ / "patch.exe");
  file[file.size() / 2] ^= 0x10;
  const std::string badName = "\xD0\xBF\xD0\xBB\xD0\xBE\xD1\x85\xD0\xBE\xD0\xB9.exe";  // UTF-8
  WriteHost(dir_ / badName, file);
  run = Qor("patch verify " + Q(badName));
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find("MISMATCH"), std::string::npos) << run.output;
  // The name is shown as given, not converted a second time.
  EXPECT_NE(run.output.find("/" + badName + " is damaged"), std::string::npos) << run.output;

  std::filesystem::remove(dir_ / "items/dop.qor");
  run = Qor("patch build --image " + Q("image") + " --items " + Q("items") + " --std1-size 1 -o " +
            Q("patch2.exe"));
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.output.find("dop.qor"), std::string::npos) << run.output;
  EXPECT_FALSE(HostExists(dir_ / "patch2.exe"));
}

}  // namespace
}  // namespace qor::archive
