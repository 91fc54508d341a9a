// Open files through the POSIX Env: dispositions, reading and writing, seeking, end of
// file, read-only files, creation time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::operator""_cp;
using qor::testing::MakeHostReadOnly;
using qor::testing::ReadHost;
using qor::testing::WriteHost;

class FileTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }
  Env& env() { return drives_.env(); }
  std::unique_ptr<File> OpenFile(std::string_view path, Access access, Disposition disposition) {
    return env().Open(path, access, Share::kReadWrite, disposition);
  }

  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(FileTest, DispositionsFollowWindows) {
  WriteHost(Host("old.txt"), "old contents");
  struct Case {
    const char* name;
    Disposition disposition;
    bool opens;
    std::uint32_t lastError;    // afterwards; 7777 means "left alone"
    const char* contentsAfter;  // nullptr: the file does not exist afterwards
  };
  const Case kCases[] = {
      {"old.txt", Disposition::kCreateNew, false, kErrorFileExists, "old contents"},
      {"new1.txt", Disposition::kCreateNew, true, 7777, ""},
      {"old.txt", Disposition::kCreateAlways, true, kErrorAlreadyExists, ""},
      {"new2.txt", Disposition::kCreateAlways, true, kErrorSuccess, ""},
      {"new3.txt", Disposition::kOpenExisting, false, kErrorFileNotFound, nullptr},
      {"new4.txt", Disposition::kOpenAlways, true, kErrorSuccess, ""},
      {"new5.txt", Disposition::kTruncateExisting, false, kErrorFileNotFound, nullptr},
  };
  for (const Case& c : kCases) {
    WriteHost(Host("old.txt"), "old contents");
    SetLastError(7777);
    auto file = OpenFile(std::string("C:\\") + c.name, Access::kReadWrite, c.disposition);
    EXPECT_EQ(file != nullptr, c.opens) << c.name;
    EXPECT_EQ(GetLastError(), c.lastError) << c.name;
    file.reset();
    const auto contents = ReadHost(Host(c.name));
    if (c.contentsAfter == nullptr) {
      EXPECT_FALSE(contents) << c.name;
    } else {
      EXPECT_EQ(contents, c.contentsAfter) << c.name;
    }
  }
  // Opening an existing file "always" keeps its contents and says it was there.
  SetLastError(0);
  auto file = OpenFile("C:\\old.txt", Access::kRead, Disposition::kOpenAlways);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  EXPECT_EQ(ReadHost(Host("old.txt")), "old contents");
}

TEST_F(FileTest, ReadWriteSeekAndEndOfFile) {
  auto file = OpenFile("C:\\data.bin", Access::kReadWrite, Disposition::kCreateNew);
  ASSERT_TRUE(file);
  std::uint32_t done = 0;
  ASSERT_TRUE(file->Write("0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  std::uint64_t position = 0;
  ASSERT_TRUE(file->Seek(-4, SeekFrom::kEnd, &position));
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "6789");
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &done));  // at the end: success, 0 bytes
  EXPECT_EQ(done, 0u);

  // Before the start fails with 131 and keeps the position; past the end is allowed.
  SetLastError(0);
  EXPECT_FALSE(file->Seek(-11, SeekFrom::kEnd, &position));
  EXPECT_EQ(GetLastError(), kErrorNegativeSeek);
  EXPECT_FALSE(file->Seek(-1, SeekFrom::kBegin, nullptr));
  EXPECT_EQ(GetLastError(), kErrorNegativeSeek);
  ASSERT_TRUE(file->Seek(0, SeekFrom::kCurrent, &position));
  EXPECT_EQ(position, 10u);
  ASSERT_TRUE(file->Seek(20, SeekFrom::kBegin, &position));
  EXPECT_EQ(position, 20u);

  // SetEnd makes the position the end: extending here, cutting below.
  ASSERT_TRUE(file->SetEnd());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->GetSize(&size));
  EXPECT_EQ(size, 20u);
  ASSERT_TRUE(file->Seek(3, SeekFrom::kBegin, nullptr));
  ASSERT_TRUE(file->SetEnd());
  ASSERT_TRUE(file->GetSize(&size));
  EXPECT_EQ(size, 3u);
  ASSERT_TRUE(file->Flush());
  file.reset();
  EXPECT_EQ(ReadHost(Host("data.bin")), "012");
}

