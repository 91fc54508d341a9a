// The update journal's stored form: its entries, their encoding with a checksum, the names
// it uses in the installation root, and the checks on the paths it may name.
//
// Layout of the journal file (little-endian):
//   0   8  magic "QORUPDJ1"
//   8   4  number of entries n
//   12  .. n entries, each: kind (1 byte), flags (1 byte), path length p (2 bytes),
//           original size (8 bytes), p bytes of path (1251, relative to the root)
//   end 4  CRC-32 of every byte before it
// An entry's backup (a kept original, an undo log, a copy) lies in the backup folder under
// the entry's index in decimal; the journal never stores a backup's name, so it cannot
// point a backup anywhere else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::patch {

/// The journal, in the installation root.
inline constexpr std::string_view kJournalName = "~qorupd.jnl";
/// The journal's next version while it is written, before the rename that replaces it.
inline constexpr std::string_view kJournalTempName = "~qorupd.jnl$";
/// The folder of the backups, in the installation root.
inline constexpr std::string_view kBackupFolderName = "~qorupd.bak";
/// Suffix of a record file's copy while it is made; renamed to the final name when whole.
inline constexpr std::string_view kBackupTempSuffix = ".tmp";
/// Suffix of the work file that the record-file layer writes beside a record file.
inline constexpr std::string_view kWorkFileSuffix = "$$";

/// The largest journal file read back (far above what one update writes).
inline constexpr std::uint64_t kMaxJournalBytes = 1u << 20;
/// The longest path an entry may name (the system's limit).
inline constexpr std::size_t kMaxEntryPath = 259;

/// What a journal entry stands for.
enum class ChangeKind : std::uint8_t {
  kReplace = 1,  ///< a file replaced whole; its original is moved to the entry's backup
  kWrites = 2,   ///< byte ranges of a plain file overwritten; the backup is their undo log
  kEdit = 3,     ///< a record file changed in place; the backup is a copy of the original
};

/// One change, recorded before it is made.
struct JournalEntry {
  ChangeKind kind = ChangeKind::kReplace;
  std::string path;        ///< relative to the installation root, 1251, "\" separators
  bool existed = true;     ///< kReplace: the target existed; kEdit: its work file existed
  std::uint64_t size = 0;  ///< kWrites: the file's size before the first write

  bool operator==(const JournalEntry&) const = default;
};

/// The journal file's bytes for `entries`.
std::vector<std::uint8_t> EncodeJournal(const std::vector<JournalEntry>& entries);

/// Reads journal file bytes into `entries`. False, with `why` saying what is wrong, when
/// the magic, the checksum, the lengths, a kind or a path (IsConfinedPath) are not as this
/// program writes them; `entries` is then unspecified.
bool DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries,
                   std::string& why);

/// True when `relative` can only name something below the installation root: not empty,
/// at most kMaxEntryPath bytes, components separated by single backslashes, none empty,
/// "." or "..", no drive colon, forward slash, wildcard or control character, and the first
/// component is none of the journal's own names.
bool IsConfinedPath(std::string_view relative);

/// The backup folder's entry for journal entry `index` (its decimal number).
std::string BackupName(std::size_t index);

}  // namespace qor::patch
