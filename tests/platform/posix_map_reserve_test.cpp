// Writable views whose blocks cannot be reserved. This test program replaces
// posix_fallocate(3) with one that can be told to report a full disk, so that sizing a file
// for a view gets past the change of size and fails at the reservation.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace {

// True while posix_fallocate is to fail with ENOSPC.
std::atomic<bool> reservationFails{false};

}  // namespace

extern "C" int posix_fallocate(int fd, off_t offset, off_t length) {
  using Real = int (*)(int, off_t, off_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "posix_fallocate"));
  if (reservationFails.load()) return ENOSPC;
  return real(fd, offset, length);
}

namespace qor::platform {
namespace {

using qor::testing::ReadHost;
using qor::testing::WriteHost;

TEST(MapReserveTest, WritableViewWhoseBlocksCannotBeReservedFailsWith112AndRestoresTheSize) {
  FakeDrives drives({{'C', std::nullopt}});
  WriteHost(drives.HostRoot('C') + "/out.bin", "abc");
  auto file = drives.env().Open("C:\\out.bin", Access::kReadWrite, Share::kNone,
                                Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  reservationFails = true;
  SetLastError(0);
  EXPECT_FALSE(drives.env().MapFile(*file, true, 4096));
  reservationFails = false;
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
  std::uint64_t size = 0;
  ASSERT_TRUE(file->GetSize(&size));
  EXPECT_EQ(size, 3u);  // the size the file had, not the view's
  EXPECT_EQ(ReadHost(drives.HostRoot('C') + "/out.bin"), "abc");
  EXPECT_TRUE(drives.env().MapFile(*file, true, 4096));  // reserved, it works
}

}  // namespace
}  // namespace qor::platform