TEST_F(FileTest, WriteOnAFullDiskFailsWith112) {
  // The child may not grow files beyond 1000 bytes, which a write meets as a full disk.
  const int status = qor::testing::RunWithFileSizeLimit(1000, [this] {
    auto file = OpenFile("C:\\full.bin", Access::kWrite, Disposition::kCreateNew);
    if (!file) return 1;
    const std::string data(1500, 'd');
    std::uint32_t done = 0;
    if (file->Write(data.data(), 1500, &done)) return 2;
    if (GetLastError() != kErrorDiskFull) return 3;
    if (done != 1000) return 4;  // what did fit is reported
    if (!file->Seek(0, SeekFrom::kBegin, nullptr) || !file->Write(data.data(), 10, &done)) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadHost(Host("full.bin")), std::string(1000, 'd'));
  EXPECT_EQ(env().ErrorText(kErrorDiskFull), std::string("Недостаточно места на диске.\r\n"_cp));
}

TEST_F(FileTest, HandleAccessIsEnforced) {
  WriteHost(Host("f.txt"), "abc");
  auto reader = OpenFile("C:\\f.txt", Access::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(reader);
  std::uint32_t done = 7;
  EXPECT_FALSE(reader->Write("x", 1, &done));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(reader->SetEnd());
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(reader->Flush());
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  auto writer = OpenFile("C:\\f.txt", Access::kWrite, Disposition::kOpenExisting);
  ASSERT_TRUE(writer);
  char c = 0;
  EXPECT_FALSE(writer->Read(&c, 1, &done));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(ReadHost(Host("f.txt")), "abc");
}

TEST_F(FileTest, ReadOnlyFileRefusesWritingEvenToTheSuperuser) {
  WriteHost(Host("ro.txt"), "keep");
  MakeHostReadOnly(Host("ro.txt"));
  EXPECT_EQ(env().GetAttributes("C:\\ro.txt"),
            static_cast<std::uint32_t>(kAttrReadOnly | kAttrArchive));
  for (Disposition disposition : {Disposition::kOpenExisting, Disposition::kOpenAlways,
                                  Disposition::kCreateAlways, Disposition::kTruncateExisting}) {
    SetLastError(0);
    EXPECT_FALSE(OpenFile("C:\\ro.txt", Access::kWrite, disposition));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  }
  // Truncation is a change even when the caller only reads.
  EXPECT_FALSE(OpenFile("C:\\ro.txt", Access::kRead, Disposition::kCreateAlways));
  EXPECT_EQ(ReadHost(Host("ro.txt")), "keep");
  EXPECT_TRUE(OpenFile("C:\\ro.txt", Access::kRead, Disposition::kOpenExisting));

  ASSERT_TRUE(env().SetAttributes("C:\\ro.txt", kAttrArchive));
  EXPECT_EQ(env().GetAttributes("C:\\ro.txt"), static_cast<std::uint32_t>(kAttrArchive));
  EXPECT_TRUE(OpenFile("C:\\ro.txt", Access::kWrite, Disposition::kOpenExisting));
  ASSERT_TRUE(env().SetAttributes("C:\\ro.txt", kAttrReadOnly | kAttrHidden));
  EXPECT_EQ(env().GetAttributes("C:\\ro.txt"),
            static_cast<std::uint32_t>(kAttrReadOnly | kAttrArchive));
}

TEST_F(FileTest, FolderCannotBeOpenedAsAFile) {
  ASSERT_TRUE(env().CreateDirectory("C:\\dir"));
  EXPECT_FALSE(OpenFile("C:\\dir", Access::kRead, Disposition::kOpenExisting));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(OpenFile("C:\\", Access::kRead, Disposition::kOpenExisting));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(OpenFile("C:\\dir", Access::kWrite, Disposition::kCreateNew));
  EXPECT_EQ(GetLastError(), kErrorFileExists);
}

TEST_F(FileTest, CreationTimeIsAPlausibleFileTime) {
  auto file = OpenFile("C:\\t.txt", Access::kWrite, Disposition::kCreateNew);
  ASSERT_TRUE(file);
  std::uint64_t fileTime = 0;
  ASSERT_TRUE(file->GetCreationTime(&fileTime));
  // 2020-01-01 and 2200-01-01 as FILETIME values.
  EXPECT_GT(fileTime, 132223104000000000ull);
  EXPECT_LT(fileTime, 189027648000000000ull);
}

TEST_F(FileTest, OneEnvServesSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &failures] {
      const std::string path = "C:\\thread" + std::to_string(t) + ".bin";
      for (int round = 0; round < 20; ++round) {
        auto file = OpenFile(path, Access::kReadWrite, Disposition::kCreateAlways);
        const std::string data(1000 + t, static_cast<char>('a' + t));
        std::uint32_t done = 0;
        if (!file || !file->Write(data.data(), static_cast<std::uint32_t>(data.size()), &done) ||
            !file->Seek(0, SeekFrom::kBegin, nullptr)) {
          ++failures[t];
          continue;
        }
        std::string back(data.size(), '\0');
        if (!file->Read(back.data(), static_cast<std::uint32_t>(back.size()), &done) ||
            back != data) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace qor::platform
