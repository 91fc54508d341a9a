// Whole-file and folder operations through the POSIX Env: delete, copy, move, folders,
// attributes and symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/posix_env.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::operator""_cp;
using qor::testing::HostExists;
using qor::testing::MakeHostReadOnly;
using qor::testing::ReadHost;
using qor::testing::ScopedHostCwd;
using qor::testing::WriteHost;

class FolderTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }
  Env& env() { return drives_.env(); }
  // Runs `call` and returns its result and the last error as "ok" or "error N".
  template <typename Call>
  std::string Outcome(Call call) {
    SetLastError(0);
    return call() ? std::string("ok") : "error " + std::to_string(GetLastError());
  }

  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(FolderTest, FolderRules) {
  WriteHost(Host("full/file.txt"), "x");
  ASSERT_TRUE(env().CreateDirectory("C:\\empty"));
  EXPECT_EQ(Outcome([&] { return env().CreateDirectory("C:\\EMPTY"); }), "error 183");
  EXPECT_EQ(Outcome([&] { return env().CreateDirectory("C:\\full\\file.txt"); }), "error 183");
  EXPECT_EQ(Outcome([&] { return env().CreateDirectory("C:\\none\\sub"); }), "error 3");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\full"); }), "error 145");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\full\\file.txt"); }), "error 267");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\missing"); }), "error 2");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\"); }), "error 5");
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\full"); }), "error 5");
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\full\\none.txt"); }), "error 2");
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\none\\none.txt"); }), "error 3");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\Empty"); }), "ok");
  EXPECT_FALSE(HostExists(Host("empty")));
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\FULL\\FILE.TXT"); }), "ok");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\full"); }), "ok");
  EXPECT_EQ(env().ErrorText(kErrorDirNotEmpty), std::string("Папка не пуста.\r\n"_cp));
  EXPECT_EQ(env().ErrorText(kErrorAlreadyExists),
            std::string("Невозможно создать файл, так как он уже существует.\r\n"_cp));
}

TEST_F(FolderTest, FlushFolderTakesExistingFoldersOnly) {
  WriteHost(Host("dir/file.txt"), "x");
  ASSERT_EQ(::symlink(Host("dir").c_str(), Host("dirlink").c_str()), 0);
  struct Case {
    const char* path;
    const char* outcome;
  };
  const Case kCases[] = {
      {"C:\\", "ok"},
      {"C:\\dir", "ok"},
      {"C:\\DIR\\", "ok"},
      {"C:\\dirlink", "ok"},  // the folder a link points to
      {"C:\\missing", "error 2"},
      {"C:\\none\\sub", "error 3"},
      {"C:\\dir\\file.txt", "error 267"},  // a file is no folder
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Outcome([&] { return env().FlushFolder(c.path); }), c.outcome) << c.path;
  }
}

TEST_F(FolderTest, CurrentDirectoryCannotBeRemoved) {
  ASSERT_TRUE(env().CreateDirectory("C:\\work"));
  ScopedHostCwd cwd(Host("work"));
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\work"); }), "error 32");
  EXPECT_TRUE(HostExists(Host("work")));
}

TEST_F(FolderTest, ReadOnlyFileCannotBeDeletedOrReplaced) {
  WriteHost(Host("ro.txt"), "keep");
  WriteHost(Host("other.txt"), "other");
  MakeHostReadOnly(Host("ro.txt"));
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\ro.txt"); }), "error 5");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\other.txt", "C:\\ro.txt", false); }),
            "error 5");
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\other.txt", "C:\\ro.txt", true); }),
            "error 5");
  EXPECT_EQ(ReadHost(Host("ro.txt")), "keep");
  EXPECT_EQ(ReadHost(Host("other.txt")), "other");
  // A read-only file may still be renamed, and keeps its state.
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\ro.txt", "C:\\renamed.txt", false); }), "ok");
  EXPECT_NE(env().GetAttributes("C:\\renamed.txt") & kAttrReadOnly, 0u);
  ASSERT_TRUE(env().SetAttributes("C:\\renamed.txt", 0));
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\renamed.txt"); }), "ok");
}

TEST_F(FolderTest, CopyTakesContentsAndReadOnlyState) {
  WriteHost(Host("src.txt"), "source data");
  MakeHostReadOnly(Host("src.txt"));
  WriteHost(Host("dst.txt"), "old and longer target data");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\src.txt", "C:\\dst.txt", true); }),
            "error 80");
  EXPECT_EQ(ReadHost(Host("dst.txt")), "old and longer target data");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\SRC.TXT", "C:\\dst.txt", false); }), "ok");
  EXPECT_EQ(ReadHost(Host("dst.txt")), "source data");
  EXPECT_EQ(env().GetAttributes("C:\\dst.txt"),
            static_cast<std::uint32_t>(kAttrReadOnly | kAttrArchive));
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\src.txt", "C:\\new.txt", true); }), "ok");
  EXPECT_EQ(ReadHost(Host("new.txt")), "source data");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\none.txt", "C:\\x.txt", false); }), "error 2");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\src.txt", "C:\\no\\x.txt", false); }),
            "error 3");
}

