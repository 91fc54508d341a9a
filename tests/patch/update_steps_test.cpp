// The update steps one by one: flags of the adm files, knowledge files, the merge of
// Base\std1, a failing copy, and the single place through which every change goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "archive/payload.hpp"
#include "patch/journaled_changes.hpp"
#include "patch/patch_texts.hpp"
#include "patch_fixture.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/exception.hpp"
#include "platform/fault_env.hpp"

namespace qor::patch::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Bytes Item(std::size_t i) {
  return ReadHostBytes(Sample().itemsHost + "/" + std::string(archive::ItemNames[i]));
}

TEST_F(PatchTest, ARecordThatCannotBeReadEndsTheFlagStepForItsFile) {
  Install();
  const std::string path = Host("Rus/LSS/admss.rus");
  const Bytes original = ReadHostBytes(path);
  const auto records = LogicalFile(original, 1);
  ASSERT_GT(records.size(), 8u);
  Bytes damaged = original;
  damaged[records[5].address + 5] = 0;  // length 0: the record cannot be read
  damaged[records[5].address + 6] = 0;
  WriteHost(path, damaged);

  platform::ui::Application app;
  Tfpatch210 form(app);
  form.RootDir = "C:\\QOR\\";
  form.ClearRecordFlags("C:\\QOR\\Rus\\LSS\\admss.rus");

  Bytes wanted = damaged;
  for (std::size_t i = 0; i < 5; ++i) {
    if (records[i].data.size() > 5) wanted[records[i].address + 7 + 5] &= 0xFE;
  }
  EXPECT_TRUE(ReadHostBytes(path) == wanted);
  EXPECT_TRUE(ui_.Shown().empty());
}

TEST_F(PatchTest, AMissingAdmFileIsSkippedSilently) {
  Install();
  const Bytes before = ReadHostBytes(Host("Ukr/LSS/admss.ukr"));
  fs::remove(Host("Ukr/LDC/admdc.ukr"));
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgDone)));
  EXPECT_FALSE(HostExists(Host("Ukr/LDC/admdc.ukr")));
  EXPECT_EQ(ReadHostBytes(Host("Ukr/LSS/admss.ukr")), ClearedAdm(before));
}

TEST_F(PatchTest, AKnowledgeFileWithAnEmptyLogicalFile3IsLeftAlone) {
  Install();
  const Bytes empty = ReadHostBytes(Host("Rus/LPD/ekb3.dat"));
  const Bytes qualifying = ReadHostBytes(Host("Rus/LPD/pkb3z.dat"));
  ASSERT_TRUE(LogicalFile(empty, 3).empty());
  fs::copy_file(Sample().itemsHost + "/dop.qor", DriveHost('D', "dop.qor"));

  platform::ui::Application app;
  Tfpatch210 form(app);
  form.DopFile = std::make_unique<recfile::WFile>("D:\\dop.qor");
  // What an earlier read left in the buffer qualifies; it must not be taken for the file's.
  form.Rec.len = 10;
  std::fill(form.Rec.data, form.Rec.data + 10, 0);
  form.CopyKbFiles("C:\\QOR\\Rus\\LPD\\", true);
  form.DopFile.reset();

  EXPECT_EQ(ReadHostBytes(Host("Rus/LPD/ekb3.dat")), empty);
  EXPECT_NE(ReadHostBytes(Host("Rus/LPD/pkb3z.dat")), qualifying);
  EXPECT_EQ(LogicalFile(ReadHostBytes(Host("Rus/LPD/pkb3z.dat")), 3).size(),
            LogicalFile(Item(2), 40).size());
}

TEST_F(PatchTest, MergeStd1WritesEveryCorrectionInOrderAndAppends) {
  Bytes std1(1000);
  for (std::size_t i = 0; i < std1.size(); ++i) std1[i] = static_cast<std::uint8_t>(i);
  WriteHost(DriveHost('C', "std1"), std1);
  Bytes korstd;
  auto put = [&korstd](std::uint16_t word, std::uint16_t len, std::uint32_t offset,
                       std::uint8_t fill, std::size_t count) {
    korstd.insert(korstd.end(),
                  {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                   static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8)});
    for (int k = 0; k < std::min<int>(4, len); ++k) {
      korstd.push_back(static_cast<std::uint8_t>(offset >> (8 * k)));
    }
    korstd.insert(korstd.end(), count, fill);
  };
  put(0x4001, 4 + 10, 100, 0xAA, 10);
  put(0x4001, 4 + 10, 105, 0xBB, 10);  // overlaps the first: written after it
  put(0x4001, 2, 0x0302, 0, 0);        // too short for an offset: nothing written
  put(0xC001, 4 + 30, 990, 0xCC, 30);  // a deleted mark changes nothing here; past the end
  korstd.insert(korstd.end(), {0x00, 0x60, 0xFF, 0xFF});
  put(0x4001, 4 + 3, 0, 0xDD, 3);  // after the end-of-file record: not read
  WriteHost(DriveHost('C', "korstd"), korstd);
  const Bytes appstd = {1, 2, 3, 4, 5};
  WriteHost(DriveHost('C', "appstd"), appstd);

  MergeStd1("C:\\std1", "C:\\korstd", "C:\\appstd");

  Bytes wanted = std1;
  std::fill(wanted.begin() + 100, wanted.begin() + 110, 0xAA);
  std::fill(wanted.begin() + 105, wanted.begin() + 115, 0xBB);
  wanted.resize(1020);
  std::fill(wanted.begin() + 990, wanted.end(), 0xCC);
  wanted.insert(wanted.end(), appstd.begin(), appstd.end());
  EXPECT_EQ(ReadHostBytes(DriveHost('C', "std1")), wanted);
}

