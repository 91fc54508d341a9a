// Round trips through the `qor rec` tool: files it makes are filled by the library and
// dumped, checked, measured and compacted by it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cp1251.hpp"
#include "platform/fake_drives.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

struct QorRun {
  int code;
  std::string out;
};

class QorRec : public ::testing::Test {
 protected:
  QorRec() : drives_({{'C', std::nullopt}}), scoped_(drives_.env()) {}

  void SetUp() override {
    const char* bin = std::getenv("QOR_BIN_DIR");
    if (!bin) GTEST_SKIP() << "QOR_BIN_DIR is not set";
    qor_ = std::string(bin) + "/qor";
  }

  /// Host path of a file on the fake drive C.
  std::string Host(const std::string& leaf) { return drives_.HostRoot('C') + "/" + leaf; }

  /// Runs `qor rec ARGS` with no terminal on standard input; output of both streams.
  QorRun Qor(const std::string& args) {
    const std::string cmd = "env -u QOR_DRIVES '" + qor_ + "' rec " + args + " </dev/null 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }

  Bytes HostBytes(const std::string& leaf) {
    std::ifstream in(Host(leaf), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

 private:
  platform::FakeDrives drives_;
  platform::ScopedEnv scoped_;
  std::string qor_;
};

TEST_F(QorRec, NewFilledByTheLibraryDumpsBack) {
  QorRun r = Qor("new '" + Host("f.bf") + "' 3 --no-edition");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(HostBytes("f.bf").size(), 56u);
  {
    WFile f("C:\\f.bf");
    f.WCreat_file(1);
    f.WWrite(0, 5, "first");
    f.WWrite(std::string("второй"_cp));
    f.WWrite(7, 3, "\x00\x01\xFF");
    f.WClose_file(1, true);
  }
  r = Qor("dump '" + Host("f.bf") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("3 logical files"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text \"first\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("str \"второй\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("type=07 len=3  hex 00 01 FF"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(3 records)"), std::string::npos) << r.out;

  r = Qor("dump '" + Host("f.bf") + "' --lf 2");
  EXPECT_EQ(r.out.find("first"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("logical file 2:"), std::string::npos) << r.out;

  r = Qor("check '" + Host("f.bf") + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("ok: 3 logical files, 3 records"), std::string::npos) << r.out;
}

TEST_F(QorRec, CheckReportsTheFirstDamage) {
  ASSERT_EQ(Qor("new '" + Host("d.bf") + "' 2 --no-edition").code, 0);
  {
    WFile f("C:\\d.bf");
    f.WCreat_file(0);
    f.WWrite(0, 4, "loop");
    f.WClose_file(0, true);
  }
  Bytes bytes = HostBytes("d.bf");
  // The record at 0x28 points back to itself.
  bytes[0x28 + 1] = 0x28;
  bytes[0x28 + 2] = bytes[0x28 + 3] = bytes[0x28 + 4] = 0;
  {
    std::ofstream out(Host("d.bf"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const QorRun r = Qor("check '" + Host("d.bf") + "'");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("d.bf"), std::string::npos) << r.out;
}

TEST_F(QorRec, NewDoesNotReplaceWithoutAnAnswer) {
  ASSERT_EQ(Qor("new '" + Host("k.bf") + "' 1 --no-edition").code, 0);
  const Bytes before = HostBytes("k.bf");
  const QorRun r = Qor("new '" + Host("k.bf") + "' 4");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(HostBytes("k.bf"), before);
}

TEST_F(QorRec, UnusedAndCompress) {
  ASSERT_EQ(Qor("new '" + Host("c.bf") + "' 2").code, 0);
  {
    WFile f("C:\\c.bf");
    for (int round = 0; round < 4; ++round) {
      f.WCreat_file(1);
      for (int i = 0; i < 10; ++i) f.WWrite("record " + std::to_string(i));
      f.WClose_file(1, true);
    }
  }
  QorRun r = Qor("unused '" + Host("c.bf") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  const int unused = std::atoi(r.out.c_str());
  EXPECT_GT(unused, 60);
  r = Qor("compress '" + Host("c.bf") + "' --threshold 50");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Qor("unused '" + Host("c.bf") + "'").out, "0\n");
  r = Qor("dump '" + Host("c.bf") + "' --lf 0");
  EXPECT_NE(r.out.find("text \"5-2.10.0\""), std::string::npos) << r.out;
  EXPECT_EQ(Qor("check '" + Host("c.bf") + "'").code, 0);
}

}  // namespace
}  // namespace qor::testing
