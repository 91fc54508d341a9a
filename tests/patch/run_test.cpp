// Whole runs of the patch in both variants: what the update changes, what it leaves, the
// second run that changes nothing, and the progress shown while unpacking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "archive/payload.hpp"
#include "patch/patch_texts.hpp"
#include "patch_fixture.hpp"

namespace qor::patch::testing {
namespace {

using ::testing::ElementsAre;

Bytes Item(std::size_t i) {
  return ReadHostBytes(Sample().itemsHost + "/" + std::string(archive::ItemNames[i]));
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

std::string FileName(const std::string& relative) {
  const std::size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

class VariantRunTest : public PatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VariantRunTest, UpdatesTheInstallationAndASecondRunChangesNothing) {
  const bool lpd = GetParam();
  Install(lpd);
  // A left-over folder of an interrupted run on the other drive goes too.
  WriteHost(DriveHost('D', "~qorpack.tmp/old/left.bin"), Bytes(10, 1));
  const Tree before = ReadTree(Host(""));

  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgDone)));
  EXPECT_TRUE(Exceptions().empty());
  const Tree after = ReadTree(Host(""));

  std::set<std::string> touched;
  for (const Destination& d : ReplacedFiles()) {
    EXPECT_EQ(after.at(d.path), Item(d.item)) << d.path;
    touched.insert(d.path);
  }
  EXPECT_EQ(after.at("Exe/qor.exe"), Item(lpd ? 8 : 7));
  touched.insert("Exe/qor.exe");

  const Bytes std1 = MergedStd1(before.at("Base/std1"), Item(3), Item(4));
  EXPECT_EQ(after.at("Base/std1").size(), Sample().trailer.Std1Size);
  EXPECT_TRUE(after.at("Base/std1") == std1) << "Base/std1 differs from its merge";
  EXPECT_GT(std1.size(), before.at("Base/std1").size() + Item(4).size())
      << "a correction reaches past the old end";
  touched.insert("Base/std1");

  std::vector<std::string> adm = {"Rus/LSS/admss.rus", "Ukr/LSS/admss.ukr", "Rus/LDC/admdc.rus",
                                  "Ukr/LDC/admdc.ukr"};
  if (lpd) adm.insert(adm.end(), {"Rus/LPD/admpd.rus", "Ukr/LPD/admpd.ukr"});
  for (const std::string& path : adm) {
    EXPECT_NE(before.at(path), after.at(path)) << path << " had flags to clear";
    EXPECT_EQ(after.at(path), ClearedAdm(before.at(path))) << path;
    touched.insert(path);
  }

  int refilled = 0;
  for (const auto& [path, old] : before) {
    const bool russian = path.rfind("Rus/LPD/", 0) == 0;
    if (!russian && path.rfind("Ukr/LPD/", 0) != 0) continue;
    if (!Contains(FileName(path), "kb3") || !lpd || !KbQualifies(old)) continue;
    ++refilled;
    touched.insert(path);
    const Bytes dop = Item(2);
    const auto fresh = LogicalFile(after.at(path), 3);
    const auto wanted = LogicalFile(dop, russian ? 40 : 41);
    ASSERT_EQ(fresh.size(), wanted.size()) << path;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(fresh[i].data, wanted[i].data) << path << " record " << i;
      EXPECT_EQ(fresh[i].type, wanted[i].type);
    }
    for (std::uint32_t n : {0u, 1u, 2u, 4u}) {
      const auto was = LogicalFile(old, n);
      const auto is = LogicalFile(after.at(path), n);
      ASSERT_EQ(was.size(), is.size()) << path << " logical file " << n;
      for (std::size_t i = 0; i < was.size(); ++i) EXPECT_EQ(was[i].data, is[i].data);
    }
  }
  // pkb3z.dat and sub/akb3.dat in each language folder.
  EXPECT_EQ(refilled, lpd ? 4 : 0);

  // Nothing else changed, nothing was left behind.
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path;
    if (!touched.count(path)) {
      EXPECT_EQ(after.at(path), bytes) << path << " changed";
    }
  }
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));

  ui_.ClearShown();
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgDone)));
  EXPECT_TRUE(ReadTree(Host("")) == after) << "the second run changed the installation";
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantRunTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Lpd" : "Basic"; });

TEST_F(PatchTest, ProgressFollowsEveryItemAndDisappearsAfterTheLast) {
  Install();
  FrontendSpy log(ui_);
  platform::ui::ScopedFrontend scoped(log);
  ASSERT_EQ(Run(), RunOutcome::kUpdated);

  // 0..100 at the start, then one maximum per item: its unpacked size.
  std::vector<std::uint64_t> wanted = {100};
  for (std::uint32_t size : Sample().trailer.UnpackedSize) wanted.push_back(size);
  EXPECT_EQ(log.maxima, wanted);
  EXPECT_THAT(log.visibility, ElementsAre(true, false));
  EXPECT_GE(ui_.ProcessMessagesCount(), 17);
  // The last position reached is the last item's full size.
  ASSERT_FALSE(ui_.ProgressHistory().empty());
  EXPECT_EQ(ui_.ProgressHistory().back(), Sample().trailer.UnpackedSize.back());
}

}  // namespace
}  // namespace qor::patch::testing
