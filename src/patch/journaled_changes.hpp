// All-or-nothing update of the installation: every change is recorded in a journal in the
// installation root before it is made, and is undone on failure or after an interruption.
//
// Protocol. The journal (kJournalName) and the backup folder (kBackupFolderName) lie in the
// installation root, on the drive of the files they serve, so keeping an original is a
// rename, never a copy.
//  1. Begin, at the first change: any journal left by an earlier run is played back and a
//     stale backup folder removed; the backup folder is created and the root flushed.
//  2. Before each change an entry is added to the journal, which is rewritten whole:
//     written to kJournalTempName, flushed, renamed over the journal, root folder flushed.
//     Only then is the change made:
//       - a file replaced whole (kReplace): the original is renamed into the backup folder,
//         then the item is copied to the target (the copy can take the name only after the
//         rename freed it, and the file system keeps that order; the commit flushes both
//         folders). A read-only target or a folder is not moved (the copy fails on it as it
//         always did).
//       - byte ranges of a plain file (kWrites; Base\std1): the entry holds the file's
//         size before the first write; the original bytes of every range below that size
//         are appended to the entry's undo log (UndoRecord: offset, length, bytes, CRC) and
//         the log is flushed before any of those ranges is written.
//       - a record file changed in place (kEdit): copied to "<backup>.tmp", flushed,
//         renamed to the backup's name, folder flushed; only a whole copy bears the name.
//  3. Commit: every changed file and folder is flushed, then the journal is deleted. That
//     deletion is the commit point. The backups are removed after it; failures there are
//     ignored (a backup folder without a journal is stale and goes at the next start).
//  4. Rollback (a failure in the update) and recovery (a journal found at start): the
//     entries are undone last to first, the restored files and folders flushed, the
//     journal deleted, then the backups removed. Each undo step is idempotent, so a crash
//     during the playback is mended by playing back again:
//       - kReplace: a backup present is renamed over the target; with no backup the
//         target is the original (the rename never happened, or was already undone) and is
//         left alone, unless the target did not exist before: then it is deleted.
//       - kWrites: the valid records of the undo log are written back last to first (a
//         record cut short or failing its checksum, and all after it, protected writes
//         that never started), then the file is cut to its original size.
//       - kEdit: a backup present is renamed over the target; a partial "<backup>.tmp" is
//         deleted, and so is the record layer's work file "<target>$$" if it did not exist
//         before.
// The run plays a journal back before its installation checks, which an interrupted
// replacement of Exe\qor.exe would fail. The journal lies in the installation, so the run that
// finds one trusts only what this program wrote: magic and checksums must hold, every path must
// stay below the root with no symbolic link on the way, and the backups must be plain files.
// Otherwise nothing is touched and the run stops with kMsgJournalDamaged.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patch/install_changes.hpp"
#include "patch/update_journal.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"

namespace qor::patch {

using qor::operator""_cp;

/// Shown after the error of a failed update once every file has been restored.
inline constexpr std::string_view kMsgRolledBack =
    "Обновление не выполнено, исходные файлы восстановлены"_cp;
/// Shown after the error of a failed update when restoring failed too; the journal stays.
inline constexpr std::string_view kMsgRollbackPending =
    "Обновление не выполнено, исходные файлы будут восстановлены при следующем запуске"_cp;
/// Opens the error of a journal this program cannot trust; the journal's path follows.
inline constexpr std::string_view kMsgJournalDamaged =
    "Журнал прерванного обновления повреждён, файлы установки не изменены: "_cp;
/// Opens the error of a change outside the installation or through a link; the path follows.
inline constexpr std::string_view kMsgOutsideInstallation =
    "Файл вне папки установки или за ссылкой: "_cp;

/// The way of changing the installation that can be undone. Performs the changes itself
/// (replacements as the plain object does) and records each one first. Destroying it
/// without Commit or Rollback leaves the journal for the next start, as a crash would.
class JournaledChanges final : public InstallChanges {
 public:
  /// A journal for the installation under `root` (ending with a backslash). Nothing is
  /// written before the first change.
  explicit JournaledChanges(std::string root);
  ~JournaledChanges() override;
  JournaledChanges(const JournaledChanges&) = delete;
  JournaledChanges& operator=(const JournaledChanges&) = delete;

  /// Keeps the original of `target` (moved into the backup folder), then copies `source`
  /// over it. Raises the system error of the journal, the move or the copy.
  void ReplaceFile(std::string_view source, std::string_view target) override;
  /// Logs the original bytes of the range (the part below the file's size before the
  /// update) and flushes the log.
  void BeforeWrite(std::string_view target, std::uint64_t offset, std::uint64_t length) override;
  /// Logs the original bytes of every range with one flush.
  void BeforeWrites(std::string_view target, std::span<const WriteRange> ranges) override;
  /// Keeps a whole copy of record file `target` before its first change; later calls for
  /// the same file do nothing.
  void BeforeEdit(std::string_view target) override;

  /// Makes every change durable, then deletes the journal (the update is then complete)
  /// and removes the backups. Raises, with the journal still in place, when a flush or
  /// the deletion fails; nothing is raised after the journal is gone.
  void Commit();
  /// Undoes every change, last first, deletes the journal and removes the backups.
  /// Raises when a step fails; the journal then stays and the next start plays it back.
  void Rollback();

 private:
  struct UndoLog {
    std::size_t entry;
    std::unique_ptr<platform::File> file;
  };

  std::string Relative(std::string_view target) const;
  void Begin();
  std::size_t Record(JournalEntry entry);
  std::size_t FindEntry(ChangeKind kind, std::string_view relative) const;

  std::string root_;
  std::vector<JournalEntry> entries_;
  std::vector<UndoLog> logs_;
  bool begun_ = false;
};

/// Plays back a journal that an interrupted run left in the installation under `root`
/// (ending with a backslash): every file it names is restored, then the journal and the
/// backups are removed. Without a journal, a left-over journal temporary file and backup
/// folder are removed. Returns true when a journal was played back. Raises ZError with
/// kMsgJournalDamaged, touching nothing, when the journal or a backup is not as this
/// program writes it or names a path outside the installation or through a link; raises
/// the system error when a step of the playback fails (the journal then stays).
bool RecoverInterruptedUpdate(std::string_view root);

}  // namespace qor::patch