TEST_F(PatchTest, MergeStd1RaisesWhenAnItemCannotBeRead) {
  WriteHost(DriveHost('C', "std1"), Bytes(100, 1));
  WriteHost(DriveHost('C', "korstd"), Bytes{0x00, 0x60, 0xFF, 0xFF});
  EXPECT_THROW(MergeStd1("C:\\std1", "C:\\korstd", "C:\\missing"), platform::Exception);
  EXPECT_THROW(MergeStd1("C:\\std1", "C:\\missing", "C:\\korstd"), platform::Exception);
}

TEST_F(PatchTest, MergeStd1RaisesWhenAWriteFails) {
  WriteHost(DriveHost('C', "std1"), Bytes(100, 1));
  const Bytes korstd = {0x01, 0x40, 6, 0, 10, 0, 0, 0, 7, 7, 0x00, 0x60, 0xFF, 0xFF};
  WriteHost(DriveHost('C', "korstd"), korstd);
  WriteHost(DriveHost('C', "appstd"), Bytes(50, 2));
  platform::FaultEnv fault(drives_->env());
  platform::ScopedEnv scoped(fault);
  fault.FailNth(platform::kOpWrite, 2, platform::kErrorDiskFull);  // the appendix
  EXPECT_THROW(MergeStd1("C:\\std1", "C:\\korstd", "C:\\appstd"), platform::Exception);
}

TEST_F(PatchTest, AMissingDestinationFolderEndsTheRunWithTheCopyError) {
  Install();
  fs::remove_all(Host("Ukr/Frg_Std"));
  const Tree before = ReadTree(Host(""));
  EXPECT_EQ(Run(), RunOutcome::kFailed);
  ASSERT_EQ(Exceptions().size(), 1u);
  EXPECT_THAT(Exceptions()[0], HasSubstr("=>"));
  EXPECT_THAT(Exceptions()[0], HasSubstr("\n(")) << "the message window's line break";
  EXPECT_THAT(Exceptions()[0], Not(HasSubstr("#")));
  EXPECT_THAT(Exceptions()[0], HasSubstr(std::string("Ukr\\Frg_Std\\"
                                                     "ф320.std"_cp)));
  // The steps before it are undone, and the run says so after the error; the temporary
  // folder is gone.
  ASSERT_GE(ui_.Shown().size(), 2u);
  EXPECT_EQ(ui_.Shown()[ui_.Shown().size() - 2].type, platform::ui::ShownItem::Type::kException);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kMsgRolledBack)});
  EXPECT_EQ(ReadTree(Host("")), before);
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));
}

TEST_F(PatchTest, AStd1OfAnotherSizeIsUpdatedAgain) {
  Install();
  Bytes std1 = ReadHostBytes(Host("Base/std1"));
  std1.resize(Sample().trailer.Std1Size + 10, 0x55);  // larger than the updated size
  WriteHost(Host("Base/std1"), std1);
  EXPECT_EQ(Run(), RunOutcome::kUpdated);
  EXPECT_EQ(ReadHostBytes(Host("Base/std1")), MergedStd1(std1, Item(3), Item(4)));
  EXPECT_EQ(ReadHostBytes(Host("Exe/qor.exe")), Item(8));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

/// Records every change announced or made, and what the file held at that moment.
class RecordingChanges : public InstallChanges {
 public:
  void ReplaceFile(std::string_view source, std::string_view target) override {
    Note(target);
    InstallChanges::ReplaceFile(source, target);
  }
  void BeforeWrite(std::string_view target, std::uint64_t, std::uint64_t) override { Note(target); }
  void BeforeEdit(std::string_view target) override { Note(target); }

  std::set<std::string> named;             ///< host-relative, lower case
  std::map<std::string, Bytes> firstSeen;  ///< contents at the first announcement
  std::string hostRoot;
  std::map<std::string, std::string> realName;  ///< lower case -> host-relative name

 private:
  void Note(std::string_view target) {
    std::string key =
        Lower(platform::Cp1251ToUtf8(target.substr(std::string_view("C:\\QOR\\").size())));
    std::replace(key.begin(), key.end(), '\\', '/');
    if (named.insert(key).second) firstSeen[key] = ReadHostBytes(hostRoot + "/" + realName[key]);
  }
};

TEST_F(PatchTest, EveryChangeGoesThroughOnePlaceBeforeItIsMade) {
  Install();
  const Tree before = ReadTree(Host(""));
  RecordingChanges changes;
  changes.hostRoot = DriveHost('C', "QOR");
  for (const auto& [path, bytes] : before) changes.realName[Lower(path)] = path;
  ASSERT_TRUE(platform::CurrentEnv().SetCurrentDirectory("C:\\QOR\\Exe"));
  platform::ui::Application app;
  {
    Tfpatch210 form(app);
    form.SetInstallChanges(changes);
    form.Show();
    form.FormDestroy();
    EXPECT_EQ(form.Outcome(), RunOutcome::kUpdated);
  }
  const Tree after = ReadTree(Host(""));
  std::set<std::string> changed;
  for (const auto& [path, bytes] : after) {
    if (before.at(path) != bytes) changed.insert(Lower(path));
  }
  EXPECT_EQ(changes.named, changed);
  for (const auto& [key, bytes] : changes.firstSeen) {
    EXPECT_TRUE(bytes == before.at(changes.realName.at(key)))
        << key << " changed before it was announced";
  }
}

}  // namespace
}  // namespace qor::patch::testing
