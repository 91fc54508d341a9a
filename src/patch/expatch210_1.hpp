// The patch's main form `Tfpatch210`: its state, the run sequence and the operations the run
// calls (installation checks, payload check and unpacking, update steps).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/payload.hpp"
#include "patch/install_changes.hpp"
#include "patch/patch_texts.hpp"
#include "platform/ui/application.hpp"
#include "recfile/drec.hpp"
#include "recfile/dsfile.hpp"
#include "recfile/dwfile.hpp"

namespace qor::patch {

class JournaledChanges;

/// Number of payload items.
inline constexpr std::size_t kItems = archive::kItemCount;

/// How a run of the patch ended.
enum class RunOutcome {
  kNotRun,   ///< the run has not ended yet
  kUpdated,  ///< the final message was shown (also when nothing needed changing)
  kStopped,  ///< a check showed its message and the run stopped
  kFailed,   ///< an error ended the run (shown by the entry point's exception display)
};

/// The main form's progress bar: minimum 0, a maximum and a position, visible or hidden.
/// Every change is passed on to the frontend in use.
class TProgressBar {
 public:
  /// Sets the range's maximum.
  void SetMax(std::uint64_t maximum);
  /// Sets the position.
  void SetPosition(std::uint64_t position);
  /// Shows or hides the bar.
  void SetVisible(bool visible);
};

/// The main form. Showing it runs the whole patch (FormShow); destroying it removes the
/// temporary folder (FormDestroy). The operations are public so that the run's steps can
/// be exercised one by one; the run itself calls them in the order of FormShow.
class Tfpatch210 : public platform::ui::Form {
 public:
  /// A form of application `app` that reads the patch file `patchFile` (the program passes
  /// "patch2100_1.exe", resolved against the current directory). When `outcome` is given,
  /// the form keeps it up to date as the run proceeds. Texts empty, TempCreated false,
  /// DopFile null.
  explicit Tfpatch210(platform::ui::Application& app,
                      std::string patchFile = std::string(kPatchFileName),
                      RunOutcome* outcome = nullptr);
  /// Releases DopFile if it is still held (errors of that release are dropped).
  ~Tfpatch210() override;

  /// Show event: runs the patch (find and check the installation, check and unpack the
  /// payload, apply the update, final message) and asks the application to terminate. An
  /// error of the file layers leaves this call as an exception, without the terminate
  /// request.
  void FormShow() override;
  /// Destroy event: after an update that failed, tells whether its changes were undone;
  /// releases DopFile and, when TempCreated is set, removes the temporary folder. An error
  /// while releasing DopFile is raised after the folder is removed.
  void FormDestroy() override;

  // --- installation ---
  /// The CFG folder found from the current directory upwards, with a trailing backslash;
  /// empty after showing "Отсутствует папка CFG".
  std::string FindCfgFolder();
  /// Reads "cfg.qor" of CfgDir into Cfg and checks the edition and the files and folders
  /// the update needs under RootDir. True ("stop") after showing exactly one message; a
  /// missing or unreadable "cfg.qor" raises the file layer's error.
  bool CheckInstallation();

  // --- payload ---
  /// Verifies the patch file's checksum, chooses the temporary drive, unpacks the 17 items
  /// into TempDir and checks that each has its recorded size. True ("stop") after showing
  /// one message; nothing in the installation has changed then.
  bool CheckPayload();
  /// Sums `file` (open at its start) as its trailer prescribes and loads the trailer into
  /// PayloadOffset, Std1Size, PackedSize and UnpackedSize (also when the sums differ).
  /// True ("bad") when the sums differ from the trailer's or the file is too short to hold
  /// a trailer.
  bool VerifyPatchFile(recfile::SFile& file);
  /// Copies the next `packedSize` bytes of `file` into TempDir + "\" + name + "tmp",
  /// unpacks that into TempDir + "\" + name, deletes the packed copy and returns the
  /// unpacked item's path. Never writes through a symbolic link: a link standing for
  /// TempDir or at either path is removed first.
  std::string ExtractItem(recfile::SFile& file, std::string_view name, std::uint32_t packedSize);
  /// UnPackFile(dst, src) with ProgressCallback; returns its result (0 on failure).
  int UnpackItem(std::string_view dst, std::string_view src);
  /// Progress of the unpacker: a null `progress` sets the bar's maximum to `first` and
  /// its position to 0; otherwise the position becomes `first` and pending window
  /// messages are processed. Returns 0.
  int ProgressCallback(void* progress, std::uint64_t first, std::uint64_t second);

