// The update journal in the run: failures late in the update, an undoing that fails, a
// journal that cannot be trusted, stale leftovers, and the undo log cut short.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "journal_harness.hpp"
#include "messages/exept.hpp"
#include "patch/journaled_changes.hpp"
#include "patch/patch_texts.hpp"
#include "patch/undo_log.hpp"
#include "patch/update_journal.hpp"
#include "platform/errors.hpp"
#include "platform/fault_env.hpp"

namespace qor::patch::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::vector<std::string> kDoneOnly = {std::string(kMsgDone)};
const std::vector<std::string> kRestoredOnly = {std::string(kMsgRolledBack)};

class JournalRunTest : public JournalTest {
 public:
  /// Host path of `relative` below C:\QOR.
  std::string HostPath(std::string_view relative) const { return Host(relative); }

  /// Writes `entries` as the journal of C:\QOR and `backups` (index -> bytes) beside it.
  void PlantJournal(const std::vector<JournalEntry>& entries,
                    const std::map<std::size_t, Bytes>& backups = {}) {
    WriteHost(Host(std::string(kJournalName)), EncodeJournal(entries));
    fs::create_directories(Host(std::string(kBackupFolderName)));
    for (const auto& [index, bytes] : backups) {
      WriteHost(Host(std::string(kBackupFolderName) + "/" + BackupName(index)), bytes);
    }
  }

 protected:
  /// The tree an update of the pristine installation gives without any journal.
  Tree PlainlyUpdated() {
    Reset();
    EXPECT_TRUE(platform::CurrentEnv().SetCurrentDirectory("C:\\QOR\\Exe"));
    platform::ui::Application app;
    {
      Tfpatch210 form(app);
      form.SetInstallChanges(PlainInstallChanges());
      form.Show();
      form.FormDestroy();
      EXPECT_EQ(form.Outcome(), RunOutcome::kUpdated);
    }
    Tree tree = Installed();
    Reset();
    return tree;
  }
};

TEST_F(JournalRunTest, ASuccessfulUpdateLeavesWhatAnUpdateWithoutJournalLeaves) {
  Prepare(true);
  const Tree plain = PlainlyUpdated();
  const RunRecord run = RunClean();
  EXPECT_EQ(run.messages, kDoneOnly);
  EXPECT_EQ(TreeDiff(Installed(), plain), "");
  // An installation already updated is not touched at all, journal included.
  platform::FaultEnv* armed = nullptr;
  std::uint64_t changes = 99;
  const RunRecord again = RunArmed(
      [&](platform::FaultEnv& fault) {
        armed = &fault;
        fault.ResetCounts();
      },
      [&] { changes = armed ? armed->Count(platform::kChangingOps) : 99; });
  EXPECT_EQ(again.messages, kDoneOnly);
  EXPECT_EQ(changes, 0u);
  EXPECT_EQ(TreeDiff(Installed(), plain), "");
}

TEST_F(JournalRunTest, AFailureInTheKnowledgeFilesUndoesTheClearedFlagsAndEverythingBefore) {
  Prepare(true);
  // The Ukrainian folder comes last; a knowledge file there that is no record file fails
  // after the adm flags were cleared and the Russian knowledge files refilled.
  WriteHost(Host("Ukr/LPD/sub/akb3.dat"), Bytes(64, 0x5A));
  const Tree before = Installed();
  const RunRecord run = RunClean();
  EXPECT_EQ(run.outcome, RunOutcome::kFailed);
  ASSERT_EQ(run.exceptions.size(), 1u);
  EXPECT_TRUE(run.exceptionFirst);
  EXPECT_EQ(run.messages, kRestoredOnly);
  EXPECT_EQ(TreeDiff(Installed(), before), "");
}

