// A process that dies at every changing call of the update, and during the undoing of a
// failed update: the next start plays the journal back to the original installation, and
// its run gives what a run that never failed gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "journal_harness.hpp"
#include "patch/journaled_changes.hpp"
#include "patch/patch_texts.hpp"
#include "platform/errors.hpp"

namespace qor::patch::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCrashed = 77;

class RollbackCrashTest : public JournalTest, public ::testing::WithParamInterface<bool> {
 protected:
  /// Runs the patch in a child process whose `arm` is applied where the update begins; the
  /// child leaves with _exit, so nothing of its own is tidied up. Returns its exit code.
  int RunInChild(const std::function<void(platform::FaultEnv&)>& arm) {
    return qor::testing::RunInChild([&] {
      RunArmed(arm);
      return 0;
    });
  }

  /// Dies at the `n`-th changing call counted from where the hook is armed.
  static std::function<void(platform::FaultEnv&)> DieAt(std::uint64_t n) {
    return [n](platform::FaultEnv& fault) {
      fault.SetHook(platform::kChangingOps, [n](platform::Op, std::uint64_t count) {
        if (count == n) ::_exit(kCrashed);
      });
    };
  }
};

TEST_P(RollbackCrashTest, ACrashAtAnyChangingCallIsUndoneAtTheNextStart) {
  Prepare(GetParam());
  const Tree before = Installed();
  const std::vector<platform::Op> ops = CountUpdateCalls();
  const Tree updated = Installed();
  const std::vector<std::string> done = {std::string(kMsgDone)};

  // Played back, the installation is the original up to the commit point and the updated
  // one after it; the run that follows always ends with the updated one.
  std::size_t firstCommitted = 0;
  for (std::size_t n = 1; n <= ops.size(); ++n) {
    SCOPED_TRACE("crash at changing call " + std::to_string(n) + " of " +
                 std::to_string(ops.size()) + " (" + OpName(ops[n - 1]) + ")");
    Reset();
    ASSERT_EQ(RunInChild(DieAt(n)), kCrashed);
    // The playback alone, on a copy of what the crash left.
    const std::string crashed = DriveHost('D', "crashed");
    fs::remove_all(crashed);
    fs::copy(Host(""), crashed, fs::copy_options::recursive);
    RecoverInterruptedUpdate("C:\\QOR\\");
    const Tree recovered = Installed();
    if (firstCommitted == 0 && recovered != before) firstCommitted = n;
    const std::string diff = TreeDiff(recovered, firstCommitted == 0 ? before : updated);
    EXPECT_EQ(diff, "");
    // Played back twice (a crash during the playback) changes nothing more.
    EXPECT_FALSE(RecoverInterruptedUpdate("C:\\QOR\\"));
    // The next run on what the crash left, which plays the journal back itself.
    fs::remove_all(Host(""));
    fs::copy(crashed, Host(""), fs::copy_options::recursive);
    const RunRecord next = RunClean();
    EXPECT_EQ(next.outcome, RunOutcome::kUpdated);
    EXPECT_EQ(next.messages, done);
    const std::string after = TreeDiff(Installed(), updated);
    EXPECT_EQ(after, "");
    if (!diff.empty() || !after.empty()) break;
  }
  // The commit point lies among the last calls: the backups' removal follows it.
  ASSERT_GT(firstCommitted, 0u);
  EXPECT_EQ(ops[firstCommitted - 2], platform::kOpDelete);  // the journal's deletion
  EXPECT_GT(firstCommitted, ops.size() * 3 / 4);
}

TEST_P(RollbackCrashTest, ACrashWhileAFailedUpdateIsUndoneIsUndoneAtTheNextStart) {
  Prepare(GetParam());
  const Tree before = Installed();
  const std::vector<platform::Op> ops = CountUpdateCalls();
  const Tree updated = Installed();

  // Failures at copies (never skipped by a step): one a third of the way in, and the last
  // one, when nearly everything is to be undone.
  std::vector<std::size_t> failures;
  for (std::size_t i = ops.size() / 3; i < ops.size(); ++i) {
    if (ops[i] == platform::kOpCopy) {
      failures.push_back(i + 1);
      break;
    }
  }
  for (std::size_t i = ops.size(); i-- > 0;) {
    if (ops[i] == platform::kOpCopy) {
      failures.push_back(i + 1);
      break;
    }
  }
  ASSERT_EQ(failures.size(), 2u);
  for (const std::size_t failAt : failures) {
    // How many changing calls the failed run makes after the failure: the undoing, then
    // the removal of the temporary folder.
    Reset();
    std::uint64_t total = 0;
    RunArmed([&](platform::FaultEnv& fault) {
      fault.FailNth(platform::kChangingOps, failAt, platform::kErrorDiskFull);
      fault.SetHook(platform::kChangingOps,
                    [&](platform::Op, std::uint64_t count) { total = count; });
    });
    ASSERT_EQ(TreeDiff(Installed(), before), "");
    ASSERT_GT(total, failAt + 5);
    for (std::uint64_t m = failAt + 1; m <= total; ++m) {
      SCOPED_TRACE("failure at " + std::to_string(failAt) + ", crash at " + std::to_string(m));
      Reset();
      ASSERT_EQ(RunInChild([&](platform::FaultEnv& fault) {
                  fault.FailNth(platform::kChangingOps, failAt, platform::kErrorDiskFull);
                  DieAt(m)(fault);
                }),
                kCrashed);
      const std::string crashed = DriveHost('D', "crashed");
      fs::remove_all(crashed);
      fs::copy(Host(""), crashed, fs::copy_options::recursive);
      RecoverInterruptedUpdate("C:\\QOR\\");
      const std::string diff = TreeDiff(Installed(), before);
      EXPECT_EQ(diff, "");
      fs::remove_all(Host(""));
      fs::copy(crashed, Host(""), fs::copy_options::recursive);
      const RunRecord next = RunClean();
      EXPECT_EQ(next.outcome, RunOutcome::kUpdated);
      const std::string after = TreeDiff(Installed(), updated);
      EXPECT_EQ(after, "");
      if (!diff.empty() || !after.empty()) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RollbackCrashTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Lpd" : "Basic");
                         });

}  // namespace
}  // namespace qor::patch::testing
