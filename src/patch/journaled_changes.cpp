// The journal's forward path (record, then change), its commit, and the playback that
// undoes the changes after a failure or an interruption.
#include "patch/journaled_changes.hpp"

#include <algorithm>
#include <stdexcept>

#include "baselib/ourio.hpp"
#include "messages/exept.hpp"
#include "messages/zmsg.hpp"
#include "patch/undo_log.hpp"
#include "platform/errors.hpp"
#include "platform/file_reading.hpp"

namespace qor::patch {
namespace {

using platform::Access;
using platform::Disposition;
using platform::Share;

platform::Env& Env() {
  return platform::CurrentEnv();
}

[[noreturn]] void SystemFail(std::string_view text) {
  messages::OutSystemError(text);
}

[[noreturn]] void Damaged(std::string_view root, std::string_view why) {
  throw messages::ZError(std::string(kMsgJournalDamaged) + std::string(root) +
                             std::string(kJournalName) + " (" + std::string(why) + ")",
                         0);
}

std::string JournalPath(std::string_view root) {
  return std::string(root) + std::string(kJournalName);
}
/// The root as a folder path: without its trailing backslash unless it is a drive's root.
std::string RootFolder(std::string_view root) {
  if (root.size() > 3 && root.back() == '\\') root.remove_suffix(1);
  return std::string(root);
}
std::string JournalTempPath(std::string_view root) {
  return std::string(root) + std::string(kJournalTempName);
}
std::string BackupFolder(std::string_view root) {
  return std::string(root) + std::string(kBackupFolderName);
}
std::string BackupPath(std::string_view root, std::size_t index) {
  return BackupFolder(root) + "\\" + BackupName(index);
}

std::string ParentOf(std::string_view path) {
  const std::size_t cut = path.find_last_of('\\');
  return std::string(path.substr(0, cut == std::string_view::npos ? 0 : cut));
}

std::uint32_t Attributes(std::string_view path) {
  return Env().GetAttributes(path);
}
bool Exists(std::string_view path) {
  return Attributes(path) != platform::kInvalidAttributes;
}

/// True when `path` exists as a plain file (no folder, no link).
bool IsPlainFile(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes &&
         (attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint)) == 0;
}

/// True when no existing component of root + `relative` is a symbolic link.
bool FreeOfLinks(std::string_view root, std::string_view relative) {
  std::string path(root);
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string_view::npos) end = relative.size();
    path.append(relative.substr(start, end - start));
    const std::uint32_t attributes = Attributes(path);
    if (attributes == platform::kInvalidAttributes) return true;  // the rest does not exist
    if (attributes & platform::kAttrReparsePoint) return false;
    path.push_back('\\');
    start = end + 1;
  }
  return true;
}

void FlushFolder(std::string_view folder) {
  if (!Env().FlushFolder(folder)) SystemFail(folder);
}

/// Opens an existing file for writing, flushes it to the device and closes it.
void FlushFile(std::string_view path) {
  auto file = Env().Open(path, Access::kReadWrite, Share::kReadWrite, Disposition::kOpenExisting);
  if (!file || !file->Flush()) SystemFail(path);
}

/// Reads the whole file `path` when it holds at most `limit` bytes (false when larger); a
/// failure of the system raises.
bool ReadWhole(std::string_view path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
  const platform::WholeRead read = platform::ReadWholeFile(path, bytes, limit);
  if (read == platform::WholeRead::kFailed) SystemFail(path);
  return read == platform::WholeRead::kRead;
}

void WriteAll(platform::File& file, std::string_view path, std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t done = 0;
    const auto want =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    if (!file.Write(bytes.data() + at, want, &done) || done == 0) SystemFail(path);
    at += done;
  }
}

/// The undo log of entry `index` read back, or empty when it does not exist.
std::vector<UndoRecord> ReadUndoLog(std::string_view root, std::size_t index,
                                    const JournalEntry& entry) {
  const std::string log = BackupPath(root, index);
  const std::uint32_t attributes = Attributes(log);
  if (attributes == platform::kInvalidAttributes) return {};
  if (!IsPlainFile(attributes)) Damaged(root, "журнал отмены записей не является файлом"_cp);
  std::vector<std::uint8_t> bytes;
  // A bound on what is read into memory: the original bytes of the ranges written (ranges
  // written more than once are logged each time) and the record headers stay far below it.
  if (!ReadWhole(log, entry.size * 2 + (64u << 20), bytes)) {
    Damaged(root, "журнал отмены записей слишком велик"_cp);
  }
  std::vector<UndoRecord> records;
  std::string why;
  if (!DecodeUndoLog(bytes, entry.size, records, why)) Damaged(root, why);
  return records;
}

