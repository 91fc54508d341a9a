// Test harness of the update journal: a pristine installation restored between runs, runs
// with the fault-injecting wrapper armed where the update steps begin, and tree diffs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patch_fixture.hpp"
#include "platform/fault_env.hpp"

namespace qor::patch::testing {

/// The smallest installation that still takes every update step: the shared sample with
/// three records in logical file 1 of each adm file and four corrections of Base\std1
/// (one past its end), and a patch file built for it. Made once, on a drive of its own.
const SampleFiles& CompactSample();

/// What one run showed and how it ended.
struct RunRecord {
  RunOutcome outcome = RunOutcome::kNotRun;
  std::vector<std::string> messages;    ///< plain message boxes, in order (1251)
  std::vector<std::string> exceptions;  ///< exception displays, in order (1251)
  bool exceptionFirst = false;          ///< an exception display came before every message
};

/// The patch fixture with a pristine installation kept on the host, restored on demand.
class JournalTest : public PatchTest {
 protected:
  /// Installs the compact sample (`lpd` variant) at C:\QOR with the patch file in its Exe
  /// folder, and keeps a pristine copy of it.
  void Prepare(bool lpd);
  /// Puts the pristine installation back in place of C:\QOR.
  void Reset();
  /// The installation's files now.
  Tree Installed() const { return ReadTree(Host("")); }

  /// Runs the patch through a FaultEnv over the fake drives; `arm` is called with it where
  /// the update steps begin (after unpacking), and `onMessage` after every plain message.
  /// Shown texts are collected afresh.
  RunRecord RunArmed(const std::function<void(platform::FaultEnv&)>& arm,
                     const std::function<void()>& onMessage = {});
  /// Runs the patch plainly; shown texts are collected afresh.
  RunRecord RunClean();

  /// The changing calls that a successful update makes, from the start of the update steps
  /// to the final message, by kind. Leaves an updated installation.
  std::vector<platform::Op> CountUpdateCalls();

  std::string pristine_;  ///< host folder of the pristine installation
};

/// Names of the files that differ between two trees (missing, extra or other bytes), with
/// their sizes; empty when the trees are equal.
std::string TreeDiff(const Tree& actual, const Tree& expected);

/// Readable name of a changing call kind.
const char* OpName(platform::Op op);

}  // namespace qor::patch::testing