TEST_F(FolderTest, CopyOnAFullDiskFailsWith112AndKeepsTheOldTarget) {
  WriteHost(Host("big.bin"), std::string(3000, 'b'));
  WriteHost(Host("old.bin"), "old");
  // The child may not grow files beyond 1000 bytes, which the copy meets as a full disk.
  const int status = qor::testing::RunWithFileSizeLimit(1000, [this] {
    if (env().CopyFile("C:\\big.bin", "C:\\new.bin", true)) return 1;
    if (GetLastError() != kErrorDiskFull) return 2;
    if (env().CopyFile("C:\\big.bin", "C:\\old.bin", false)) return 3;
    return GetLastError() == kErrorDiskFull ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(HostExists(Host("new.bin")));    // no partial copy
  EXPECT_EQ(ReadHost(Host("old.bin")), "old");  // the replaced file is still whole
  EXPECT_EQ(ReadHost(Host("big.bin")), std::string(3000, 'b'));
  FindData data;  // and nothing else was left in the folder
  auto search = env().FindFirst("C:\\*", &data);
  ASSERT_TRUE(search);
  std::vector<std::string> names{data.name};
  while (search->Next(&data)) names.push_back(data.name);
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "old.bin"}));
}

TEST_F(FolderTest, CopyOntoALinkWritesThroughItAndKeepsTheTargetWholeOnAFullDisk) {
  WriteHost(Host("big.bin"), std::string(3000, 'b'));
  WriteHost(Host("small.bin"), "new");
  WriteHost(Host("real/target.bin"), "old");
  ASSERT_EQ(::symlink(Host("real/target.bin").c_str(), Host("link.bin").c_str()), 0);
  // The child may not grow files beyond 1000 bytes, which the copy meets as a full disk.
  const int status = qor::testing::RunWithFileSizeLimit(1000, [this] {
    if (env().CopyFile("C:\\big.bin", "C:\\link.bin", false)) return 1;
    return GetLastError() == kErrorDiskFull ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadHost(Host("real/target.bin")), "old");  // not truncated in place
  std::vector<std::string> left;                        // no temporary left beside it
  for (const auto& entry : std::filesystem::directory_iterator(Host("real"))) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::vector<std::string>{"target.bin"}));

  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\small.bin", "C:\\link.bin", false); }), "ok");
  EXPECT_TRUE(std::filesystem::is_symlink(Host("link.bin")));  // the link stays a link
  EXPECT_EQ(ReadHost(Host("real/target.bin")), "new");         // and the copy went through it
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\small.bin", "C:\\link.bin", true); }),
            "error 80");
}

TEST_F(FolderTest, CopyOntoItselfKeepsTheFile) {
  WriteHost(Host("self.txt"), "precious");
  EXPECT_EQ(Outcome([&] { return env().CopyFile("C:\\self.txt", "C:\\SELF.TXT", false); }),
            "error 32");
  EXPECT_EQ(ReadHost(Host("self.txt")), "precious");
}

TEST_F(FolderTest, SameFileComparesIdentityNotSpelling) {
  WriteHost(Host("work/patch.img"), "image");
  WriteHost(Host("work/other.img"), "image");
  ASSERT_EQ(::symlink(Host("work/patch.img").c_str(), Host("work/link.img").c_str()), 0);
  EXPECT_TRUE(env().SameFile("C:\\work\\patch.img", "C:\\work\\patch.img"));
  EXPECT_TRUE(env().SameFile("C:\\work\\patch.img", "c:\\WORK\\\\Patch.IMG"));
  EXPECT_TRUE(env().SameFile("C:\\work\\patch.img", "C:\\work\\.\\x\\..\\patch.img"));
  EXPECT_TRUE(env().SameFile("C:\\work\\link.img", "C:\\work\\patch.img"));
  EXPECT_FALSE(env().SameFile("C:\\work\\patch.img", "C:\\work\\other.img"));
  EXPECT_EQ(Outcome([&] { return env().SameFile("C:\\work\\patch.img", "C:\\work\\none"); }),
            "error 2");
  EXPECT_EQ(Outcome([&] { return env().SameFile("C:\\none\\a", "C:\\none\\a"); }), "error 3");
  EXPECT_EQ(ReadHost(Host("work/patch.img")), "image");
}

