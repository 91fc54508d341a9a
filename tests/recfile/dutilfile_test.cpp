// Tests of the record-file utilities: fresh files, unused space, compaction, copies and
// the text conversions.
#include <gtest/gtest.h>

#include "config/usqorver.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fault_env.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

constexpr const char* kName = "C:\\u.bf";

using Util = RecTest;

std::vector<std::vector<std::string>> ReadAll(const char* name) {
  WFile f(name, true);
  std::vector<std::vector<std::string>> out;
  WRec rec;
  for (std::uint32_t n = 0; n < f.Header().count; ++n) {
    out.emplace_back();
    f.WOpen_file(n);
    while (f.WRead(rec)) out.back().push_back(Text(rec));
  }
  return out;
}

TEST_F(Util, CreatBfWithoutEditionIsFortyBytes) {
  creat_bf(kName, 2, "");
  Bytes expected = {0x28, 0, 0, 0, 2,    0, 0, 0, 0x18, 0, 0, 0,
                    8,    0, 0, 0, 0x20, 0, 0, 0, 8,    0, 0, 0};
  Append(expected, Eof());
  Append(expected, Eof());
  EXPECT_EQ(env.Get(kName), expected);
  EXPECT_EQ(def_unused(kName), 0);
}

TEST_F(Util, CreatBfWithEditionWritesTheVersionRecord) {
  creat_bf(kName, 2, "5-2.10.0");
  EXPECT_EQ(ReadAll(kName), (std::vector<std::vector<std::string>>{{"5-2.10.0"}, {}}));
  EXPECT_EQ(env.Get(kName).size(), 40u + 15 + 8);
}

TEST_F(Util, DefaultEditionIsTheProgramsAndComparesWithTheCurrentVersion) {
  creat_bf(kName, 1);
  EXPECT_EQ(ReadAll(kName), (std::vector<std::vector<std::string>>{{"5-2.10.0"}}));
  const auto saved = config::cNumVer;
  WFile f(kName);
  config::cNumVer = 10;
  EXPECT_EQ(f.CompareVersion(), config::kVerSame);
  config::cNumVer = 11;
  EXPECT_EQ(f.CompareVersion(), config::kVerOlder);
  config::cNumVer = saved;
}

TEST_F(Util, CreatBfspIsHeaderAndZeroTable) {
  creat_bfsp(kName, 3);
  Bytes expected = {0, 0, 0, 0, 3, 0, 0, 0};
  expected.resize(32, 0);
  EXPECT_EQ(env.Get(kName), expected);
}

