// The payload self-check and unpacking: the trailer and checksum rule, the space need in
// 64 bits, exact free space, items that do not unpack to their size, a missing patch file,
// links in the temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/payload.hpp"
#include "patch/patch_texts.hpp"
#include "patch_fixture.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dsfile.hpp"

namespace qor::patch::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::uint64_t Need() {
  std::uint64_t need = 0;
  for (std::size_t i = 0; i < archive::kItemCount; ++i) {
    need += Sample().trailer.PackedSize[i] + std::uint64_t{Sample().trailer.UnpackedSize[i]};
  }
  return need;
}

class PayloadTest : public PatchTest {
 protected:
  /// Verifies the installed patch file with a fresh form.
  bool Verify(Tfpatch210& form) {
    recfile::SFile file("C:\\QOR\\Exe\\patch2100_1.exe", recfile::zfmRead);
    return form.VerifyPatchFile(file);
  }
  void WritePatch(const Bytes& bytes) { WriteHost(Host("Exe/patch2100_1.exe"), bytes); }
  Bytes Patch() { return ReadHostBytes(Host("Exe/patch2100_1.exe")); }
};

TEST_F(PayloadTest, AnIntactFileLoadsItsTrailer) {
  Install();
  platform::ui::Application app;
  Tfpatch210 form(app);
  EXPECT_FALSE(Verify(form));
  EXPECT_EQ(form.PayloadOffset, Sample().trailer.PayloadOffset);
  EXPECT_EQ(form.Std1Size, Sample().trailer.Std1Size);
  EXPECT_EQ(form.PackedSize, Sample().trailer.PackedSize);
  EXPECT_EQ(form.UnpackedSize, Sample().trailer.UnpackedSize);
}

TEST_F(PayloadTest, ABadSumStillLoadsTheTrailerAndAShortFileIsBad) {
  Install();
  Bytes bytes = Patch();
  bytes[0] ^= 0x80;
  WritePatch(bytes);
  platform::ui::Application app;
  Tfpatch210 form(app);
  EXPECT_TRUE(Verify(form));
  EXPECT_EQ(form.Std1Size, Sample().trailer.Std1Size);

  WritePatch(Bytes(archive::kTrailerSize - 1, 0));
  Tfpatch210 shortForm(app);
  EXPECT_TRUE(Verify(shortForm));
}

// 0xF0000000 + 0x20000000 wraps to 0x10000000 in 32 bits: 256 MiB would seem to fit on a
// drive with 1 GB free, while 4.5 GiB are needed.
TEST_F(PayloadTest, TheSpaceNeedIsSummedWithoutWrapping) {
  UseDrives({{'C', std::uint64_t{1'000'000'000}}});
  Install();
  archive::PayloadTrailer trailer = Sample().trailer;
  trailer.PackedSize.fill(0);
  trailer.UnpackedSize.fill(0);
  trailer.PackedSize[0] = 0xF0000000u;
  trailer.UnpackedSize[0] = 0x20000000u;
  WritePatch(Resealed(Patch(), trailer));
  const Tree before = ReadTree(DriveHost('C'));

  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgNoSpace)));
  EXPECT_TRUE(ReadTree(DriveHost('C')) == before);
}

TEST_F(PayloadTest, FreeSpaceEqualToTheNeedIsEnoughAndOneByteLessIsNot) {
  UseDrives({{'C', Need()}});
  Install();
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgDone)));

  UseDrives({{'C', Need() - 1}});
  Install();
  ui_.ClearShown();
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgNoSpace)));
}

struct UnpackCase {
  const char* name;
  std::size_t item;
  bool wrongSize;  ///< the trailer's size disagrees; otherwise the item's header is refused
};

void PrintTo(const UnpackCase& c, std::ostream* os) {
  *os << c.name;
}

class UnpackFailureTest : public PayloadTest, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackFailureTest, StopsBeforeTheInstallationChanges) {
  const UnpackCase& c = GetParam();
  Install();
  Bytes bytes = Patch();
  archive::PayloadTrailer trailer = Sample().trailer;
  if (c.wrongSize) {
    trailer.UnpackedSize[c.item] += 1;
  } else {
    std::uint64_t at = trailer.PayloadOffset;
    for (std::size_t i = 0; i < c.item; ++i) at += trailer.PackedSize[i];
    bytes[at] = 2;  // an unknown filter flag
  }
  WritePatch(Resealed(bytes, trailer));
  const Tree before = ReadTree(Host(""));

  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_THAT(Messages(),
              ElementsAre(std::string(kMsgUnpackFailed) + std::string(archive::ItemNames[c.item])));
  EXPECT_TRUE(ReadTree(Host("")) == before);
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));
}

