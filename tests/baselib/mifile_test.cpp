// Tests of the mapped record file TMIFile, the header-word record views and the text check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/bsrec.hpp"
#include "baselib/mi_file.hpp"
#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "platform/fake_drives.hpp"
#include "platform/ui/scripted.hpp"
#include "support/host_files.hpp"

namespace qor::baselib {
namespace {

using Bytes = std::vector<std::uint8_t>;

class MIFileTest : public ::testing::Test {
 protected:
  MIFileTest() : drives_({{'C', std::nullopt}}), scoped_(drives_.env()) {}

  /// Writes a host file on drive C and returns its Windows name.
  std::string Put(const std::string& name, const Bytes& bytes) {
    qor::testing::WriteHost(drives_.HostRoot('C') + "/" + name, bytes);
    return "C:\\" + name;
  }

  /// Offsets of every record Read delivers.
  std::vector<std::uint32_t> Walk(TMIFile& f) {
    std::vector<std::uint32_t> out;
    const std::uint8_t* rec = nullptr;
    while (f.Read(rec)) out.push_back(f.GPos());
    return out;
  }

 private:
  platform::FakeDrives drives_;
  platform::ScopedEnv scoped_;
};

TEST_F(MIFileTest, EndOfFileRecordAloneYieldsNothing) {
  TMIFile f;
  ASSERT_TRUE(f.Open(Put("eof.dat", {0x00, 0x60, 0xFF, 0xFF})));
  const std::uint8_t* rec = nullptr;
  EXPECT_FALSE(f.Read(rec));
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(S_CIRec(rec).GIsEof());
  EXPECT_TRUE(f.GIsEof());
  EXPECT_FALSE(f.Read(rec));
}

TEST_F(MIFileTest, WalksRecordsUpToTheEndOfTheFile) {
  // word 0x4001 len 2 "ab"; deleted word 0x8005 len 3 "xyz"; no end-of-file record.
  TMIFile f;
  ASSERT_TRUE(f.Open(Put("r.dat", {0x01, 0x40, 2, 0, 'a', 'b', 0x05, 0x80, 3, 0, 'x', 'y', 'z'})));
  EXPECT_EQ(Walk(f), (std::vector<std::uint32_t>{0, 6}));
  EXPECT_FALSE(f.GIsErr());
}

TEST_F(MIFileTest, StopsAtARecordRunningPastTheEnd) {
  TMIFile f;
  ASSERT_TRUE(f.Open(Put("cut.dat", {0x01, 0x40, 2, 0, 'a', 'b', 0x01, 0x40, 0xF0, 0x00, 'x'})));
  EXPECT_EQ(Walk(f), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(f.GIsErr());
  TMIFile g;
  ASSERT_TRUE(g.Open(Put("half.dat", {0x01, 0x40, 1, 0, 'a', 0x01})));  // half a header
  EXPECT_EQ(Walk(g), (std::vector<std::uint32_t>{0}));
}

TEST_F(MIFileTest, EmptyFileOpensWithoutView) {
  TMIFile f;
  ASSERT_TRUE(f.Open(Put("empty.dat", {})));
  EXPECT_TRUE(f.GIsEmpty());
  EXPECT_EQ(f.GView(), nullptr);
  const std::uint8_t* rec = nullptr;
  EXPECT_FALSE(f.Read(rec));
}

TEST_F(MIFileTest, MissingFileAndLongNames) {
  TMIFile f;
  f.SIsThrow(true);
  try {
    f.Open("C:\\missing.dat", 0);
    FAIL();
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code), 0xE4000000u + 52);
  }
  EXPECT_TRUE(f.GIsEof());
  const std::string longName = "C:\\" + std::string(297, 'n');
  EXPECT_THROW(f.Open(longName), messages::TZExcept);
  EXPECT_EQ(f.GFName().size(), 260u);
  // Error 51 names no file: not the long name stored before it.
  try {
    f.Open("", 0);
    FAIL();
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(e.Text, "");
  }
  EXPECT_EQ(static_cast<std::uint32_t>(f.GNumErr()), 0xE4000000u + 51);
}

TEST_F(MIFileTest, MissingFileIsShownWithTheFileErrorText) {
  platform::ui::ScriptedFrontend ui;
  platform::ui::ScopedFrontend scoped(ui);
  TMIFile f;
  EXPECT_FALSE(f.Open("C:\\missing.dat", 0));
  EXPECT_EQ(static_cast<std::uint32_t>(f.GNumErr()), 0xE4000000u + 52);
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_NE(ui.Shown()[0].text.find(std::string("Не знайдений файл"_cp)), std::string::npos)
      << ui.Shown()[0].text;
  EXPECT_NE(ui.Shown()[0].text.find("missing.dat"), std::string::npos);
  const std::uint8_t* rec = nullptr;
  EXPECT_FALSE(f.Read(rec));
}

TEST(BsRec, HeaderWordAccessors) {
  std::uint8_t rec[8] = {0x05, 0x80, 3, 0, 'x', 'y', 'z', 0};
  S_IRec r(rec);
  EXPECT_EQ(r.GType(), 0x8005);
  EXPECT_TRUE(r.GIsDel());
  EXPECT_FALSE(r.GIsType());
  EXPECT_EQ(r.GLenRec(), 7u);
  EXPECT_EQ(r.GNextRec(), rec + 7);
  r.SType(7);
  EXPECT_EQ(rec[0] | (rec[1] << 8), 0x4007);
  r.SIsDel(true);
  EXPECT_EQ(r.GType(), 0x8007);
  r.SIsEof(true);
  EXPECT_TRUE(r.GIsEof());
  EXPECT_EQ(r.GLen(), 0xFFFF);
  EXPECT_EQ(r.GLenRec(), 4u);
  r.SIsEof(false);
  EXPECT_EQ(rec[0] | (rec[1] << 8), 0x4000);
  S_WRec w(rec);
  w.SLen(2);
  EXPECT_EQ(w.GLenRec(), 10u);
  EXPECT_EQ(w.GptrStru(), rec + 6);
}

TEST(BsRec, SoWRecEnd) {
  std::uint8_t rec[8] = {0, 1, 2, 3, 4, 1, 0, 0x40};
  EXPECT_TRUE(So_CWRec(rec).GIsEof());
  rec[7] = 'x';
  EXPECT_FALSE(So_CWRec(rec).GIsEof());
  EXPECT_EQ(So_CWRec(rec).GRecLen(), 8u);
  So_WRec(rec).WIsEof(true);
  EXPECT_EQ(So_CWRec(rec).GValue(), 0xFFFFFFFFu);
  EXPECT_TRUE(So_CWRec(rec).GIsEof());
}

struct TextCase {
  std::string text;
  std::uint8_t first;
  std::uint8_t second;
  bool ok;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.text.size() << " bytes";
}

class CheckText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CheckText, Accepts) {
  const TextCase& c = GetParam();
  const std::uint8_t set[] = {'\t'};
  EXPECT_EQ(mftxCheckFileText(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                              static_cast<std::uint32_t>(c.text.size()), c.first, c.second, set, 1),
            c.ok)
      << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CheckText,
    ::testing::Values(TextCase{"", 0, 0, true}, TextCase{"plain text\r\n", 0, 0, true},
                      TextCase{"tab\there", 0, 0, true}, TextCase{"bell\x07", 0, 0, false},
                      TextCase{"x\x01y", 1, 0, true}, TextCase{"x\x02y\n", 1, 2, true},
                      TextCase{std::string("nul\0", 4), 1, 0, false}));

}  // namespace
}  // namespace qor::baselib