/// The undo logs of a journal's entries, by entry (empty for entries without one).
using UndoLogs = std::vector<std::vector<UndoRecord>>;

/// Everything a playback acts on, checked before anything is touched; returns the undo
/// logs read on the way. (DecodeJournal has kept every path inside the installation.)
UndoLogs Validate(std::string_view root, const std::vector<JournalEntry>& entries) {
  const std::uint32_t folder = Attributes(BackupFolder(root));
  if (folder != platform::kInvalidAttributes &&
      ((folder & platform::kAttrReparsePoint) || !(folder & platform::kAttrDirectory))) {
    Damaged(root, "папка резервных копий не является папкой"_cp);
  }
  UndoLogs logs(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    if (!FreeOfLinks(root, entry.path)) {
      Damaged(root, std::string("путь вне папки установки или за ссылкой: "_cp) + entry.path);
    }
    const std::string backup = BackupPath(root, i);
    const std::uint32_t attributes = Attributes(backup);
    if (attributes != platform::kInvalidAttributes && !IsPlainFile(attributes)) {
      Damaged(root, std::string("резервная копия не является файлом: "_cp) + backup);
    }
    if (entry.kind == ChangeKind::kWrites) {
      // The sizes of the files written in place are 32-bit (a patch records no larger).
      if (entry.size > 0xFFFFFFFFu) Damaged(root, "размер файла в журнале слишком велик"_cp);
      logs[i] = ReadUndoLog(root, i, entry);
    }
  }
  return logs;
}

/// Undoes entry `index`; `logs`, when given, holds the undo logs already read.
void UndoEntry(std::string_view root, std::size_t index, const JournalEntry& entry,
               const UndoLogs* logs) {
  auto& env = Env();
  const std::string target = std::string(root) + entry.path;
  const std::string backup = BackupPath(root, index);
  switch (entry.kind) {
    case ChangeKind::kReplace:
    case ChangeKind::kEdit: {
      const std::uint32_t attributes = Attributes(backup);
      if (attributes != platform::kInvalidAttributes) {
        if (!IsPlainFile(attributes))
          Damaged(root, std::string("резервная копия не является файлом: "_cp) + backup);
        if (!env.MoveFile(backup, target, true)) SystemFail(backup + "=>" + target);
      } else if (entry.kind == ChangeKind::kReplace && !entry.existed && Exists(target)) {
        if (!env.DeleteFile(target)) SystemFail(target);
      }
      if (entry.kind == ChangeKind::kEdit) {
        const std::string partial = backup + std::string(kBackupTempSuffix);
        if (Exists(partial) && !env.DeleteFile(partial)) SystemFail(partial);
        const std::string work = target + std::string(kWorkFileSuffix);
        if (!entry.existed && Exists(work) && !env.DeleteFile(work)) SystemFail(work);
      }
      break;
    }
    case ChangeKind::kWrites: {
      std::vector<UndoRecord> read;
      const std::vector<UndoRecord>& records =
          logs ? (*logs)[index] : (read = ReadUndoLog(root, index, entry));
      if (!Exists(target)) break;
      auto file =
          env.Open(target, Access::kReadWrite, Share::kReadWrite, Disposition::kOpenExisting);
      if (!file) SystemFail(target);
      for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!file->Seek(static_cast<std::int64_t>(it->offset), platform::SeekFrom::kBegin,
                        nullptr)) {
          SystemFail(target);
        }
        WriteAll(*file, target, it->original);
      }
      std::uint64_t size = 0;
      if (!file->GetSize(&size)) SystemFail(target);
      if (size > entry.size) {
        if (!file->Seek(static_cast<std::int64_t>(entry.size), platform::SeekFrom::kBegin,
                        nullptr) ||
            !file->SetEnd()) {
          SystemFail(target);
        }
      }
      if (!file->Flush()) SystemFail(target);
      break;
    }
  }
}

/// Removes the backups and their folder; failures leave a stale folder for the next start.
void RemoveBackups(std::string_view root) {
  const std::string folder = BackupFolder(root);
  if (Exists(folder)) baselib::DeleteFolder(folder);
}

