// Tests of the buffered simple file: modes, their errors and exact positions.
#include <gtest/gtest.h>

#include "messages/umessages.hpp"
#include "recfile/dsfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

using SFileTest = RecTest;

TEST_F(SFileTest, MissingFileRaisesOne) {
  for (ZFileMode m : {zfmRead, zfmReadWrite}) {
    const auto e = Raised([&] { SFile f("C:\\missing.dat", m); });
    EXPECT_EQ(e.Number(), 1);
    EXPECT_EQ(e.Message(), "C:\\missing.dat");
  }
}

TEST_F(SFileTest, WrongDirectionRaises17And18) {
  env.Put("C:\\a", B("abc"));
  SFile reader("C:\\a", zfmRead);
  EXPECT_EQ(Raised([&] { reader.SWrite("x", 1); }).Number(), 18);
  SFile writer("C:\\b", zfmRewrite);
  char c;
  EXPECT_EQ(Raised([&] { writer.SRead(&c, 1); }).Number(), 17);
}

TEST_F(SFileTest, CreateAsksBeforeReplacing) {
  env.Put("C:\\a", B("old"));
  const auto e = Raised([&] { SFile f("C:\\a", zfmCreate); });  // no answer counts as No
  EXPECT_EQ(e.Number(), messages::kMsgSilent);
  EXPECT_EQ(env.Get("C:\\a"), B("old"));
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_TRUE(ui.Shown()[0].window.question);
  EXPECT_NE(ui.Shown()[0].text.find("C:\\a"), std::string::npos);
  ui.QueueButton(messages::TDMessages::kIdYes);
  {
    SFile f("C:\\a", zfmCreate);
    f.SWrite("new", 3);
  }
  EXPECT_EQ(env.Get("C:\\a"), B("new"));
}

TEST_F(SFileTest, RewriteReplacesWithoutAsking) {
  env.Put("C:\\a", B("old contents"));
  {
    SFile f("C:\\a", zfmRewrite);
    f.SWrite("new");
  }
  EXPECT_EQ(env.Get("C:\\a"), B("new\r\n"));
}

TEST_F(SFileTest, MixedReadsWritesAndSeeksKeepExactPositions) {
  env.Put("C:\\a", B("0123456789"));
  {
    SFile f("C:\\a", zfmReadWrite);
    char buf[4] = {};
    EXPECT_EQ(f.SRead(buf, 3), 3u);
    EXPECT_EQ(f.Tell(), 3);
    f.SWrite("AB", 2);  // bytes 3 and 4
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_EQ(f.SRead(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "56");
    f.Seek(-1, platform::SeekFrom::kEnd);
    f.SWrite("Z", 1);
    f.Seek(0);
    char all[16] = {};
    EXPECT_EQ(f.SRead(all, 16), 10u);
    EXPECT_EQ(std::string(all, 10), "012AB5678Z");
    EXPECT_EQ(f.Size(), 10u);
    f.Seek(12);
    f.SWrite("!", 1);  // writing past the end extends the file
  }
  const Bytes got = env.Get("C:\\a");
  ASSERT_EQ(got.size(), 13u);
  EXPECT_EQ(got[12], '!');
}

TEST_F(SFileTest, SmallReadsAndWritesAreBatched) {
  {
    SFile f("C:\\big", zfmRewrite);
    for (int i = 0; i < 10000; ++i) f.SWrite("0123456", 7);
  }
  EXPECT_LT(env.WriteCalls(), 10u);
  EXPECT_EQ(env.Get("C:\\big").size(), 70000u);
  SFile f("C:\\big", zfmRead);
  char buf[7];
  const auto before = env.ReadCalls();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(f.SRead(buf, 7), 7u);
  EXPECT_LT(env.ReadCalls() - before, 10u);
  EXPECT_EQ(f.SRead(buf, 7), 0u);
}

TEST_F(SFileTest, FailedWriteIsReportedByClose) {
  SFile f("C:\\w", zfmRewrite);
  f.SWrite("data", 4);
  env.FailWriteAfter(1);
  const auto e = Raised([&] { f.Close(); });
  EXPECT_EQ(e.Number(), 99);
  env.FailWriteAfter(0);
}

TEST_F(SFileTest, NegativeSeekIsASystemError) {
  env.Put("C:\\a", B("x"));
  SFile f("C:\\a", zfmRead);
  EXPECT_EQ(Raised([&] { f.Seek(-5, platform::SeekFrom::kCurrent); }).Number(), 99);
}

}  // namespace
}  // namespace qor::testing
