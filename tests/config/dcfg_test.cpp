// The configuration accessor TMCfg: shared record, state word, load and save rules.
#include "config/dcfg.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/fault_env.hpp"
#include "platform/ui/scripted.hpp"
#include "support/env_file.hpp"

namespace qor::config {
namespace {

class CfgFileTest : public ::testing::Test {
 protected:
  CfgFileTest()
      : drives_(std::vector<platform::FakeDriveOptions>{platform::FakeDriveOptions{'C', {}}}),
        env_(drives_.env()),
        ui_scope_(ui_) {
    platform::CurrentEnv().CreateDirectory("C:\\QOR");
    platform::CurrentEnv().CreateDirectory("C:\\QOR\\CFG");
    DirCfg = "C:\\QOR\\CFG\\";
  }
  ~CfgFileTest() override {
    DirCfg.clear();
    EXPECT_EQ(TMCfg::GCountCfg(), 0);
    EXPECT_EQ(TMCfg::GSign(), 0);
  }

  void Put(std::string_view name, std::string_view content) {
    ASSERT_TRUE(qor::testing::WriteEnvFile(name, content));
  }
  // A record of `size` bytes whose byte i is (i * 7 + seed) mod 251.
  static std::string Record(std::size_t size, int seed) {
    std::string r(size, '\0');
    for (std::size_t i = 0; i < size; ++i) r[i] = static_cast<char>((i * 7 + seed) % 251);
    return r;
  }

  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
  platform::ui::ScriptedFrontend ui_;
  platform::ui::ScopedFrontend ui_scope_;
};

const char kName[] = "C:\\QOR\\CFG\\cfg.qor";

TEST_F(CfgFileTest, TwoObjectsShareOneRecordUntilTheLastIsDestroyed) {
  Put(kName, Record(kCfgSize, 1));
  auto a = std::make_unique<TMCfg>();
  auto b = std::make_unique<TMCfg>();
  EXPECT_EQ(TMCfg::GCountCfg(), 2);
  std::uint8_t* ra = a->GmCfg();
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(b->GmCfg(), ra);
  EXPECT_STREQ(a->GPathName(), kName);
  EXPECT_EQ(ra[100], static_cast<std::uint8_t>((100 * 7 + 1) % 251));

  // The file changes; the loaded record is served from memory.
  Put(kName, Record(kCfgSize, 2));
  b.reset();
  EXPECT_TRUE(a->Load());
  EXPECT_EQ(a->GmCfg()[100], static_cast<std::uint8_t>((100 * 7 + 1) % 251));
  a.reset();
  EXPECT_EQ(TMCfg::GSign(), 0);

  // The next object reads the file again.
  TMCfg c;
  EXPECT_EQ(c.GmCfg()[100], static_cast<std::uint8_t>((100 * 7 + 2) % 251));
}

TEST_F(CfgFileTest, WriteAfterReadRewritesExactly2703Bytes) {
  const std::string longer = Record(3000, 3);
  Put(kName, longer);
  TMCfg cfg;
  ASSERT_TRUE(cfg.Read());
  cfg.GmCfg()[23] = 1;
  cfg.SIsReplCurr(true);
  ASSERT_TRUE(cfg.Write());
  std::string expected = longer.substr(0, kCfgSize);
  expected[23] = 1;
  EXPECT_EQ(qor::testing::ReadEnvFile(kName), expected);
  EXPECT_FALSE(cfg.GIsReplCurr());
  EXPECT_FALSE(cfg.GIsReplFull());
}

TEST_F(CfgFileTest, WriteBeforeLoadSetsError4AndWritesNothing) {
  const std::string record = Record(kCfgSize, 4);
  Put(kName, record);
  TMCfg cfg;
  EXPECT_FALSE(cfg.Write());
  EXPECT_EQ(cfg.GNumErr(), TMCfg::kErrNotLoaded);
  EXPECT_TRUE(cfg.GIsErr());
  EXPECT_EQ(qor::testing::ReadEnvFile(kName), record);
  // A pending error blocks writing even after loading, until it is cleared.
  ASSERT_TRUE(cfg.Read());
  EXPECT_FALSE(cfg.Write());
  cfg.SNumErr(0);
  EXPECT_FALSE(cfg.GIsErr());
  EXPECT_TRUE(cfg.Write());
}

TEST_F(CfgFileTest, MissingFileSetsError2) {
  TMCfg cfg;
  EXPECT_FALSE(cfg.InitClass());
  EXPECT_EQ(cfg.GNumErr(), TMCfg::kErrNoFile);
  EXPECT_FALSE(cfg.Read());
  EXPECT_FALSE(cfg.Write());
  EXPECT_EQ(cfg.GmCfg(), nullptr);
  EXPECT_EQ(qor::testing::ReadEnvFile(kName), "<missing>");
  EXPECT_TRUE(ui_.Shown().empty());
}

TEST_F(CfgFileTest, ShorterFileLeavesTheRestOfTheRecord) {
  Put(kName, Record(kCfgSize, 5));
  {
    TMCfg cfg;
    ASSERT_NE(cfg.GmCfg(), nullptr);
    // Another name: the loaded bit and the error are reset.
    Put("C:\\QOR\\short.qor", std::string(10, 'x'));
    cfg.SPathName("C:\\QOR\\short.qor");
    EXPECT_STREQ(cfg.GPathName(), "C:\\QOR\\short.qor");
    std::uint8_t* r = cfg.GmCfg();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[9], 'x');
    EXPECT_EQ(r[10], static_cast<std::uint8_t>((10 * 7 + 5) % 251));
    cfg.SPathName(nullptr);
    EXPECT_EQ(cfg.GPathName(), nullptr);
  }
}

TEST_F(CfgFileTest, ReplacementFlags) {
  TMCfg cfg;
  cfg.SIsReplCurr(true);
  EXPECT_TRUE(cfg.GIsReplCurr());
  EXPECT_TRUE(cfg.GIsReplFull());
  cfg.SIsReplFull(false);
  EXPECT_FALSE(cfg.GIsReplCurr());
  EXPECT_FALSE(cfg.GIsReplFull());
  cfg.SIsReplFull(true);
  EXPECT_TRUE(cfg.GIsReplFull());
  EXPECT_FALSE(cfg.GIsReplCurr());
  cfg.SIsReplCurr(true);
  cfg.SIsReplCurr(false);
  EXPECT_FALSE(cfg.GIsReplCurr());
  EXPECT_TRUE(cfg.GIsReplFull());
}

TEST_F(CfgFileTest, FailedWriteIsNotReportedAsSuccess) {
  Put(kName, Record(kCfgSize, 6));
  TMCfg cfg;
  ASSERT_TRUE(cfg.Read());
  platform::FaultEnv faults(drives_.env());
  platform::ScopedEnv scoped(faults);
  faults.FailNth(platform::kOpWrite, 1, platform::kErrorDiskFull);
  cfg.SIsReplCurr(true);
  EXPECT_FALSE(cfg.Write());
  EXPECT_TRUE(cfg.GIsReplCurr());
  ASSERT_EQ(ui_.Shown().size(), 1u);  // the file class showed the failure
  EXPECT_EQ(ui_.Shown()[0].window.kind, 2);
}

// A read that fails part-way is not a load: nothing is handed out and nothing can be
// written back over the file.
TEST_F(CfgFileTest, FailedReadLoadsNothingAndWritesNothing) {
  const std::string record = Record(kCfgSize, 8);
  Put(kName, record);
  TMCfg cfg;
  {
    platform::FaultEnv faults(drives_.env());
    platform::ScopedEnv scoped(faults);
    faults.FailNth(platform::kOpRead, 1, platform::kErrorAccessDenied);
    EXPECT_FALSE(cfg.Read());
  }
  ASSERT_EQ(ui_.Shown().size(), 1u);  // the file class showed the failure
  EXPECT_FALSE(cfg.Write());
  EXPECT_EQ(cfg.GNumErr(), TMCfg::kErrNotLoaded);
  EXPECT_EQ(qor::testing::ReadEnvFile(kName), record);
  // Once the file reads, the record is the file's.
  cfg.SNumErr(0);
  ASSERT_TRUE(cfg.Read());
  ASSERT_NE(cfg.GmCfg(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cfg.GmCfg()), kCfgSize), record);
}

TEST_F(CfgFileTest, ConcurrentObjectsKeepTheCount) {
  Put(kName, Record(kCfgSize, 7));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        TMCfg cfg;
        cfg.SIsReplFull(i % 2 == 0);
        cfg.SNumErr(0);
      }
    });
  }
  TMCfg holder;
  for (auto& th : threads) th.join();
  EXPECT_EQ(TMCfg::GCountCfg(), 1);
}

}  // namespace
}  // namespace qor::config
