// The choice of the temporary drive: most free space, the earlier letter on a tie, and the
// removal of left-over temporary folders from every drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "patch/patch_texts.hpp"
#include "patch_fixture.hpp"

namespace qor::patch::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::uint64_t kMB = 1'000'000;

TEST_F(PatchTest, TheDriveWithTheMostFreeSpaceWins) {
  UseDrives({{'C', 500 * kMB}, {'D', 900 * kMB}, {'E', 700 * kMB}});
  char letter = 0;
  EXPECT_EQ(FindTempDrive(letter), 900 * kMB);
  EXPECT_EQ(letter, 'D');
}

TEST_F(PatchTest, OnEqualFreeSpaceTheEarlierLetterWins) {
  UseDrives({{'E', 800 * kMB}, {'C', 700 * kMB}, {'D', 800 * kMB}});
  char letter = 0;
  EXPECT_EQ(FindTempDrive(letter), 800 * kMB);
  EXPECT_EQ(letter, 'D');
}

TEST_F(PatchTest, TheItemsAreUnpackedOnTheChosenDrive) {
  UseDrives({{'C', 500 * kMB}, {'D', 900 * kMB}});
  Install();
  FrontendSpy spy(ui_);
  platform::ui::ScopedFrontend scoped(spy);
  int onC = 0, onD = 0;
  spy.onProcessMessages = [&] {
    onC += TempFolderExists('C');
    onD += TempFolderExists('D');
  };
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_EQ(onC, 0);
  EXPECT_GT(onD, 0);
  EXPECT_FALSE(TempFolderExists('D'));
}

TEST_F(PatchTest, LeftOverFoldersGoFromEveryDriveEvenWhenThereIsNoRoom) {
  UseDrives({{'C', std::uint64_t{1000}}, {'D', std::uint64_t{2000}}, {'E', std::uint64_t{10}}});
  Install();
  for (char letter : {'C', 'D', 'E'}) {
    WriteHost(DriveHost(letter, "~qorpack.tmp/sub/rupdt.016tmp"), Bytes(100, 1));
    WriteHost(DriveHost(letter, "~qorpack.tmp/a2"), Bytes(100, 2));
  }
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgNoSpace)));
  for (char letter : {'C', 'D', 'E'}) EXPECT_FALSE(TempFolderExists(letter)) << letter;
}

}  // namespace
}  // namespace qor::patch::testing
