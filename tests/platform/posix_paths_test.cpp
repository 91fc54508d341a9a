// Windows paths over host folders: drives, separators, "." and "..", letter case, 1251
// names and the current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/posix_env.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::operator""_cp;
using qor::testing::HostExists;
using qor::testing::ReadHost;
using qor::testing::ScopedHostCwd;
using qor::testing::WriteHost;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHost(Host("QOR/Exe/qor.exe"), "program");
    WriteHost(Host("QOR/Base/std1"), "base");
  }
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }
  Env& env() { return drives_.env(); }

  // The contents read through the Env at `path`, or "error N".
  std::string ReadThrough(std::string_view path) {
    auto file = env().Open(path, Access::kRead, Share::kRead, Disposition::kOpenExisting);
    if (!file) return "error " + std::to_string(GetLastError());
    std::string data(64, '\0');
    std::uint32_t done = 0;
    if (!file->Read(data.data(), static_cast<std::uint32_t>(data.size()), &done)) return "read";
    data.resize(done);
    return data;
  }

  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(PathTest, SpellingsOfOneFileAllReachIt) {
  const char* const kSpellings[] = {
      "C:\\QOR\\Exe\\qor.exe",            // as stored
      "C:\\QOR\\EXE\\QOR.EXE",            // other letter case in folder and name
      "c:\\qor\\exe\\Qor.Exe",            // lower-case drive letter
      "C:\\QOR\\\\Exe\\\\\\qor.exe",      // doubled separators collapse
      "C:/QOR/Exe/qor.exe",               // forward slashes
      "C:\\QOR\\.\\Exe\\qor.exe",         // "." stays in place
      "C:\\QOR\\Base\\..\\Exe\\qor.exe",  // ".." goes up one folder
      "C:\\..\\..\\QOR\\Exe\\qor.exe",    // ".." never climbs above the drive root
      "C:\\QOR\\Exe\\qor.exe.",           // a trailing period is dropped, as Windows does
      "\\\\?\\C:\\QOR\\Exe\\qor.exe",     // long-path form
  };
  for (const char* path : kSpellings) {
    EXPECT_EQ(ReadThrough(path), "program") << path;
  }
}

TEST_F(PathTest, CyrillicNameIsStoredAsUtf8AndFoundInAnyCase) {
  auto file =
      env().Open("C:\\QOR\\ф320.std"_cp, Access::kWrite, Share::kNone, Disposition::kCreateNew);
  ASSERT_TRUE(file) << GetLastError();
  std::uint32_t done = 0;
  ASSERT_TRUE(file->Write("data", 4, &done));
  file.reset();
  EXPECT_EQ(ReadHost(Host("QOR/ф320.std")), "data");  // this source file is UTF-8
  EXPECT_EQ(ReadThrough("C:\\qor\\Ф320.STD"_cp), "data");

  FindData found;
  auto search = env().FindFirst("C:\\QOR\\*.std"_cp, &found);
  ASSERT_TRUE(search);
  EXPECT_EQ(found.name, std::string("ф320.std"_cp));
}

TEST_F(PathTest, UkrainianLettersFoldCase) {
  WriteHost(Host("QOR/Ґанок.txt"), "porch");
  EXPECT_EQ(ReadThrough("C:\\QOR\\ґАНОК.TXT"_cp), "porch");
  WriteHost(Host("QOR/їжак.txt"), "hedgehog");
  EXPECT_EQ(ReadThrough("C:\\QOR\\ЇЖАК.txt"_cp), "hedgehog");
}

TEST_F(PathTest, NewNameKeepsTheSpellingWritten) {
  auto file =
      env().Open("C:\\QOR\\NewFile.TXT", Access::kWrite, Share::kNone, Disposition::kCreateAlways);
  ASSERT_TRUE(file);
  EXPECT_TRUE(HostExists(Host("QOR/NewFile.TXT")));
  // An existing folder is entered under its stored spelling.
  file = env().Open("C:\\qor\\EXE\\Added.txt", Access::kWrite, Share::kNone,
                    Disposition::kCreateAlways);
  ASSERT_TRUE(file);
  EXPECT_TRUE(HostExists(Host("QOR/Exe/Added.txt")));
}

TEST_F(PathTest, ExactSpellingWinsAndAmongCaseVariantsTheChoiceIsStable) {
  WriteHost(Host("twins/name.txt"), "lower");
  WriteHost(Host("twins/NAME.TXT"), "upper");
  WriteHost(Host("twins/Name.Txt"), "mixed");
  EXPECT_EQ(ReadThrough("C:\\twins\\name.txt"), "lower");
  EXPECT_EQ(ReadThrough("C:\\twins\\Name.Txt"), "mixed");
  // No exact match: the smallest host name, whatever order the folder lists them in.
  EXPECT_EQ(ReadThrough("C:\\twins\\nAME.tXT"), "upper");
}

TEST_F(PathTest, DriveFolderReachedThroughALinkStillHoldsTheCurrentDirectory) {
  const std::string link = drives_.Base() + "/link-to-C";
  ASSERT_EQ(::symlink(drives_.HostRoot('C').c_str(), link.c_str()), 0);
  auto env = NewPosixEnv({DriveMapping{'C', link, std::nullopt}});
  ScopedHostCwd cwd(Host("QOR/Exe"));  // the host reports the real folder, not the link
  std::string current;
  ASSERT_TRUE(env->GetCurrentDirectory(&current));
  EXPECT_EQ(current, "C:\\QOR\\Exe");
}

