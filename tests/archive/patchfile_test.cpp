// Building, checking and unpacking whole patch files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>

#include "archive/patchbuild.hpp"
#include "archive/patchcheck.hpp"
#include "archive/payload.hpp"
#include "archive_fixture.hpp"
#include "platform/fault_env.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::HostExists;
using testing::MakeData;
using testing::ReadHostBytes;
using testing::TempDir;
using testing::WriteHost;

/// A program image and the 17 items in a temporary folder.
class PatchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = MakeData(3000, 40);
    image_[0] = 'M';
    image_[1] = 'Z';
    WriteHost(dir_ / "patch.img", image_);
    ASSERT_EQ(chmod((dir_ / "patch.img").c_str(), 0755), 0);
    std::filesystem::create_directory(dir_ / "items");
    for (std::size_t i = 0; i < kItemCount; ++i) {
      items_[i] = MakeData(100 + 400 * i, 100 + i);
      WriteHost(dir_ / ("items/" + std::string(ItemNames[i])), items_[i]);
    }
  }

  PatchBuildOptions Options(const std::string& output, unsigned workers = 2) {
    PatchBuildOptions options;
    options.image = dir_ / "patch.img";
    options.itemsDir = dir_ / "items";
    options.std1Size = 170756057;
    options.output = dir_ / output;
    options.workers = workers;
    return options;
  }

  TempDir dir_;
  Bytes image_;
  std::array<Bytes, kItemCount> items_;
};

