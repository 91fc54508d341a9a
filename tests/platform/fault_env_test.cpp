// The fault-injecting Env wrapper: counting by kind, failing the n-th call, hooks, and the
// fake drives it is usually stacked on.
#include "platform/fault_env.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::testing::HostExists;
using qor::testing::ReadHost;
using qor::testing::WriteHost;

class FaultEnvTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }
  std::unique_ptr<File> Create(std::string_view path) {
    return faults_.Open(path, Access::kReadWrite, Share::kNone, Disposition::kCreateAlways);
  }

  FakeDrives drives_{{{'C', std::nullopt}}};
  FaultEnv faults_{drives_.env()};
};

TEST_F(FaultEnvTest, NthWriteFailsOnceAndTheNextGoesThrough) {
  auto file = Create("C:\\out.bin");
  ASSERT_TRUE(file);
  faults_.FailNth(kOpWrite, 2, kErrorDiskFull);
  std::uint32_t done = 99;
  ASSERT_TRUE(file->Write("one", 3, &done));
  EXPECT_FALSE(file->Write("two", 3, &done));
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(file->Write("three", 5, &done));
  ASSERT_TRUE(file->Write("four", 4, &done));
  file.reset();
  EXPECT_EQ(ReadHost(Host("out.bin")), "onethreefour");  // the failed write did nothing
}

TEST_F(FaultEnvTest, FailedCallDoesNothingAndZeroDisarms) {
  WriteHost(Host("keep.txt"), "keep");
  faults_.FailNth(kOpDelete | kOpCreateDir, 1, kErrorAccessDenied);
  EXPECT_FALSE(faults_.CreateDirectory("C:\\dir"));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(HostExists(Host("dir")));
  EXPECT_TRUE(faults_.DeleteFile("C:\\keep.txt"));  // only one call fails

  faults_.FailNth(kOpCreate, 1, kErrorPathNotFound);
  faults_.FailNth(kOpCreate, 0, 0);
  EXPECT_TRUE(Create("C:\\made.txt"));

  faults_.FailNth(kOpCreate, 1, kErrorDiskFull);
  EXPECT_FALSE(Create("C:\\never.txt"));
  EXPECT_FALSE(HostExists(Host("never.txt")));
}

TEST_F(FaultEnvTest, CountsEveryKindSeparately) {
  WriteHost(Host("in.txt"), "abc");
  {
    auto file = faults_.Open("C:\\in.txt", Access::kRead, Share::kRead, Disposition::kOpenExisting);
    ASSERT_TRUE(file);
    char buffer[4];
    std::uint32_t done = 0;
    file->Read(buffer, 4, &done);
    file->Read(buffer, 4, &done);
    std::uint64_t size = 0;
    file->GetSize(&size);
    auto view = faults_.MapFile(*file, false, 0);  // the wrapper hands the real file over
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Size(), 3u);
  }
  auto other = faults_.Open("C:\\new.txt", Access::kWrite, Share::kNone, Disposition::kOpenAlways);
  faults_.GetAttributes("C:\\missing");  // a failing call counts too
  FindData data;
  auto search = faults_.FindFirst("C:\\*", &data);
  ASSERT_TRUE(search);
  while (search->Next(&data)) {
  }
  EXPECT_EQ(faults_.Count(kOpOpen), 1u);
  EXPECT_EQ(faults_.Count(kOpCreate), 1u);
  EXPECT_EQ(faults_.Count(kOpRead), 2u);
  EXPECT_EQ(faults_.Count(kOpGetSize), 1u);
  EXPECT_EQ(faults_.Count(kOpMapRead), 1u);
  EXPECT_EQ(faults_.Count(kOpGetAttributes), 1u);
  EXPECT_EQ(faults_.Count(kOpFind), 1u);
  EXPECT_EQ(faults_.Count(kOpFindNext), 2u);  // "new.txt", then the end
  EXPECT_EQ(faults_.Count(kOpRead | kOpOpen | kOpCreate), 4u);
  EXPECT_EQ(faults_.Count(kChangingOps), 1u);
  EXPECT_EQ(faults_.Count(kOpWrite | kOpDelete), 0u);
  faults_.ResetCounts();
  EXPECT_EQ(faults_.Count(kAllOps), 0u);
}

TEST_F(FaultEnvTest, FolderFlushIsAFlushThatCanBeFailed) {
  ASSERT_TRUE(faults_.CreateDirectory("C:\\dir"));
  faults_.ResetCounts();
  faults_.FailNth(kOpFlush, 2, kErrorIoDevice);
  EXPECT_TRUE(faults_.FlushFolder("C:\\dir"));
  EXPECT_FALSE(faults_.FlushFolder("C:\\dir"));
  EXPECT_EQ(GetLastError(), kErrorIoDevice);
  EXPECT_TRUE(faults_.FlushFolder("C:\\dir"));
  EXPECT_EQ(faults_.Count(kOpFlush), 3u);
  EXPECT_EQ(faults_.Count(kAllOps & ~kOpFlush), 0u);
}