TEST_F(Util, DefUnusedCountsReplacedChains) {
  creat_bf(kName, 1, "");
  {
    WFile f(kName);
    f.WCreat_file(0);
    f.WWrite(0, 9, "123456789");  // 16 + 8 = 24 bytes
    f.WClose_file(0, true);
    f.WCreat_file(0);
    f.WWrite(0, 9, "abcdefghi");
    f.WClose_file(0, true);
  }
  // data area: 8 (first marker) + 24 + 24 = 56, in use 24.
  EXPECT_EQ(def_unused(kName), 100 - (24 * 100 / 56));
  env.Put("C:\\empty.bf", Bytes{16, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(def_unused("C:\\empty.bf"), 0);
}

class Compress : public Util {
 protected:
  void SetUp() override {
    creat_bf(kName, 3, "");
    WFile f(kName);
    for (int round = 0; round < 3; ++round) {
      for (std::uint32_t n = 0; n < 2; ++n) {
        f.WCreat_file(n);
        for (int i = 0; i < 20; ++i)
          f.WWrite("round " + std::to_string(round) + " item " + std::to_string(i));
        f.WClose_file(n, true);
      }
    }
    WRec rec;
    f.WOpen_file(1);
    f.WRead(rec);
    f.WRead(rec);
    f.WEditFile(weDelete, 1, f.RecordAddress(), 0, rec);
  }
};

TEST_F(Compress, KeepsEveryLogicalFileAndShrinks) {
  const auto before = ReadAll(kName);
  const auto size = env.Get(kName).size();
  ASSERT_GE(def_unused(kName), 60);
  EXPECT_EQ(compress_bf(kName, 50), 0);
  EXPECT_EQ(ReadAll(kName), before);
  EXPECT_LT(env.Get(kName).size(), size / 2);
  EXPECT_EQ(def_unused(kName), 0);
  EXPECT_FALSE(env.Has(std::string(kName) + "$"));
  WFile f(kName, true);
  EXPECT_EQ(f.Header().dataEnd, env.Get(kName).size());
}

TEST_F(Compress, BelowTheThresholdLeavesTheFile) {
  const Bytes before = env.Get(kName);
  compress_bf(kName, 99);
  EXPECT_EQ(env.Get(kName), before);
}

TEST_F(Compress, AFailedWriteLeavesTheOriginalAndNoWorkFile) {
  const Bytes before = env.Get(kName);
  env.FailWriteAfter(2);
  const auto e = Raised([&] { compress_bf(kName, 10); });
  env.FailWriteAfter(0);
  EXPECT_EQ(e.Number(), 99);
  EXPECT_EQ(env.Get(kName), before);
  EXPECT_FALSE(env.Has(std::string(kName) + "$"));
}

TEST_F(Compress, ADamagedChainLeavesTheOriginalAndKeepsTheErrorText) {
  Bytes file = env.Get(kName);
  // Point logical file 2 at an address past dataEnd.
  file[8 + 16] = 0xF0;
  file[8 + 17] = 0xFF;
  env.Put(kName, file);
  const auto e = Raised([&] { compress_bf(kName, 10); });
  EXPECT_EQ(e.Number(), 99);
  EXPECT_NE(e.Message().find(kName), std::string::npos) << e.Message();
  EXPECT_EQ(env.Get(kName), file);
  EXPECT_FALSE(env.Has(std::string(kName) + "$"));
}

TEST_F(Util, DCopyFileCopiesAndReportsBothNames) {
  env.Put("C:\\a", B("payload"));
  DCopyFile("C:\\a", "C:\\b");
  EXPECT_EQ(env.Get("C:\\b"), B("payload"));
  const auto e = Raised([&] { DCopyFile("C:\\missing", "C:\\b"); });
  EXPECT_EQ(e.Number(), 99);
  EXPECT_NE(e.Message().find("C:\\missing=>C:\\b"), std::string::npos);
}

TEST_F(Util, ReorgFileSplitsAtStars) {
  env.Put("C:\\t.txt", B("AB*\nCD*"));
  WRec buffer;
  EXPECT_EQ(ReorgFile("C:\\t.txt", "C:\\t.rec", buffer, false, false), 0);
  WFile f("C:\\t.rec", zfmRead);
  WRec rec;
  std::vector<std::string> records;
  while (f.WRead(rec)) records.push_back(Text(rec));
  EXPECT_EQ(records, (std::vector<std::string>{"AB*", "CD*"}));
  EXPECT_FALSE(env.Has("Vrm"));
  EXPECT_FALSE(env.Has("LsDa"));
}

TEST_F(Util, ReorgFileTranslatesAndDropsBlanksAfterAStar) {
  env.Put("C:\\t.txt", Bytes{'A', 'X', 0x80, 0xF6, '*', ' ', ' ', 'k', ' ', 'q', '*', 'z'});
  WRec buffer;
  EXPECT_EQ(ReorgFile("C:\\t.txt", "C:\\t.rec", buffer, true, true), 0);
  WFile f("C:\\t.rec", zfmRead);
  WRec rec;
  ASSERT_TRUE(f.WRead(rec));
  EXPECT_EQ(Text(rec), std::string("\xC0\xD5\xC0I*"));
  ASSERT_TRUE(f.WRead(rec));
  EXPECT_EQ(Text(rec), "k q*");
  EXPECT_FALSE(f.WRead(rec));  // the text after the last star is dropped
}

TEST_F(Util, ReorgFileReportsAWorkFileItCannotDelete) {
  env.Put("C:\\t.txt", B("AB*"));
  platform::FaultEnv faults(env);
  platform::ScopedEnv scoped(faults);
  faults.FailNth(platform::kOpDelete, 1, platform::kErrorAccessDenied);
  WRec buffer;
  const auto e = Raised([&] { ReorgFile("C:\\t.txt", "C:\\t.rec", buffer, false, false); });
  EXPECT_EQ(e.Number(), 99);
  EXPECT_NE(e.Message().find("Vrm"), std::string::npos) << e.Message();
  EXPECT_TRUE(env.Has("Vrm"));
}

TEST_F(Util, CopyFileAbandonsTheHalfWrittenLogicalFileWhenTheSourceFailsMidway) {
  // Records enough for the source to need a second read of the device mid-chain.
  const std::vector<std::string> records(12, std::string(15000, 'r'));
  env.Put("C:\\src.bf", Composite({records}));
  creat_bf("C:\\dst.bf", 2, "");
  const Bytes before = env.Get("C:\\dst.bf");
  platform::FaultEnv faults(env);
  platform::ScopedEnv scoped(faults);
  {
    WFile src("C:\\src.bf", true);
    WFile dst("C:\\dst.bf");
    faults.FailNth(platform::kOpRead, 1, platform::kErrorIoDevice);
    const auto e = Raised([&] { copy_file(src, dst, 0, 1); });
    EXPECT_EQ(e.Number(), 99);
    EXPECT_EQ(dst.Creating(), EmptyAdr);
  }  // closing the target keeps nothing of the copy
  EXPECT_EQ(env.Get("C:\\dst.bf"), before);
  EXPECT_FALSE(env.Has("C:\\dst.bf$$"));
}

struct ReorgFailure {
  const char* what;
  std::string text;
};

void PrintTo(const ReorgFailure& c, std::ostream* os) {
  *os << c.what;
}

class ReorgFails : public Util, public ::testing::WithParamInterface<ReorgFailure> {};

TEST_P(ReorgFails, ReturnsOneAndLeavesNoWorkFiles) {
  env.Put("C:\\t.txt", B(GetParam().text));
  WRec buffer;
  EXPECT_EQ(ReorgFile("C:\\t.txt", "C:\\t.rec", buffer, false, false), 1) << GetParam().what;
  EXPECT_FALSE(env.Has("Vrm"));
  EXPECT_FALSE(env.Has("LsDa"));
  EXPECT_FALSE(env.Has("C:\\t.rec"));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReorgFails,
    ::testing::Values(ReorgFailure{"no star", "ABC"}, ReorgFailure{"a star alone", "*AB*"},
                      ReorgFailure{"a control code", std::string("AB\x01*")},
                      ReorgFailure{"a piece above 13000", std::string(13000, 'x') + "*"}));

TEST_F(Util, WfSfWritesStringRecordsAsLines) {
  {
    WFile f("C:\\s.rec", zfmCreate);
    f.WWrite("first line");
    f.WWrite(std::string("вторая"_cp));
  }
  env.Put("C:\\out.txt", B("old"));
  EXPECT_EQ(WfSf("C:\\s.rec", "C:\\out.txt"), 0);
  EXPECT_EQ(env.Get("C:\\out.txt"),
            B(std::string("first line\r\n") + std::string("вторая"_cp) + "\r\n"));
}

}  // namespace
}  // namespace qor::testing