TEST_F(JournalRunTest, AnUndoingThatFailsKeepsTheJournalForTheNextStart) {
  Prepare(false);
  const Tree before = Installed();
  const std::vector<platform::Op> ops = CountUpdateCalls();
  const Tree updated = Installed();
  std::size_t lastCopy = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i] == platform::kOpCopy) lastCopy = i + 1;
  }
  Reset();
  // The update fails at its last copy, and the first change of the undoing fails too.
  const RunRecord run = RunArmed([&](platform::FaultEnv& fault) {
    fault.FailNth(platform::kChangingOps, lastCopy, platform::kErrorDiskFull);
    fault.SetHook(platform::kChangingOps, [&fault, lastCopy](platform::Op, std::uint64_t n) {
      if (n == lastCopy + 1) fault.FailNth(platform::kChangingOps, 1, platform::kErrorAccessDenied);
    });
  });
  EXPECT_EQ(run.outcome, RunOutcome::kFailed);
  ASSERT_EQ(run.messages.size(), 2u);
  EXPECT_EQ(run.messages.back(), kMsgRollbackPending);
  EXPECT_TRUE(HostExists(Host(std::string(kJournalName))));
  EXPECT_NE(TreeDiff(Installed(), before), "");

  const RunRecord next = RunClean();
  EXPECT_EQ(next.messages, kDoneOnly);
  EXPECT_EQ(TreeDiff(Installed(), updated), "");
}

TEST_F(JournalRunTest, StaleLeftoversWithoutAJournalAreRemovedAtStart) {
  Prepare(false);
  const Tree plain = PlainlyUpdated();
  WriteHost(Host(std::string(kBackupFolderName) + "/0"), Bytes(10, 1));
  WriteHost(Host(std::string(kBackupFolderName) + "/7.tmp"), Bytes(10, 2));
  WriteHost(Host(std::string(kJournalTempName)), Bytes(10, 3));
  const RunRecord run = RunClean();
  EXPECT_EQ(run.messages, kDoneOnly);
  EXPECT_EQ(TreeDiff(Installed(), plain), "");
}

// A journal this program did not write as it stands is not acted on: the run stops with
// the journal's error and leaves every file, inside the installation and out, as it was.
struct Damage {
  const char* name;
  std::function<void(JournalRunTest&, const std::string& outside)> plant;
};

class DamagedJournalTest : public JournalRunTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedJournalTest, StopsWithTheJournalsErrorAndTouchesNothing) {
  Prepare(true);
  const std::string outside = DriveHost('D', "outside");
  WriteHost(outside + "/victim.txt", Bytes(33, 0x44));
  GetParam().plant(*this, outside);
  const Tree before = Installed();
  const Tree outsideBefore = ReadTree(outside);

  const RunRecord run = RunClean();
  EXPECT_EQ(run.outcome, RunOutcome::kFailed);
  ASSERT_EQ(run.exceptions.size(), 1u);
  EXPECT_THAT(run.exceptions[0], StartsWith(std::string(kMsgJournalDamaged)));
  EXPECT_THAT(run.exceptions[0], HasSubstr(std::string(kJournalName)));
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(TreeDiff(Installed(), before), "");
  EXPECT_EQ(TreeDiff(ReadTree(outside), outsideBefore), "");
  EXPECT_TRUE(fs::is_symlink(Host("Lnk")) || !HostExists(Host("Lnk")));
}