TEST_F(PathTest, RelativeAndRootedPathsUseTheCurrentDirectory) {
  ScopedHostCwd cwd(Host("QOR/Exe"));
  EXPECT_EQ(ReadThrough("qor.exe"), "program");
  EXPECT_EQ(ReadThrough(".\\QOR.EXE"), "program");
  EXPECT_EQ(ReadThrough("..\\Base\\std1"), "base");
  EXPECT_EQ(ReadThrough("\\QOR\\Base\\std1"), "base");  // rooted on the current drive
  EXPECT_EQ(ReadThrough("C:qor.exe"), "program");       // drive-relative on the current drive
}

TEST_F(PathTest, FailuresCarryWindowsNumbers) {
  struct Case {
    const char* path;
    std::uint32_t error;
  };
  const Case kCases[] = {
      {"C:\\QOR\\Exe\\missing.exe", kErrorFileNotFound},
      {"C:\\QOR\\Missing\\qor.exe", kErrorPathNotFound},
      {"C:\\QOR\\Exe\\qor.exe\\inner", kErrorPathNotFound},  // a file on the way
      {"Q:\\QOR\\Exe\\qor.exe", kErrorPathNotFound},         // unmapped drive
      {"C:\\QOR\\bad|name", kErrorInvalidName},
      {"C:\\QOR\\what?.exe", kErrorInvalidName},
      {"C:\\QOR\\a:b", kErrorInvalidName},
      {"\\\\server\\share\\file", kErrorBadNetPath},
      {"", kErrorPathNotFound},
  };
  for (const Case& c : kCases) {
    SetLastError(0);
    EXPECT_EQ(ReadThrough(c.path), "error " + std::to_string(c.error)) << c.path;
  }
  // A zero byte inside the text must not cut the host path short.
  const std::string withZero("C:\\QOR\\Exe\\qor.exe\0.txt", 23);
  EXPECT_EQ(ReadThrough(withZero), "error " + std::to_string(kErrorInvalidName));
}

TEST_F(PathTest, LookupFailingForAnotherReasonThanAMissingNameCarriesThatReason) {
  ASSERT_EQ(::symlink("loop", Host("loop").c_str()), 0);  // a link to itself
  const std::string longName(300, 'n');
  struct Case {
    std::string path;
    std::uint32_t error;
  };
  const Case kCases[] = {
      {"C:\\loop\\qor.exe", kErrorCantResolveFilename},
      {"C:\\LOOP\\qor.exe", kErrorCantResolveFilename},  // found without regard to case
      {"C:\\QOR\\" + longName + "\\qor.exe", kErrorFilenameExcedRange},
      {"C:\\QOR\\" + longName, kErrorFilenameExcedRange},
  };
  for (const Case& c : kCases) {
    SetLastError(0);
    EXPECT_EQ(ReadThrough(c.path), "error " + std::to_string(c.error)) << c.path;
    SetLastError(0);
    EXPECT_EQ(env().GetAttributes(c.path), kInvalidAttributes) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST_F(PathTest, MissingFileAndFolderHaveTheirSystemTexts) {
  EXPECT_FALSE(
      env().Open("C:\\QOR\\Exe\\nothing", Access::kRead, Share::kRead, Disposition::kOpenExisting));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(env().ErrorText(GetLastError()),
            std::string("Не удается найти указанный файл.\r\n"_cp));
  EXPECT_FALSE(
      env().Open("C:\\Nowhere\\nothing", Access::kRead, Share::kRead, Disposition::kOpenExisting));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(env().ErrorText(GetLastError()),
            std::string("Системе не удается найти указанный путь.\r\n"_cp));
}

TEST_F(PathTest, SuccessLeavesTheLastErrorAlone) {
  SetLastError(12345);
  EXPECT_EQ(ReadThrough("C:\\QOR\\Exe\\qor.exe"), "program");
  EXPECT_NE(env().GetAttributes("C:\\QOR"), kInvalidAttributes);
  EXPECT_EQ(GetLastError(), 12345u);
}

TEST(PathCurrentDirectoryTest, LongestDriveFolderWins) {
  FakeDrives fake({{'C', std::nullopt}});
  const std::string base = fake.HostRoot('C');
  qor::testing::WriteHost(base + "/data/QOR/Exe/x", "");
  // C: is the outer folder, D: a folder inside it: the current directory belongs to D:.
  auto env = NewPosixEnv(
      {DriveMapping{'C', base, std::nullopt}, DriveMapping{'D', base + "/data", std::nullopt}});
  ScopedHostCwd cwd(base + "/data/QOR/Exe");
  std::string current;
  ASSERT_TRUE(env->GetCurrentDirectory(&current));
  EXPECT_EQ(current, "D:\\QOR\\Exe");
  ASSERT_TRUE(env->SetCurrentDirectory("C:\\"));
  ASSERT_TRUE(env->GetCurrentDirectory(&current));
  EXPECT_EQ(current, "C:\\");
  ASSERT_TRUE(env->SetCurrentDirectory("C:\\DATA\\qor"));
  ASSERT_TRUE(env->GetCurrentDirectory(&current));
  EXPECT_EQ(current, "D:\\QOR");
}

TEST(PathCurrentDirectoryTest, OutsideEveryDriveIsAnError) {
  FakeDrives fake({{'C', std::nullopt}, {'D', std::nullopt}});
  ScopedHostCwd cwd(fake.Base());  // holds the drive folders but is on no drive
  std::string current = "unchanged";
  EXPECT_FALSE(fake.env().GetCurrentDirectory(&current));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(current, "unchanged");
  // Relative names have nothing to resolve against; drive paths still work.
  EXPECT_FALSE(fake.env().CreateDirectory("sub"));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_TRUE(fake.env().CreateDirectory("D:\\sub"));
  EXPECT_TRUE(qor::testing::HostExists(fake.HostRoot('D') + "/sub"));
}

}  // namespace
}  // namespace qor::platform