/// Undoes `entries` last to first (with the undo logs in `logs` when they were read
/// already), makes that durable, deletes the journal and removes the backups.
void PlayBack(std::string_view root, const std::vector<JournalEntry>& entries,
              const UndoLogs* logs = nullptr) {
  auto& env = Env();
  for (std::size_t i = entries.size(); i-- > 0;) UndoEntry(root, i, entries[i], logs);
  std::vector<std::string> folders;
  for (const JournalEntry& entry : entries) {
    std::string folder = ParentOf(std::string(root) + entry.path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  for (const std::string& folder : folders) {
    if (Exists(folder)) FlushFolder(folder);  // a missing folder holds nothing to flush
  }
  const std::string temp = JournalTempPath(root);
  if (Exists(temp) && !env.DeleteFile(temp)) SystemFail(temp);
  const std::string journal = JournalPath(root);
  if (Exists(journal) && !env.DeleteFile(journal)) SystemFail(journal);
  FlushFolder(RootFolder(root));
  RemoveBackups(root);
}

}  // namespace

JournaledChanges::JournaledChanges(std::string root) : root_(std::move(root)) {
  if (root_.empty() || root_.back() != '\\') root_.push_back('\\');
}

JournaledChanges::~JournaledChanges() = default;

std::string JournaledChanges::Relative(std::string_view target) const {
  const bool inside = target.size() > root_.size() &&
                      platform::Cp1251EqualNoCase(target.substr(0, root_.size()), root_);
  std::string relative = inside ? std::string(target.substr(root_.size())) : std::string();
  if (!inside || !IsConfinedPath(relative) || !FreeOfLinks(root_, relative)) {
    throw messages::ZError(std::string(kMsgOutsideInstallation) + std::string(target), 0);
  }
  return relative;
}

void JournaledChanges::Begin() {
  if (begun_) return;
  // A journal of an earlier run is played back first; stale leftovers go. Until that is
  // done nothing here is this journal's, so a failure leaves it all to the next start.
  RecoverInterruptedUpdate(root_);
  begun_ = true;
  const std::string folder = BackupFolder(root_);
  if (!Env().CreateDirectory(folder)) SystemFail(folder);
  FlushFolder(RootFolder(root_));
}

std::size_t JournaledChanges::Record(JournalEntry entry) {
  auto& env = Env();
  entries_.push_back(std::move(entry));
  try {
    const std::vector<std::uint8_t> bytes = EncodeJournal(entries_);
    const std::string temp = JournalTempPath(root_);
    {
      auto file = env.Open(temp, Access::kReadWrite, Share::kNone, Disposition::kCreateAlways);
      if (!file) SystemFail(temp);
      WriteAll(*file, temp, bytes);
      if (!file->Flush()) SystemFail(temp);
    }
    const std::string journal = JournalPath(root_);
    if (!env.MoveFile(temp, journal, true)) SystemFail(temp + "=>" + journal);
    FlushFolder(RootFolder(root_));
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  return entries_.size() - 1;
}

std::size_t JournaledChanges::FindEntry(ChangeKind kind, std::string_view relative) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].kind == kind && entries_[i].path == relative) return i;
  }
  return entries_.size();
}

void JournaledChanges::ReplaceFile(std::string_view source, std::string_view target) {
  const std::string relative = Relative(target);
  Begin();
  const std::uint32_t attributes = Attributes(target);
  const bool existed = attributes != platform::kInvalidAttributes;
  // A read-only file or a folder stays where it is: the copy refuses it as it always did.
  const bool keep = existed && IsPlainFile(attributes) && !(attributes & platform::kAttrReadOnly);
  const std::size_t index = Record({ChangeKind::kReplace, relative, existed, 0});
  if (keep) {
    const std::string backup = BackupPath(root_, index);
    // No flush here: the copy below can only take the target's name once this rename has
    // freed it, and the file system records the two in that order; the commit flushes both
    // folders.
    if (!Env().MoveFile(target, backup, false)) SystemFail(std::string(target) + "=>" + backup);
  }
  InstallChanges::ReplaceFile(source, target);
}

void JournaledChanges::BeforeWrite(std::string_view target, std::uint64_t offset,
                                   std::uint64_t length) {
  const WriteRange range{offset, length};
  BeforeWrites(target, std::span<const WriteRange>(&range, 1));
}