INSTANTIATE_TEST_SUITE_P(Items, UnpackFailureTest,
                         ::testing::Values(UnpackCase{"FirstItemRefused", 0, false},
                                           UnpackCase{"KorstdRefused", 3, false},
                                           UnpackCase{"KorstdSizeDiffers", 3, true},
                                           UnpackCase{"LastItemSizeDiffers", 16, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PayloadTest, AMissingPatchFileShowsTheFileErrorAndTouchesNoDrive) {
  Install();
  fs::remove(Host("Exe/patch2100_1.exe"));
  WriteHost(DriveHost('D', "~qorpack.tmp/left.bin"), Bytes(5, 5));
  const Tree before = ReadTree(drives_->Base());

  EXPECT_EQ(Run(), RunOutcome::kFailed);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Exceptions().size(), 1u);
  // The file layer's message, composed in the installation's language (Russian).
  EXPECT_EQ(Exceptions()[0], std::string("Файл patch2100_1.exe не существует"_cp));
  EXPECT_TRUE(ReadTree(drives_->Base()) == before) << "a drive was touched";
}

TEST_F(PayloadTest, ThePatchFileNameIsAParameter) {
  Install();
  fs::rename(Host("Exe/patch2100_1.exe"), DriveHost('D', "p.bin"));
  EXPECT_EQ(Run("C:\\QOR\\Exe", "D:\\p.bin"), RunOutcome::kUpdated);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgDone)));

  Bytes bytes = ReadHostBytes(DriveHost('D', "p.bin"));
  bytes[10] ^= 1;
  WriteHost(DriveHost('D', "p.bin"), bytes);
  ui_.ClearShown();
  EXPECT_EQ(Run("C:\\QOR\\Exe", "D:\\p.bin"), RunOutcome::kStopped);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgBadChecksum) + "D:\\p.bin"));
}

// Links: the items are only ever written inside a real folder, never through a link.
class LinkTest : public PayloadTest {
 protected:
  /// A form that has read the trailer, with TempDir on drive D.
  void Prepare(Tfpatch210& form) {
    ASSERT_FALSE(Verify(form));
    form.TempDir = "D" + std::string(kTempFolder);
    form.TempCreated = true;
  }
  std::string Outside(std::string_view name) { return drives_->Base() + "/" + std::string(name); }
};

TEST_F(LinkTest, ATemporaryFolderThatIsALinkIsReplacedByARealFolder) {
  Install();
  fs::create_directories(Outside("elsewhere"));
  fs::create_directory_symlink(Outside("elsewhere"), DriveHost('D', "~qorpack.tmp"));
  platform::ui::Application app;
  Tfpatch210 form(app);
  Prepare(form);
  recfile::SFile file("C:\\QOR\\Exe\\patch2100_1.exe", recfile::zfmRead);
  file.Seek(form.PayloadOffset);
  const std::string path = form.ExtractItem(file, archive::ItemNames[0], form.PackedSize[0]);

  EXPECT_TRUE(fs::is_directory(fs::symlink_status(DriveHost('D', "~qorpack.tmp"))));
  EXPECT_TRUE(fs::is_empty(Outside("elsewhere")));
  EXPECT_EQ(ReadHostBytes(DriveHost('D', "~qorpack.tmp/rupdt.016")),
            ReadHostBytes(Sample().itemsHost + "/rupdt.016"));
  EXPECT_EQ(path, "D:\\~qorpack.tmp\\rupdt.016");
}

TEST_F(LinkTest, LinksAtAnItemsNamesAreRemovedAsLinks) {
  Install();
  WriteHost(Outside("precious.txt"), Bytes{'k', 'e', 'e', 'p'});
  WriteHost(Outside("also.txt"), Bytes{'a'});
  fs::create_directories(DriveHost('D', "~qorpack.tmp"));
  fs::create_symlink(Outside("precious.txt"), DriveHost('D', "~qorpack.tmp/korstd"));
  fs::create_symlink(Outside("also.txt"), DriveHost('D', "~qorpack.tmp/korstdtmp"));
  platform::ui::Application app;
  Tfpatch210 form(app);
  Prepare(form);
  recfile::SFile file("C:\\QOR\\Exe\\patch2100_1.exe", recfile::zfmRead);
  std::uint64_t at = form.PayloadOffset;
  for (std::size_t i = 0; i < 3; ++i) at += form.PackedSize[i];
  file.Seek(static_cast<std::int64_t>(at));
  form.ExtractItem(file, "korstd", form.PackedSize[3]);

  EXPECT_EQ(ReadHostBytes(Outside("precious.txt")), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(ReadHostBytes(Outside("also.txt")), Bytes{'a'});
  EXPECT_FALSE(fs::is_symlink(DriveHost('D', "~qorpack.tmp/korstd")));
  EXPECT_EQ(ReadHostBytes(DriveHost('D', "~qorpack.tmp/korstd")),
            ReadHostBytes(Sample().itemsHost + "/korstd"));
  EXPECT_FALSE(HostExists(DriveHost('D', "~qorpack.tmp/korstdtmp")));
}

TEST_F(LinkTest, AWholeRunLeavesTheTargetOfALeftOverLinkAlone) {
  Install();
  WriteHost(Outside("elsewhere/keep.bin"), Bytes(3, 3));
  fs::create_directory_symlink(Outside("elsewhere"), DriveHost('C', "~qorpack.tmp"));
  fs::create_directory_symlink(Outside("elsewhere"), DriveHost('D', "~qorpack.tmp"));
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_EQ(ReadTree(Outside("elsewhere")).size(), 1u);
  EXPECT_EQ(ReadHostBytes(Outside("elsewhere/keep.bin")), Bytes(3, 3));
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));
}

}  // namespace
}  // namespace qor::patch::testing