const Damage kDamages[] = {
    {"FlippedByte",
     [](JournalRunTest& t, const std::string&) {
       Bytes journal = EncodeJournal({{ChangeKind::kReplace, "Exe\\qor.exe", true, 0}});
       journal[14] ^= 0x01;
       WriteHost(t.HostPath(std::string(kJournalName)), journal);
     }},
    {"CutShort",
     [](JournalRunTest& t, const std::string&) {
       Bytes journal = EncodeJournal({{ChangeKind::kReplace, "Exe\\qor.exe", true, 0}});
       journal.resize(journal.size() - 5);
       WriteHost(t.HostPath(std::string(kJournalName)), journal);
     }},
    {"PathUpOutOfTheInstallation",
     [](JournalRunTest& t, const std::string&) {
       // Encoded by hand: the encoder writes whatever it is given.
       t.PlantJournal({{ChangeKind::kReplace, "..\\..\\D\\outside\\victim.txt", false, 0}});
     }},
    {"PathThroughALink",
     [](JournalRunTest& t, const std::string& outside) {
       fs::create_directory_symlink(outside, t.HostPath("Lnk"));
       t.PlantJournal({{ChangeKind::kReplace, "Lnk\\victim.txt", false, 0}});
     }},
    {"BackupIsALink",
     [](JournalRunTest& t, const std::string& outside) {
       t.PlantJournal({{ChangeKind::kReplace, "Exe\\qor.exe", true, 0}});
       fs::create_symlink(outside + "/victim.txt",
                          t.HostPath(std::string(kBackupFolderName) + "/" + BackupName(0)));
     }},
    {"UndoLogReachesPastTheOriginalSize",
     [](JournalRunTest& t, const std::string&) {
       Bytes log(UndoLogMagic().begin(), UndoLogMagic().end());
       AppendUndoRecord(log, 90, Bytes(20, 0x11));
       t.PlantJournal({{ChangeKind::kWrites, "Base\\std1", true, 100}}, {{0, log}});
     }},
};

INSTANTIATE_TEST_SUITE_P(Journals, DamagedJournalTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

// The undo log directly: a record cut short at the end protects a write that never began;
// the writes before it are taken back last first and the file is cut to its old size.
TEST_F(JournalTest, TheUndoLogRestoresOverlappingRangesAndIgnoresARecordCutShort) {
  Bytes original(100);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i);
  WriteHost(DriveHost('C', "J/data"), original);
  {
    JournaledChanges journal("C:\\J\\");
    const WriteRange first[] = {{10, 20}, {90, 30}};
    journal.BeforeWrites("C:\\J\\data", first);
    Bytes changed = original;
    changed.resize(120, 0xEE);
    for (std::size_t i = 10; i < 30; ++i) changed[i] = 0xAA;
    WriteHost(DriveHost('C', "J/data"), changed);
    journal.BeforeWrite("C:\\J\\data", 20, 15);  // overlaps the first range, after its write
    for (std::size_t i = 20; i < 35; ++i) changed[i] = 0xBB;
    WriteHost(DriveHost('C', "J/data"), changed);
    // Destroyed without commit, as a crash would leave it.
  }
  const std::string log = DriveHost('C', "J/" + std::string(kBackupFolderName) + "/0");
  Bytes bytes = ReadHostBytes(log);
  Bytes torn;
  AppendUndoRecord(torn, 0, Bytes(40, 0x77));
  bytes.insert(bytes.end(), torn.begin(), torn.begin() + 30);
  WriteHost(log, bytes);

  EXPECT_TRUE(RecoverInterruptedUpdate("C:\\J\\"));
  EXPECT_EQ(ReadHostBytes(DriveHost('C', "J/data")), original);
  EXPECT_FALSE(HostExists(DriveHost('C', "J/" + std::string(kJournalName))));
  EXPECT_FALSE(HostExists(DriveHost('C', "J/" + std::string(kBackupFolderName))));
  EXPECT_FALSE(RecoverInterruptedUpdate("C:\\J\\"));
}

// Without the original size there is no undo: the write is refused, and undoing what was
// recorded leaves the file as it was instead of cutting it to nothing.
TEST_F(JournalTest, AnOriginalSizeThatCannotBeReadRefusesTheWrite) {
  const Bytes original(100, 0x11);
  WriteHost(DriveHost('C', "J/data"), original);
  JournaledChanges journal("C:\\J\\");
  {
    platform::FaultEnv faults(platform::CurrentEnv());
    platform::ScopedEnv scoped(faults);
    faults.FailNth(platform::kOpOpen, 1, platform::kErrorAccessDenied);
    EXPECT_THROW(journal.BeforeWrite("C:\\J\\data", 10, 20), messages::ZError);
  }
  journal.Rollback();
  EXPECT_EQ(ReadHostBytes(DriveHost('C', "J/data")), original);
  EXPECT_FALSE(HostExists(DriveHost('C', "J/" + std::string(kJournalName))));
}

}  // namespace
}  // namespace qor::patch::testing
