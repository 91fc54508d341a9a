// The upward folder search, the current directory and the file predicates on a fake drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baselib/bspath.hpp"
#include "baselib/drive_fixture.hpp"
#include "baselib/flbsub.hpp"
#include "baselib/flpath.hpp"
#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fault_env.hpp"

namespace qor::baselib {
namespace {

using qor::operator""_cp;
using testing::ScopedCwd;

class FindDirTest : public testing::DriveTest {};

TEST_F(FindDirTest, TheNearestFolderUpwardWins) {
  MakeDir("A/B/C");
  MakeDir("A/X");
  MakeDir("X");
  ScopedCwd cwd(Host("A/B/C"));
  char buffer[kPathBufferSize];
  EXPECT_EQ(flFindDir(buffer, sizeof buffer, "X"), 7);
  EXPECT_STREQ(buffer, "D:\\A\\X\\");
  EXPECT_EQ(flFindDir("x"), "D:\\A\\x\\");  // the name is used as given

  std::filesystem::remove(Host("A/X"));
  EXPECT_EQ(flFindDir(buffer, sizeof buffer, "X"), 5);  // up to the drive's root
  EXPECT_STREQ(buffer, "D:\\X\\");

  MakeDir("A/B/C/X");  // the current directory itself comes first
  EXPECT_EQ(flFindDir("X"), "D:\\A\\B\\C\\X\\");
}

TEST_F(FindDirTest, AFileOfThatNameDoesNotCountAndNothingFoundGivesZero) {
  MakeDir("A/B");
  MakeFile("A/CFG");
  ScopedCwd cwd(Host("A/B"));
  char buffer[kPathBufferSize];
  EXPECT_EQ(flFindDir(buffer, sizeof buffer, "CFG"), 0);
  EXPECT_EQ(flFindDir("CFG"), "");
  SPath p;
  p = "C:\\old\\file.ext";
  EXPECT_EQ(p.FindDirTop("CFG"), 0);
  EXPECT_EQ(p.Text(), "");  // not found: the path is emptied
}

TEST_F(FindDirTest, NoNameGivesTheCurrentDirectoryWithABackslash) {
  MakeDir("A/B");
  {
    ScopedCwd cwd(Host("A/B"));
    char buffer[kPathBufferSize];
    EXPECT_EQ(flFindDir(buffer, sizeof buffer, nullptr), 7);
    EXPECT_STREQ(buffer, "D:\\A\\B\\");
    EXPECT_EQ(flFindDir(""), "D:\\A\\B\\");
  }
  ScopedCwd root(Host(""));
  // At the root the backslash is appended to the root's own one.
  EXPECT_EQ(flFindDir(""), "D:\\\\");
}

TEST_F(FindDirTest, FindDirTopKeepsNameAndExtension) {
  MakeDir("Q/CFG");
  MakeDir("Q/Exe");
  ScopedCwd cwd(Host("Q/Exe"));
  SPath p;
  p = "C:\\old\\dir\\cfg.qor";
  EXPECT_EQ(p.FindDirTop("CFG"), 9);
  EXPECT_EQ(p.Text(), "D:\\Q\\CFG\\cfg.qor");
  EXPECT_EQ(p.RlnDrvDir(), 9);

  EXPECT_EQ(p.FindDirTop(""), 0);  // no name: no search, path unchanged
  EXPECT_EQ(p.FindDirTop(nullptr), 0);
  EXPECT_EQ(p.Text(), "D:\\Q\\CFG\\cfg.qor");
  EXPECT_EQ(p.FindDirTop("CFGxyz", 3), 9);  // the length argument cuts the name
}

TEST_F(FindDirTest, FailuresAreThrown) {
  try {
    flFindDir(nullptr, 0, "X");
    ADD_FAILURE() << "no exception for a null buffer";
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(static_cast<unsigned>(e.Code), 0xE4000001u);
    EXPECT_EQ(e.Text, "");
  }
  // A current directory outside every drive cannot be given as a path.
  ScopedCwd outside(drives_.Base());
  char buffer[kPathBufferSize];
  try {
    flFindDir(buffer, sizeof buffer, "X");
    ADD_FAILURE() << "no exception for an unreadable current directory";
  } catch (const messages::TZExcept& e) {
    EXPECT_NE(e.Code, 0);
    EXPECT_EQ(e.Text, "(GetCurrentDir)");
  }
  EXPECT_EQ(flCurrDir(), "");
  EXPECT_EQ(flCurrDir(buffer, sizeof buffer), 0);
}

// Folders whose Windows path "D:\<a x 200>\<b x tail>" has 204 + tail characters.
std::string LongDir(int tail) {
  return std::string(200, 'a') + "/" + std::string(tail, 'b');
}

TEST_F(FindDirTest, NothingIsWrittenBeyondTheBuffer) {
  // Current directory of 258 characters: "X" inside it would make a 261-character
  // result, so that level is skipped and the next one up is found.
  MakeDir(LongDir(54) + "/X");
  MakeDir(std::string(200, 'a') + "/X");
  {
    ScopedCwd cwd(Host(LongDir(54)));
    std::string current;
    ASSERT_TRUE(platform::CurrentEnv().GetCurrentDirectory(&current));
    ASSERT_EQ(current.size(), 258u);
    char buffer[kPathBufferSize + 8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(flFindDir(buffer, kPathBufferSize, "X"), 206);
    EXPECT_EQ(std::string(buffer), "D:\\" + std::string(200, 'a') + "\\X\\");
    EXPECT_EQ(flFindDir(buffer, kPathBufferSize, nullptr), 259);
    EXPECT_EQ(buffer[kPathBufferSize], '#');
  }
  {
    // 260 characters leave no room for the backslash.
    MakeDir(LongDir(56));
    ScopedCwd cwd(Host(LongDir(56)));
    char buffer[kPathBufferSize];
    try {
      flFindDir(buffer, sizeof buffer, "X");
      ADD_FAILURE() << "no exception for a current directory of 260 characters";
    } catch (const messages::TZExcept& e) {
      EXPECT_EQ(e.Code, static_cast<int>(platform::kErrorFilenameExcedRange));
      EXPECT_EQ(e.Text, "(GetCurrentDir)");
    }
  }
  {
    // A small buffer: only what fits in it is tried.
    MakeDir("A/B/X");
    MakeDir("A/X");
    ScopedCwd cwd(Host("A/B"));
    char small[8 + 4];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(flFindDir(small, 8, "X"), 7);  // "D:\A\B\X\" needs 10 bytes
    EXPECT_STREQ(small, "D:\\A\\X\\");
    EXPECT_EQ(small[8], '#');
  }
}

TEST_F(FindDirTest, CurrentDirectoryInUpperCase) {
  const std::string name = "Папка_іїєa";  // host names are UTF-8
  MakeDir(name);
  ScopedCwd cwd(Host(name));
  // і, ї, є become I, Ї (0xAF), Є (0xAA).
  const std::string expected = "D:\\" + "ПАПКА_"_cp.str() + "I\xAF\xAA" + "A";
  EXPECT_EQ(flCurrDir(), expected);
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(flCurrDir(buffer, sizeof buffer), static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(buffer, expected.size()), expected);
  EXPECT_EQ(buffer[expected.size()], '#');  // no terminating zero
  EXPECT_EQ(flCurrDir(buffer, 5), 0);       // does not fit
}

class PredicateTest : public testing::DriveTest {};

TEST_F(PredicateTest, FilesAndFolders) {
  MakeFile("dir/file.txt");
  const struct {
    std::string path;
    bool file, dir;
  } cases[] = {
      {"D:\\dir\\file.txt", true, false},
      {"D:\\DIR\\FILE.TXT", true, false},
      {"D:\\dir", false, true},
      {"D:\\", false, true},
      {"D:\\dir\\missing", false, false},
      {"D:\\missing\\file.txt", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flFileExists(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(flFileExists(std::string_view(c.path)), c.file) << c.path;
    EXPECT_EQ(flDirExists(c.path.c_str()), c.dir) << c.path;
    EXPECT_EQ(flDirExists(std::string_view(c.path)), c.dir) << c.path;
  }
  EXPECT_FALSE(flFileExists(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(flDirExists(static_cast<const char*>(nullptr)));
}

TEST_F(PredicateTest, ClearReadOnly) {
  platform::FaultEnv counting(drives_.env());
  platform::ScopedEnv scoped(counting);
  MakeFile("plain.txt");
  MakeFile("locked.txt");
  MakeReadOnly("locked.txt");

  EXPECT_TRUE(ClearReadOnly("D:\\plain.txt"));
  EXPECT_EQ(counting.Count(platform::kOpSetAttributes), 0u);  // a writable file is left alone

  EXPECT_TRUE(ClearReadOnly(std::string_view("D:\\locked.txt")));
  EXPECT_EQ(counting.Count(platform::kOpSetAttributes), 1u);
  EXPECT_FALSE(IsReadOnly("locked.txt"));
  EXPECT_EQ(drives_.env().GetAttributes("D:\\locked.txt"),
            static_cast<std::uint32_t>(platform::kAttrArchive));

  EXPECT_FALSE(ClearReadOnly("D:\\missing.txt"));
  EXPECT_FALSE(ClearReadOnly(static_cast<const char*>(nullptr)));
}

}  // namespace
}  // namespace qor::baselib