TEST_F(FaultEnvTest, HookSeesEveryMatchingCallBeforeItRuns) {
  std::vector<std::pair<Op, std::uint64_t>> seen;
  bool dirExistedAtHook = true;
  faults_.SetHook(kChangingOps, [&](Op op, std::uint64_t count) {
    seen.emplace_back(op, count);
    if (op == kOpCreateDir) dirExistedAtHook = HostExists(Host("dir"));
  });
  ASSERT_TRUE(faults_.CreateDirectory("C:\\dir"));
  auto file = Create("C:\\dir\\f.txt");
  ASSERT_TRUE(file);
  std::uint32_t done = 0;
  ASSERT_TRUE(file->Write("x", 1, &done));
  ASSERT_TRUE(file->Seek(0, SeekFrom::kBegin, nullptr));  // not a changing call
  file.reset();
  ASSERT_TRUE(faults_.DeleteFile("C:\\dir\\f.txt"));
  EXPECT_FALSE(dirExistedAtHook);
  const std::vector<std::pair<Op, std::uint64_t>> expected = {
      {kOpCreateDir, 1}, {kOpCreate, 2}, {kOpWrite, 3}, {kOpDelete, 4}};
  EXPECT_EQ(seen, expected);
  faults_.SetHook(0, nullptr);
  ASSERT_TRUE(faults_.RemoveDirectory("C:\\dir"));
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(FaultEnvTest, CrashAtTheNthChangingCallLeavesTheEarlierOnesDone) {
  // What a crash test does: a child dies at the n-th changing call; the parent inspects.
  for (std::uint64_t crashAt = 1; crashAt <= 3; ++crashAt) {
    const int status = qor::testing::RunInChild([&] {
      faults_.SetHook(kChangingOps, [&](Op, std::uint64_t count) {
        if (count == crashAt) ::_exit(42);
      });
      for (const char* name : {"C:\\a", "C:\\b", "C:\\c"}) faults_.CreateDirectory(name);
      return 0;
    });
    EXPECT_EQ(status, 42);
    EXPECT_EQ(HostExists(Host("a")), crashAt > 1) << crashAt;
    EXPECT_EQ(HostExists(Host("b")), crashAt > 2) << crashAt;
    EXPECT_FALSE(HostExists(Host("c"))) << crashAt;
    for (const char* name : {"C:\\a", "C:\\b"}) drives_.env().RemoveDirectory(name);
  }
}

TEST_F(FaultEnvTest, ExactUnderConcurrentCalls) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 200;
  std::vector<std::unique_ptr<File>> files;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(Create("C:\\t" + std::to_string(t)));
    ASSERT_TRUE(files.back());
  }
  faults_.FailNth(kOpWrite, 500, kErrorDiskFull);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::uint32_t done = 0;
      for (int i = 0; i < kWrites; ++i) {
        if (!files[t]->Write("w", 1, &done)) {
          EXPECT_EQ(GetLastError(), kErrorDiskFull);  // the last error is per thread
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults_.Count(kOpWrite), static_cast<std::uint64_t>(kThreads * kWrites));
  EXPECT_EQ(failures.load(), 1);
}

TEST(FakeDrivesTest, FoldersComeAndGo) {
  std::string base;
  std::string rootD;
  {
    FakeDrives fake({{'C', std::nullopt}, {'d', 1234}});
    base = fake.Base();
    rootD = fake.HostRoot('D');
    EXPECT_EQ(fake.HostRoot('d'), rootD);
    EXPECT_THROW(fake.HostRoot('E'), std::out_of_range);
    std::uint64_t free = 0;
    ASSERT_TRUE(fake.env().GetFreeSpace("D:\\", &free));
    EXPECT_EQ(free, 1234u);
    // Whatever a test leaves behind goes: read-only files, closed folders, links.
    ASSERT_TRUE(fake.env().CreateDirectory("D:\\x"));
    WriteHost(rootD + "/x/ro.txt", "r");
    qor::testing::MakeHostReadOnly(rootD + "/x/ro.txt");
    ASSERT_EQ(::symlink("/", (rootD + "/x/link").c_str()), 0);
    ::chmod((rootD + "/x").c_str(), 0500);
    EXPECT_TRUE(HostExists(rootD + "/x/ro.txt"));
  }
  EXPECT_FALSE(HostExists(base));
  EXPECT_TRUE(HostExists("/"));
}

}  // namespace
}  // namespace qor::platform
