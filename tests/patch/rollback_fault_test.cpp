// A failure at every changing call of the update, refused or disk full, in both variants:
// the installation is left byte for byte as it was, the run shows the error and then that
// the files were restored, and a later run gives what a run that never failed gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "journal_harness.hpp"
#include "patch/journaled_changes.hpp"
#include "patch/patch_texts.hpp"
#include "platform/errors.hpp"

namespace qor::patch::testing {
namespace {

struct FaultCase {
  const char* name;
  bool lpd;
  std::uint32_t error;
};

class RollbackFaultTest : public JournalTest, public ::testing::WithParamInterface<FaultCase> {};

// The changing calls are counted from where the update steps begin (the progress bar is
// hidden after the last item is unpacked) to the final message.
TEST_P(RollbackFaultTest, AFailureAtAnyChangingCallLeavesTheInstallationAsItWas) {
  Prepare(GetParam().lpd);
  const Tree before = Installed();
  const std::vector<platform::Op> ops = CountUpdateCalls();
  const Tree updated = Installed();
  ASSERT_NE(updated, before);
  ASSERT_GT(ops.size(), 50u);
  const std::vector<std::string> done = {std::string(kMsgDone)};
  const std::vector<std::string> restored = {std::string(kMsgRolledBack)};

  std::size_t rolledBack = 0, afterCommit = 0;
  for (std::size_t n = 1; n <= ops.size(); ++n) {
    SCOPED_TRACE("changing call " + std::to_string(n) + " of " + std::to_string(ops.size()) + " (" +
                 OpName(ops[n - 1]) + ")");
    Reset();
    const RunRecord failed = RunArmed([&](platform::FaultEnv& fault) {
      fault.FailNth(platform::kChangingOps, n, GetParam().error);
    });
    if (failed.outcome == RunOutcome::kFailed) {
      ++rolledBack;
      EXPECT_EQ(failed.exceptions.size(), 1u);
      EXPECT_TRUE(failed.exceptionFirst);
      EXPECT_EQ(failed.messages, restored);
      const std::string diff = TreeDiff(Installed(), before);
      EXPECT_EQ(diff, "");
      if (!diff.empty()) break;  // one clear report rather than hundreds
    } else {
      // Only the removal of the backups after the commit point may fail without failing
      // the update: the update is complete then, and the next start finishes the removal.
      EXPECT_EQ(failed.outcome, RunOutcome::kUpdated);
      EXPECT_EQ(failed.messages, done);
      EXPECT_TRUE(failed.exceptions.empty());
      ++afterCommit;
      EXPECT_TRUE(ops[n - 1] == platform::kOpDelete || ops[n - 1] == platform::kOpRemoveDir);
    }
    const RunRecord clean = RunClean();
    EXPECT_EQ(clean.outcome, RunOutcome::kUpdated);
    EXPECT_EQ(clean.messages, done);
    const std::string diff = TreeDiff(Installed(), updated);
    EXPECT_EQ(diff, "");
    if (!diff.empty()) break;
  }
  // Every call before the commit point rolls back.
  EXPECT_EQ(rolledBack + afterCommit, ops.size());
  EXPECT_GT(rolledBack, ops.size() / 2);
  EXPECT_GT(afterCommit, 0u);
  RecordProperty("changing_calls", static_cast<int>(ops.size()));
  RecordProperty("rolled_back", static_cast<int>(rolledBack));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RollbackFaultTest,
    ::testing::Values(FaultCase{"LpdRefused", true, platform::kErrorAccessDenied},
                      FaultCase{"LpdDiskFull", true, platform::kErrorDiskFull},
                      FaultCase{"BasicRefused", false, platform::kErrorAccessDenied},
                      FaultCase{"BasicDiskFull", false, platform::kErrorDiskFull}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::patch::testing