  // --- update ---
  /// Applies the update to the installation under RootDir from the items in ItemPath,
  /// unless Base\std1 already has Std1Size bytes. All or nothing: each change is recorded
  /// in the installation's journal first, and a failure undoes the changes made (the
  /// destroy event then says so) before it propagates as an exception.
  void ApplyUpdate();
  /// ClearRecordFlags on the adm files of the LSS and LDC folders and, `withLpd`, of the
  /// LPD folders, Russian before Ukrainian.
  void ClearAdmFlags(bool withLpd);
  /// Clears bit 0 of the 32-bit word at data bytes 5..8 of every record of logical file 1
  /// of record file `path`, rewriting each record in place. A file that cannot be opened
  /// is skipped; a damaged record that cannot be rewritten is left, one that cannot be
  /// read ends the step for this file. A failure of the system while reading or rewriting
  /// (an error number 99: refused, disk full) is raised, so the update is undone.
  void ClearRecordFlags(std::string_view path);
  /// For every file below `folder` (ending with a backslash) whose name contains "kb3":
  /// when the first record of its logical file 3 has data bytes 1 and 2 both zero, that
  /// logical file is replaced by logical file 40 (`russian`) or 41 of DopFile. A file whose
  /// logical file 3 is empty is left alone. Errors are raised.
  void CopyKbFiles(std::string_view folder, bool russian);

  // --- our additions ---
  /// How the run ended so far.
  RunOutcome Outcome() const { return outcome_; }
  /// Routes every change of the installation through `changes` (which must outlive the
  /// run) instead of the journal; the changes are then not undone on failure.
  void SetInstallChanges(InstallChanges& changes) {
    changes_ = &changes;
    journaled_ = false;
  }

  // --- state ---
  TProgressBar Progress;       ///< the only control
  recfile::WRec Rec;           ///< record buffer of the update steps; copy buffer of extraction
  std::uint32_t Std1Size = 0;  ///< size of Base\std1 once updated
  std::array<std::uint32_t, kItems> PackedSize{};    ///< stored size of each item
  std::array<std::uint32_t, kItems> UnpackedSize{};  ///< unpacked size of each item
  std::uint32_t PayloadOffset = 0;                   ///< file offset of item 0
  std::string TempDir;                               ///< drive letter + ":\~qorpack.tmp"
  std::array<std::string, kItems> ItemPath;          ///< path of each unpacked item
  std::string CfgDir;                                ///< the CFG folder, trailing backslash
  std::string RootDir;                               ///< the installation root, trailing backslash
  bool TempCreated = false;                          ///< TempDir chosen; removed at destruction
  std::unique_ptr<recfile::WFile> DopFile;           ///< "dop.qor" during the update steps

 private:
  void RunSteps();
  void ApplySteps(const std::string& std1);
  void RollBack(JournaledChanges& journal);
  void SetOutcome(RunOutcome outcome);
  void Say(std::string_view text);
  bool ItemUnpacked(std::size_t item) const;

  platform::ui::Application& app_;
  std::string patchFile_;
  RunOutcome outcome_ = RunOutcome::kNotRun;
  RunOutcome* outcomeSink_;
  InstallChanges* changes_;
  bool journaled_ = true;
  // After a failed update: whether its changes were undone, and the error that stopped
  // the undoing.
  enum class Undone { kNotNeeded, kRestored, kPending };
  Undone undone_ = Undone::kNotNeeded;
  std::string undoError_;
};

/// The main form of the running program, null when there is none.
extern Tfpatch210* fpatch210;

/// Writes every correction record of `corrections` (a 32-bit target offset and the bytes
/// to write there) into plain file `target`, possibly past its end, then appends the whole
/// of `appendix`. The corrections are announced to `changes` together before the first is
/// written, the appendix before it is appended. Errors of the files are reported by their
/// layers and end the run.
void MergeStd1(std::string_view target, std::string_view corrections, std::string_view appendix,
               InstallChanges& changes = PlainInstallChanges());

/// Replaces the product's executable `target` by `source`.
void ReplaceExecutable(std::string_view source, std::string_view target,
                       InstallChanges& changes = PlainInstallChanges());

/// Scans the drives A to Z: for every fixed drive measures the free bytes available to the
/// caller, then removes its left-over temporary folder. Returns the largest free space
/// found and puts its drive letter into `letter` (the earlier letter on a tie; 0 when
/// there is no fixed drive).
std::uint64_t FindTempDrive(char& letter);

/// Removes the temporary folder of drive `letter` with everything in it (links are removed
/// as links). Failures are ignored.
void RemoveTempFolder(char letter);

}  // namespace qor::patch
