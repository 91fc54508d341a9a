// The main form's life: construction, the run sequence of its show event, the clean-up of
// its destroy event, and its progress bar.
#include "patch/expatch210_1.hpp"

#include <exception>

#include "patch/journaled_changes.hpp"
#include "platform/ui/frontend.hpp"

namespace qor::patch {

Tfpatch210* fpatch210 = nullptr;

void TProgressBar::SetMax(std::uint64_t maximum) {
  platform::ui::CurrentFrontend().SetProgressMax(maximum);
}

void TProgressBar::SetPosition(std::uint64_t position) {
  platform::ui::CurrentFrontend().SetProgressPosition(position);
}

void TProgressBar::SetVisible(bool visible) {
  platform::ui::CurrentFrontend().SetProgressVisible(visible);
}

Tfpatch210::Tfpatch210(platform::ui::Application& app, std::string patchFile, RunOutcome* outcome)
    : app_(app),
      patchFile_(std::move(patchFile)),
      outcomeSink_(outcome),
      changes_(&PlainInstallChanges()) {
  if (outcomeSink_) *outcomeSink_ = RunOutcome::kNotRun;
}

Tfpatch210::~Tfpatch210() {
  try {
    if (DopFile) DopFile->Close();
  } catch (...) {
    // A destructor cannot report; FormDestroy is where this is raised.
  }
  if (fpatch210 == this) fpatch210 = nullptr;
}

void Tfpatch210::SetOutcome(RunOutcome outcome) {
  outcome_ = outcome;
  if (outcomeSink_) *outcomeSink_ = outcome;
}

void Tfpatch210::Say(std::string_view text) {
  platform::ui::CurrentFrontend().ShowMessage(text);
}

void Tfpatch210::FormShow() {
  // The window appears with its bar at 0 of 0..100.
  Progress.SetMax(100);
  Progress.SetPosition(0);
  Progress.SetVisible(true);
  try {
    RunSteps();
  } catch (...) {
    SetOutcome(RunOutcome::kFailed);
    throw;
  }
  app_.Terminate();
}

void Tfpatch210::RunSteps() {
  CfgDir = FindCfgFolder();
  if (CfgDir.empty()) {
    SetOutcome(RunOutcome::kStopped);
    return;
  }
  // The folder that holds CFG: drop "CFG\".
  RootDir = CfgDir.substr(0, CfgDir.size() >= 4 ? CfgDir.size() - 4 : 0);
  // An update that an earlier run left unfinished is undone first, so that the checks see
  // the installation as it was before it (an interrupted run may have moved Exe\qor.exe).
  RecoverInterruptedUpdate(RootDir);
  if (CheckInstallation() || CheckPayload()) {
    SetOutcome(RunOutcome::kStopped);
    return;
  }
  DopFile = std::make_unique<recfile::WFile>(TempDir + "\\dop.qor");
  ApplyUpdate();
  DopFile->Close();
  DopFile.reset();
  Say(kMsgDone);
  SetOutcome(RunOutcome::kUpdated);
}

void Tfpatch210::FormDestroy() {
  // Shown after the error of the failed update, which the entry point has displayed.
  if (undone_ == Undone::kRestored) Say(kMsgRolledBack);
  if (undone_ == Undone::kPending) {
    if (!undoError_.empty()) Say(undoError_);
    Say(kMsgRollbackPending);
  }
  undone_ = Undone::kNotNeeded;
  // The record file on "dop.qor" is closed before its folder is removed.
  std::exception_ptr pending;
  try {
    if (DopFile) DopFile->Close();
  } catch (...) {
    pending = std::current_exception();
  }
  DopFile.reset();
  if (TempCreated && !TempDir.empty()) RemoveTempFolder(TempDir[0]);
  if (pending) {
    SetOutcome(RunOutcome::kFailed);
    std::rethrow_exception(pending);
  }
}

}  // namespace qor::patch