TEST_F(FolderTest, MoveReplacesOnlyWhenAsked) {
  WriteHost(Host("a.txt"), "new");
  WriteHost(Host("b.txt"), "old");
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\a.txt", "C:\\b.txt", false); }), "error 183");
  EXPECT_EQ(ReadHost(Host("b.txt")), "old");
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\a.txt", "C:\\B.TXT", true); }), "ok");
  EXPECT_EQ(ReadHost(Host("b.txt")), "new");
  EXPECT_FALSE(HostExists(Host("a.txt")));
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\a.txt", "C:\\c.txt", true); }), "error 2");
  // A folder moves with its contents; a folder is never replaced.
  WriteHost(Host("dir/inner.txt"), "inner");
  ASSERT_TRUE(env().CreateDirectory("C:\\other"));
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\dir", "C:\\other", true); }), "error 5");
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\dir", "C:\\moved", false); }), "ok");
  EXPECT_EQ(ReadHost(Host("moved/inner.txt")), "inner");
}

TEST_F(FolderTest, MoveCanChangeOnlyTheLetterCase) {
  WriteHost(Host("name.txt"), "n");
  EXPECT_EQ(Outcome([&] { return env().MoveFile("C:\\name.txt", "C:\\NAME.TXT", false); }), "ok");
  EXPECT_EQ(ReadHost(Host("NAME.TXT")), "n");
  EXPECT_FALSE(HostExists(Host("name.txt")));
}

TEST_F(FolderTest, AcrossHostFileSystemsMoveFailsWith17) {
  // /dev/shm is a file system of its own on Linux hosts; skip where it is not.
  char shmTemplate[] = "/dev/shm/qor-move-XXXXXX";
  if (::mkdtemp(shmTemplate) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string shm = shmTemplate;
  struct stat a {
  }, b{};
  ::stat(shm.c_str(), &a);
  ::stat(drives_.HostRoot('C').c_str(), &b);
  if (a.st_dev == b.st_dev) {
    std::filesystem::remove_all(shm);
    GTEST_SKIP() << "temporary folder and /dev/shm share a file system";
  }
  auto twoDrives = NewPosixEnv({DriveMapping{'C', drives_.HostRoot('C'), std::nullopt},
                                DriveMapping{'D', shm, std::nullopt}});
  WriteHost(Host("f.txt"), "f");
  const std::string outcome =
      Outcome([&] { return twoDrives->MoveFile("C:\\f.txt", "D:\\f.txt", false); });
  const bool movedAnyway = HostExists(shm + "/f.txt");
  std::filesystem::remove_all(shm);
  EXPECT_EQ(outcome, "error 17");
  EXPECT_FALSE(movedAnyway);
  EXPECT_EQ(ReadHost(Host("f.txt")), "f");
}

TEST_F(FolderTest, LinksReportThemselvesAndAreRemovedAsLinks) {
  WriteHost(Host("target/inside.txt"), "inside");
  WriteHost(Host("file.txt"), "file");
  ASSERT_EQ(::symlink(Host("target").c_str(), Host("dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(Host("file.txt").c_str(), Host("filelink").c_str()), 0);
  ASSERT_EQ(::symlink(Host("nowhere").c_str(), Host("dangling").c_str()), 0);
  MakeHostReadOnly(Host("file.txt"));

  EXPECT_EQ(env().GetAttributes("C:\\dirlink"),
            static_cast<std::uint32_t>(kAttrReparsePoint | kAttrDirectory));
  EXPECT_EQ(env().GetAttributes("C:\\filelink"), static_cast<std::uint32_t>(kAttrReparsePoint));
  EXPECT_EQ(env().GetAttributes("C:\\dangling"), static_cast<std::uint32_t>(kAttrReparsePoint));
  // A search reports the same.
  FindData found;
  auto search = env().FindFirst("C:\\*link", &found);
  ASSERT_TRUE(search);
  EXPECT_EQ(found.name, "dirlink");
  EXPECT_EQ(found.attributes, static_cast<std::uint32_t>(kAttrReparsePoint | kAttrDirectory));
  ASSERT_TRUE(search->Next(&found));
  EXPECT_EQ(found.name, "filelink");
  EXPECT_EQ(found.attributes, static_cast<std::uint32_t>(kAttrReparsePoint));

  // Removal takes the link and leaves the target, whatever the target's state.
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\dirlink"); }), "error 5");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\filelink"); }), "error 267");
  EXPECT_EQ(Outcome([&] { return env().RemoveDirectory("C:\\dirlink"); }), "ok");
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\filelink"); }), "ok");
  EXPECT_EQ(Outcome([&] { return env().DeleteFile("C:\\dangling"); }), "ok");
  EXPECT_FALSE(HostExists(Host("dirlink")));
  EXPECT_FALSE(HostExists(Host("filelink")));
  EXPECT_EQ(ReadHost(Host("target/inside.txt")), "inside");
  EXPECT_EQ(ReadHost(Host("file.txt")), "file");
}

}  // namespace
}  // namespace qor::platform
