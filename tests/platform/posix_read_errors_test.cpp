// Folder reads that fail part-way. This test program replaces readdir(3) with one that can
// be told to fail with EIO after a number of entries, so that a search and a lookup without
// regard to case meet a read error in the middle of a folder.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace {

// Entries still returned before readdir fails with EIO; negative: never fails.
std::atomic<int> readsBeforeFailure{-1};

}  // namespace

extern "C" struct dirent* readdir(DIR* dir) {
  using Real = struct dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "readdir"));
  int left = readsBeforeFailure.load();
  while (left > 0 && !readsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    errno = EIO;
    return nullptr;
  }
  return real(dir);
}

namespace qor::platform {
namespace {

using qor::testing::WriteHost;

class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "Mixed.txt"}) {
      WriteHost(drives_.HostRoot('C') + "/" + name, name);
    }
  }
  void TearDown() override { readsBeforeFailure = -1; }

  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(ReadErrorTest, SearchCutShortFailsWithTheReadError) {
  FindData data;
  readsBeforeFailure = 3;  // ".", ".." and one name, then the error
  SetLastError(0);
  EXPECT_EQ(drives_.env().FindFirst("C:\\*.txt", &data), nullptr);
  EXPECT_EQ(GetLastError(), kErrorIoDevice);
  readsBeforeFailure = -1;
  EXPECT_NE(drives_.env().FindFirst("C:\\*.txt", &data), nullptr);  // and reads whole later
}

TEST_F(ReadErrorTest, LookupWithoutRegardToCaseFailsWithTheReadError) {
  readsBeforeFailure = 0;
  SetLastError(0);
  EXPECT_EQ(drives_.env().GetAttributes("C:\\MIXED.TXT"), kInvalidAttributes);
  EXPECT_EQ(GetLastError(), kErrorIoDevice);  // not 2: the name may well be there
  readsBeforeFailure = -1;
  EXPECT_NE(drives_.env().GetAttributes("C:\\MIXED.TXT"), kInvalidAttributes);
}

}  // namespace
}  // namespace qor::platform
