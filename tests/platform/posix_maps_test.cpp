// Memory maps through the POSIX Env: read-only and writable file views, anonymous memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::testing::ReadHost;
using qor::testing::WriteHost;

class MapTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }
  Env& env() { return drives_.env(); }
  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(MapTest, ReadOnlyViewShowsTheWholeFileAndOutlivesTheHandle) {
  WriteHost(Host("in.bin"), "mapped contents");
  auto file = env().Open("C:\\in.bin", Access::kRead, Share::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  auto view = env().MapFile(*file, false, 0);
  ASSERT_TRUE(view);
  file.reset();  // the view keeps the file
  ASSERT_EQ(view->Size(), 15u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->Data()), view->Size()),
            "mapped contents");
}

TEST_F(MapTest, ReadOnlyViewFailures) {
  WriteHost(Host("empty.bin"), "");
  WriteHost(Host("small.bin"), "abc");
  auto empty = env().Open("C:\\empty.bin", Access::kRead, Share::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(env().MapFile(*empty, false, 0));
  EXPECT_EQ(GetLastError(), kErrorFileInvalid);
  auto small = env().Open("C:\\small.bin", Access::kRead, Share::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(small);
  EXPECT_FALSE(env().MapFile(*small, false, 4));  // beyond the end of a read-only file
  EXPECT_FALSE(env().MapFile(*small, true, 10));  // no write access
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  auto writeOnly =
      env().Open("C:\\small.bin", Access::kWrite, Share::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(writeOnly);
  EXPECT_FALSE(env().MapFile(*writeOnly, false, 0));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(ReadHost(Host("small.bin")), "abc");
}

TEST_F(MapTest, WritableViewSetsTheSizeAndReachesTheFile) {
  WriteHost(Host("out.bin"), std::string(100, 'x'));  // longer than the view: cut to size
  auto file =
      env().Open("C:\\out.bin", Access::kReadWrite, Share::kNone, Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  {
    auto view = env().MapFile(*file, true, 10);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Size(), 10u);
    std::memcpy(view->Data(), "0123456789", 10);
  }
  std::uint64_t size = 0;
  ASSERT_TRUE(file->GetSize(&size));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(ReadHost(Host("out.bin")), "0123456789");
  {
    auto grown = env().MapFile(*file, true, 12);  // and grown with zeros
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->Data()[11], 0);
  }
  EXPECT_EQ(ReadHost(Host("out.bin")), std::string("0123456789\0\0", 12));
}

TEST_F(MapTest, WritableViewBeyondTheFileSizeLimitFailsWith112AndKeepsTheFile) {
  WriteHost(Host("out.bin"), "abc");
  // The child may not grow files beyond 1000 bytes: sizing the file for the view fails.
  const int status = qor::testing::RunWithFileSizeLimit(1000, [this] {
    auto file =
        env().Open("C:\\out.bin", Access::kReadWrite, Share::kNone, Disposition::kOpenExisting);
    if (!file) return 1;
    if (env().MapFile(*file, true, 4096)) return 2;
    if (GetLastError() != kErrorDiskFull) return 3;
    std::uint64_t size = 0;
    if (!file->GetSize(&size) || size != 3) return 4;
    return env().MapFile(*file, true, 500) ? 0 : 5;  // within the limit it works
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadHost(Host("out.bin")), std::string("abc") + std::string(497, '\0'));
}

TEST_F(MapTest, AnonymousMemoryIsZeroedAndWritable) {
  auto view = env().MapAnonymous(1 << 20);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->Size(), 1u << 20);
  bool allZero = true;
  for (std::size_t i = 0; i < view->Size(); i += 4096) allZero = allZero && view->Data()[i] == 0;
  EXPECT_TRUE(allZero);
  view->Data()[view->Size() - 1] = 7;
  EXPECT_EQ(view->Data()[view->Size() - 1], 7);
  EXPECT_FALSE(env().MapAnonymous(0));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace qor::platform
