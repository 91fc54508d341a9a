// Drives of the POSIX Env: the QOR_DRIVES table, the default Env, drive mask and type,
// free space; and the system error texts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/posix_env.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::operator""_cp;

TEST(DriveTableTest, ParsesLettersFoldersAndCaps) {
  const auto drives = ParseDriveTable("C=/;d=/srv/data,free=1000000;;E=/mnt/e dir/,free=0;");
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].hostRoot, "/");
  EXPECT_FALSE(drives[0].freeCap);
  EXPECT_EQ(drives[1].letter, 'D');
  EXPECT_EQ(drives[1].hostRoot, "/srv/data");
  EXPECT_EQ(drives[1].freeCap, 1000000u);
  EXPECT_EQ(drives[2].letter, 'E');
  EXPECT_EQ(drives[2].hostRoot, "/mnt/e dir/");
  EXPECT_EQ(drives[2].freeCap, 0u);
}

TEST(DriveTableTest, RejectsMalformedTables) {
  const char* const kBad[] = {
      "",                               // no drive
      ";;",                             // still none
      "C",                              // no folder
      "C=",                             // empty folder
      "C=relative/path",                // not absolute
      "1=/x",                           // not a letter
      "Ж=/x",                           // not a Latin letter
      "CD=/x",                          // two letters
      "C=/;c=/other",                   // one letter twice
      "C=/,free=",                      // no number
      "C=/,free=12a",                   // not a number
      "C=/,free=-1",                    // negative
      "C=/,free=99999999999999999999",  // beyond 64 bits
      "C=/,size=10",                    // unknown option
      "C=/,free=1,free=2",              // repeated option
  };
  for (const char* text : kBad) {
    EXPECT_THROW(ParseDriveTable(text), std::invalid_argument) << text;
  }
}

TEST(DefaultEnvTest, TakesItsDrivesFromTheEnvironmentOnce) {
  FakeDrives fake({{'C', std::nullopt}});
  const std::string root = fake.HostRoot('C');
  qor::testing::WriteHost(root + "/QOR/file.txt", "x");
  const int status = qor::testing::RunInChild([&] {
    const std::string table = "E=" + root + ",free=12345";
    ::setenv("QOR_DRIVES", table.c_str(), 1);
    Env& env = Env::Default();
    if (&env != &Env::Default()) return 1;
    if (env.GetLogicalDrives() != 1u << 4) return 2;
    std::uint64_t free = 0;
    if (!env.GetFreeSpace("E:\\", &free) || free != 12345) return 3;
    if (env.GetAttributes("E:\\qor\\FILE.TXT") != kAttrArchive) return 4;
    if (&CurrentEnv() != &env) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(DefaultEnvTest, MalformedTableFallsBackToTheHostRootAsC) {
  const int status = qor::testing::RunInChild([] {
    ::setenv("QOR_DRIVES", "C=relative", 1);
    ::freopen("/dev/null", "w", stderr);  // the warning is expected
    Env& env = Env::Default();
    if (env.GetLogicalDrives() != 1u << 2) return 1;
    return env.GetAttributes("C:\\") == kAttrDirectory ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(DriveTest, MaskTypeAndFreeSpace) {
  FakeDrives fake({{'C', std::nullopt}, {'E', 5000}, {'z', 0}});
  Env& env = fake.env();
  EXPECT_EQ(env.GetLogicalDrives(), (1u << 2) | (1u << 4) | (1u << 25));
  EXPECT_EQ(env.GetDriveType("C:\\"), DriveType::kFixed);
  EXPECT_EQ(env.GetDriveType("e:"), DriveType::kFixed);
  EXPECT_EQ(env.GetDriveType("Z:/"), DriveType::kFixed);
  EXPECT_EQ(env.GetDriveType("D:\\"), DriveType::kNoRootDir);
  EXPECT_EQ(env.GetDriveType("C:\\QOR\\"), DriveType::kNoRootDir);  // not a root

  std::uint64_t free = 0;
  ASSERT_TRUE(env.GetFreeSpace("E:\\", &free));
  EXPECT_EQ(free, 5000u);  // the host has more; the cap is what the drive reports
  ASSERT_TRUE(env.GetFreeSpace("Z:\\", &free));
  EXPECT_EQ(free, 0u);
  ASSERT_TRUE(env.GetFreeSpace("C:\\", &free));
  EXPECT_GT(free, 5000u);
  ASSERT_TRUE(env.CreateDirectory("E:\\sub"));
  ASSERT_TRUE(env.GetFreeSpace("E:\\sub\\", &free));  // any folder of the drive will do
  EXPECT_EQ(free, 5000u);
  free = 77;
  EXPECT_FALSE(env.GetFreeSpace("D:\\", &free));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(free, 77u);
}

TEST(ErrorTextTest, RussianSystemTexts) {
  FakeDrives fake({{'C', std::nullopt}});
  Env& env = fake.env();
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  const Case kCases[] = {
      {2, "Не удается найти указанный файл."_cp},
      {3, "Системе не удается найти указанный путь."_cp},
      {5, "Отказано в доступе."_cp},
      {6, "Неверный дескриптор."_cp},
      {8, "Недостаточно памяти для обработки команды."_cp},
      {18, "Больше файлов нет."_cp},
      {32,
       "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."_cp},
      {80, "Файл существует."_cp},
      {87, "Параметр задан неверно."_cp},
      {112, "Недостаточно места на диске."_cp},
      {145, "Папка не пуста."_cp},
      {183, "Невозможно создать файл, так как он уже существует."_cp},
      {267, "Неверно задано имя папки."_cp},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(env.ErrorText(c.code), c.text + "\r\n") << c.code;
  }
  // Every number the layer sets has a text.
  for (std::uint32_t code : {1u, 4u, 15u, 17u, 19u, 21u, 31u, 38u, 50u, 53u, 123u, 131u, 170u, 206u,
                             1006u, 1117u, 1921u}) {
    const std::string text = env.ErrorText(code);
    EXPECT_GT(text.size(), 2u) << code;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
  }
  EXPECT_EQ(env.ErrorText(9999), "");
}

}  // namespace
}  // namespace qor::platform
