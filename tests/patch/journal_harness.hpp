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

/// Every file below a host folder by its path relative to it, with its bytes (read whole).
Tree FastTree(const std::string& host);

/// A frontend that passes everything on to a scripted one and calls `onUpdateStart` when
/// the progress bar is hidden: the last thing the run does before the update steps.
class UpdateStartFrontend final : public platform::ui::Frontend {
 public:
  explicit UpdateStartFrontend(platform::ui::ScriptedFrontend& inner) : inner_(inner) {}
  void ShowMessage(std::string_view text) override {
    inner_.ShowMessage(text);
    if (onMessage) onMessage();
  }
  void ShowException(std::string_view text) override { inner_.ShowException(text); }
  void SetProgressMax(std::uint64_t maximum) override { inner_.SetProgressMax(maximum); }
  void SetProgressPosition(std::uint64_t position) override {
    inner_.SetProgressPosition(position);
  }
  void SetProgressVisible(bool visible) override {
    inner_.SetProgressVisible(visible);
    if (!visible && onUpdateStart) onUpdateStart();
  }
  void ProcessMessages() override { inner_.ProcessMessages(); }
  platform::ui::WindowAnswer ShowWindow(const platform::ui::WindowView& view) override {
    return inner_.ShowWindow(view);
  }
  int ShowViewer(const platform::ui::ViewerView& view) override { return inner_.ShowViewer(view); }
  const platform::ui::TextMetrics& Metrics() const override { return inner_.Metrics(); }

  std::function<void()> onUpdateStart;
  std::function<void()> onMessage;

 private:
  platform::ui::ScriptedFrontend& inner_;
};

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
  Tree Installed() const { return FastTree(Host("")); }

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