void JournaledChanges::BeforeWrites(std::string_view target, std::span<const WriteRange> ranges) {
  auto& env = Env();
  const std::string relative = Relative(target);
  Begin();
  std::size_t index = FindEntry(ChangeKind::kWrites, relative);
  std::vector<std::uint8_t> pending;
  if (index == entries_.size()) {
    std::uint64_t size = 0;
    {
      // The original size is what an undo cuts the file back to: without it there is no
      // undo, so the change is not made.
      auto file = env.Open(target, Access::kRead, Share::kReadWrite, Disposition::kOpenExisting);
      if (!file || !file->GetSize(&size)) SystemFail(target);
    }
    index = Record({ChangeKind::kWrites, relative, true, size});
    const std::string log = BackupPath(root_, index);
    auto file = env.Open(log, Access::kReadWrite, Share::kNone, Disposition::kCreateNew);
    if (!file) SystemFail(log);
    FlushFolder(BackupFolder(root_));  // the log's name is durable before any write it guards
    logs_.push_back({index, std::move(file)});
    const auto magic = UndoLogMagic();
    pending.assign(magic.begin(), magic.end());
  }
  auto log = std::find_if(logs_.begin(), logs_.end(),
                          [index](const UndoLog& l) { return l.entry == index; });
  if (log == logs_.end()) throw std::logic_error("undo log written after the commit");
  const std::uint64_t limit = entries_[index].size;

  std::unique_ptr<platform::File> source;
  std::vector<std::uint8_t> original;
  for (const WriteRange& range : ranges) {
    if (range.offset >= limit || range.length == 0) continue;  // past the original end
    const std::uint64_t length = std::min(range.length, limit - range.offset);
    if (!source) {
      source = env.Open(target, Access::kRead, Share::kReadWrite, Disposition::kOpenExisting);
      if (!source) SystemFail(target);
    }
    original.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    if (!source->Seek(static_cast<std::int64_t>(range.offset), platform::SeekFrom::kBegin,
                      nullptr)) {
      SystemFail(target);
    }
    while (got < original.size()) {
      std::uint32_t done = 0;
      if (!source->Read(original.data() + got, static_cast<std::uint32_t>(original.size() - got),
                        &done)) {
        SystemFail(target);
      }
      if (done == 0) break;
      got += done;
    }
    original.resize(got);
    AppendUndoRecord(pending, range.offset, original);
  }
  if (pending.empty()) return;
  const std::string logPath = BackupPath(root_, index);
  WriteAll(*log->file, logPath, pending);
  if (!log->file->Flush()) SystemFail(logPath);
}

void JournaledChanges::BeforeEdit(std::string_view target) {
  auto& env = Env();
  const std::string relative = Relative(target);
  Begin();
  if (FindEntry(ChangeKind::kEdit, relative) != entries_.size()) return;
  const bool workExisted = Exists(std::string(target) + std::string(kWorkFileSuffix));
  const std::size_t index = Record({ChangeKind::kEdit, relative, workExisted, 0});
  const std::string backup = BackupPath(root_, index);
  const std::string partial = backup + std::string(kBackupTempSuffix);
  if (!env.CopyFile(target, partial, false)) SystemFail(std::string(target) + "=>" + partial);
  FlushFile(partial);
  if (!env.MoveFile(partial, backup, false)) SystemFail(partial + "=>" + backup);
  FlushFolder(BackupFolder(root_));
}

void JournaledChanges::Commit() {
  if (!begun_) return;
  logs_.clear();
  std::vector<std::string> folders;
  for (const JournalEntry& entry : entries_) {
    const std::string target = root_ + entry.path;
    FlushFile(target);
    if (entry.kind == ChangeKind::kReplace) {
      std::string folder = ParentOf(target);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(std::move(folder));
      }
    }
  }
  for (const std::string& folder : folders) FlushFolder(folder);
  const std::string journal = JournalPath(root_);
  if (Exists(journal) && !Env().DeleteFile(journal)) SystemFail(journal);
  // The update is complete. What follows only tidies up: a failure leaves stale backups
  // that the next start removes.
  begun_ = false;
  entries_.clear();
  Env().FlushFolder(RootFolder(root_));
  RemoveBackups(root_);
}

void JournaledChanges::Rollback() {
  if (!begun_) return;
  logs_.clear();
  PlayBack(root_, entries_);
  begun_ = false;
  entries_.clear();
}

bool RecoverInterruptedUpdate(std::string_view root) {
  auto& env = Env();
  const std::string journal = JournalPath(root);
  const std::uint32_t attributes = Attributes(journal);
  if (attributes == platform::kInvalidAttributes) {
    // No journal: the last update was committed or never began; leftovers are stale.
    const std::string temp = JournalTempPath(root);
    if (Exists(temp) && !env.DeleteFile(temp)) SystemFail(temp);
    RemoveBackups(root);
    return false;
  }
  if (!IsPlainFile(attributes)) Damaged(root, "журнал не является файлом"_cp);
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(journal, kMaxJournalBytes, bytes)) Damaged(root, "журнал слишком велик"_cp);
  std::vector<JournalEntry> entries;
  std::string why;
  if (!DecodeJournal(bytes, entries, why)) Damaged(root, why);
  const UndoLogs logs = Validate(root, entries);
  PlayBack(root, entries, &logs);
  return true;
}

}  // namespace qor::patch