TEST_F(PatchFileTest, BuildVerifyExtractGivesBackTheItems) {
  std::uint64_t lastDone = 0;
  std::uint64_t total = 0;
  PatchBuildOptions options = Options("patch.exe");
  options.progress = [&](std::uint64_t done, std::uint64_t all) {
    EXPECT_GE(done, lastDone);
    lastDone = done;
    total = all;
  };
  const PatchBuildResult built = BuildPatchFile(options);
  ASSERT_TRUE(built.ok) << built.error;

  std::uint64_t itemBytes = 0;
  for (const Bytes& item : items_) itemBytes += item.size();
  EXPECT_EQ(total, itemBytes);
  EXPECT_EQ(lastDone, itemBytes);

  const Bytes file = ReadHostBytes(dir_ / "patch.exe");
  ASSERT_GT(file.size(), image_.size() + kTrailerSize);
  EXPECT_TRUE(std::equal(image_.begin(), image_.end(), file.begin()));  // image first
  struct stat st;
  ASSERT_EQ(stat((dir_ / "patch.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);  // still runnable

  const PatchFileReport report = InspectPatchFile(dir_ / "patch.exe");
  ASSERT_TRUE(report.readable) << report.error;
  EXPECT_TRUE(report.checksumOk);
  EXPECT_TRUE(report.layoutOk);
  EXPECT_TRUE(report.Passed());
  EXPECT_EQ(report.trailer.PayloadOffset, image_.size());
  EXPECT_EQ(report.trailer.Std1Size, 170756057u);
  std::uint64_t packedBytes = 0;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    EXPECT_EQ(report.trailer.UnpackedSize[i], items_[i].size()) << i;
    EXPECT_TRUE(report.items[i].headerOk) << i;
    EXPECT_EQ(report.trailer.PackedSize[i], built.trailer.PackedSize[i]);
    packedBytes += report.trailer.PackedSize[i];
  }
  EXPECT_EQ(image_.size() + packedBytes + kTrailerSize, file.size());
  EXPECT_EQ(report.trailer.checksumLow, built.trailer.checksumLow);

  const PatchExtractResult extracted = ExtractPatchFile(dir_ / "patch.exe", dir_ / "out", false);
  ASSERT_TRUE(extracted.ok) << extracted.error;
  EXPECT_EQ(extracted.extracted, kItemCount);
  for (std::size_t i = 0; i < kItemCount; ++i) {
    EXPECT_EQ(ReadHostBytes(dir_ / ("out/" + std::string(ItemNames[i]))), items_[i])
        << ItemNames[i];
  }
}

TEST_F(PatchFileTest, EveryByteBeforeTheLastEightIsCovered) {
  ASSERT_TRUE(BuildPatchFile(Options("patch.exe")).ok);
  const Bytes file = ReadHostBytes(dir_ / "patch.exe");
  const PayloadSum good = ComputePayloadChecksum(file);
  for (std::size_t at = 0; at + kChecksumTailSize < file.size(); ++at) {
    Bytes bad = file;
    bad[at] ^= 0x01;
    ASSERT_NE(ComputePayloadChecksum(bad), good) << "byte " << at;
  }
  // Through the file check: one byte each in the image, an item, the trailer's words and
  // the last summed byte.
  const std::size_t trailerStart = file.size() - kTrailerSize;
  for (std::size_t at :
       {std::size_t{0}, image_.size() + 20, trailerStart, trailerStart + 100, file.size() - 9}) {
    Bytes bad = file;
    bad[at] ^= 0x80;
    WriteHost(dir_ / "bad.exe", bad);
    const PatchFileReport report = InspectPatchFile(dir_ / "bad.exe");
    EXPECT_FALSE(report.checksumOk) << at;
    EXPECT_FALSE(report.Passed()) << at;
    EXPECT_FALSE(ExtractPatchFile(dir_ / "bad.exe", dir_ / "x", false).ok) << at;
  }
}

TEST_F(PatchFileTest, OneOrTwoWorkersWriteTheSameFile) {
  ASSERT_TRUE(BuildPatchFile(Options("one.exe", 1)).ok);
  ASSERT_TRUE(BuildPatchFile(Options("two.exe", 2)).ok);
  EXPECT_EQ(ReadHostBytes(dir_ / "one.exe"), ReadHostBytes(dir_ / "two.exe"));
}

TEST_F(PatchFileTest, MissingItemIsNamedAndNothingIsLeft) {
  std::filesystem::remove(dir_ / "items/rf481");
  const PatchBuildResult built = BuildPatchFile(Options("patch.exe"));
  EXPECT_FALSE(built.ok);
  EXPECT_NE(built.error.find("rf481"), std::string::npos) << built.error;
  EXPECT_FALSE(HostExists(dir_ / "patch.exe"));
}

TEST_F(PatchFileTest, OutputOverTheImageIsRefused) {
  for (const std::string& output :
       {dir_ / "patch.img", dir_ / "PATCH.Img", dir_.path().string() + "//patch.img"}) {
    PatchBuildOptions options = Options("patch.exe");
    options.output = output;
    const PatchBuildResult built = BuildPatchFile(options);
    EXPECT_FALSE(built.ok) << output;
    EXPECT_NE(built.error.find("program image itself"), std::string::npos) << built.error;
    EXPECT_EQ(ReadHostBytes(dir_ / "patch.img"), image_) << output;
  }
}

/// An Env that cannot tell whether two names are one file (the Env default).
class NoIdentityEnv : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  bool SameFile(std::string_view, std::string_view) override { return false; }
};

// Even where the image cannot be recognised under another spelling of the output, a failed
// build removes only an output it created itself: never the image.
TEST_F(PatchFileTest, FailedBuildNeverRemovesAnOutputItDidNotCreate) {
  NoIdentityEnv env(platform::CurrentEnv());
  platform::ScopedEnv scoped(env);
  std::filesystem::remove(dir_ / "items/rf481");
  PatchBuildOptions options = Options("patch.exe");
  options.output = dir_ / "PATCH.IMG";
  PatchBuildResult built = BuildPatchFile(options);
  EXPECT_FALSE(built.ok);
  EXPECT_NE(built.error.find("rf481"), std::string::npos) << built.error;
  EXPECT_EQ(ReadHostBytes(dir_ / "patch.img"), image_);

  WriteHost(dir_ / "items/rf481", items_[0]);
  options.output = dir_.path().string() + "//patch.img";
  built = BuildPatchFile(options);  // the copy onto itself is refused by the platform
  EXPECT_FALSE(built.ok);
  EXPECT_EQ(ReadHostBytes(dir_ / "patch.img"), image_);
}

TEST_F(PatchFileTest, EmptyItemIsRefused) {
  WriteHost(dir_ / "items/a2", Bytes{});
  const PatchBuildResult built = BuildPatchFile(Options("patch.exe"));
  EXPECT_FALSE(built.ok);
  EXPECT_NE(built.error.find("a2"), std::string::npos) << built.error;
  EXPECT_FALSE(HostExists(dir_ / "patch.exe"));
}

TEST_F(PatchFileTest, Std1SizeFromTheInstallation) {
  WriteHost(dir_ / "std1", Bytes(10000, 7));
  // Corrections inside the old file: a record of 6 bytes at offset 100, then the end record.
  Bytes korstd = {0x01, 0x00, 6, 0, 100, 0, 0, 0, 0xAA, 0xBB, 0x00, 0x60, 0xFF, 0xFF};
  WriteHost(dir_ / "items/korstd", korstd);
  PatchBuildOptions options = Options("patch.exe");
  options.std1Size.reset();
  options.std1File = dir_ / "std1";
  PatchBuildResult built = BuildPatchFile(options);
  ASSERT_TRUE(built.ok) << built.error;
  EXPECT_EQ(built.trailer.Std1Size, 10000 + items_[kAppstdItem].size());
  EXPECT_EQ(InspectPatchFile(dir_ / "patch.exe").trailer.Std1Size, built.trailer.Std1Size);

  // A failure found before the image is copied leaves the earlier output as it was.
  const Bytes earlier = ReadHostBytes(dir_ / "patch.exe");
  options.std1File = dir_ / "missing";
  built = BuildPatchFile(options);
  EXPECT_FALSE(built.ok);
  EXPECT_EQ(ReadHostBytes(dir_ / "patch.exe"), earlier);
}

TEST(UpdatedStd1Size, CorrectionsPastTheEndExtendTheFile) {
  struct Case {
    const char* what;
    Bytes korstd;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"no corrections", {}, 1000 + 50},
      {"inside", {0, 0, 6, 0, 0xE6, 0x03, 0, 0, 1, 2}, 1000 + 50},         // 998..999
      {"reaching past", {0, 0, 6, 0, 0xE7, 0x03, 0, 0, 1, 2}, 1001 + 50},  // 999..1000
      {"far past", {0, 0, 5, 0, 0x10, 0x27, 0, 0, 9}, 10001 + 50},         // at 10000
      {"after the end record", {0, 0x60, 0xFF, 0xFF, 0, 0, 5, 0, 0x10, 0x27, 0, 0, 9}, 1050},
      {"record running past the data", {0, 0, 9, 0, 0x10, 0x27, 0, 0, 9}, 1050},
      {"second record counts", {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0xE8, 0x03, 0, 0, 1}, 1051},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdatedStd1Size(1000, c.korstd, 50), c.expected) << c.what;
  }
}

TEST_F(PatchFileTest, HeaderDisagreeingWithTheTrailerFailsTheCheck) {
  ASSERT_TRUE(BuildPatchFile(Options("patch.exe")).ok);
  Bytes file = ReadHostBytes(dir_ / "patch.exe");
  const std::size_t trailerStart = file.size() - kTrailerSize;
  PayloadTrailer t = ReadTrailer(std::span(file).subspan(trailerStart).first<kTrailerSize>());
  t.UnpackedSize[5] += 1;  // a wrong size with a checksum made to match
  std::span<std::uint8_t, kTrailerSize> raw(file.data() + trailerStart, kTrailerSize);
  WriteTrailer(t, raw);
  const PayloadSum sum = ComputePayloadChecksum(file);
  t.checksumLow = sum.low;
  t.checksumHigh = sum.high;
  WriteTrailer(t, raw);
  WriteHost(dir_ / "bad.exe", file);
  const PatchFileReport report = InspectPatchFile(dir_ / "bad.exe");
  EXPECT_TRUE(report.checksumOk);
  EXPECT_FALSE(report.items[5].headerOk);
  EXPECT_TRUE(report.items[6].headerOk);
  EXPECT_FALSE(report.Passed());
}

TEST_F(PatchFileTest, BrokenLayoutIsReportedAndNotExtracted) {
  ASSERT_TRUE(BuildPatchFile(Options("patch.exe")).ok);
  Bytes file = ReadHostBytes(dir_ / "patch.exe");
  const std::size_t trailerStart = file.size() - kTrailerSize;
  std::span<std::uint8_t, kTrailerSize> raw(file.data() + trailerStart, kTrailerSize);
  PayloadTrailer t = ReadTrailer(raw);
  t.PackedSize[16] = 0xFFFFFFF0u;  // would run far past the trailer
  WriteTrailer(t, raw);
  WriteHost(dir_ / "bad.exe", file);
  const PatchFileReport report = InspectPatchFile(dir_ / "bad.exe");
  EXPECT_FALSE(report.layoutOk);
  EXPECT_FALSE(report.items[16].inFile);
  EXPECT_FALSE(report.Passed());
  const PatchExtractResult extracted = ExtractPatchFile(dir_ / "bad.exe", dir_ / "x", true);
  EXPECT_FALSE(extracted.ok);
  EXPECT_EQ(extracted.extracted, 0u);
}

TEST_F(PatchFileTest, ForcedExtractionIgnoresOnlyTheChecksum) {
  ASSERT_TRUE(BuildPatchFile(Options("patch.exe")).ok);
  Bytes file = ReadHostBytes(dir_ / "patch.exe");
  file[10] ^= 0xFF;  // inside the image: the items are still good
  WriteHost(dir_ / "bad.exe", file);
  EXPECT_FALSE(ExtractPatchFile(dir_ / "bad.exe", dir_ / "x", false).ok);
  const PatchExtractResult forced = ExtractPatchFile(dir_ / "bad.exe", dir_ / "x", true);
  ASSERT_TRUE(forced.ok) << forced.error;
  EXPECT_EQ(ReadHostBytes(dir_ / "x/uf581"), items_[16]);
}

TEST(InspectPatchFile, ShortOrMissingFilesAreUnreadable) {
  TempDir dir;
  EXPECT_FALSE(InspectPatchFile(dir / "missing").readable);
  WriteHost(dir / "short", Bytes(151, 0));
  const PatchFileReport report = InspectPatchFile(dir / "short");
  EXPECT_FALSE(report.readable);
  EXPECT_FALSE(report.Passed());
}

}  // namespace
}  // namespace qor::archive
