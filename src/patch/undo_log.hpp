// The undo log of a plain file patched in place: the original bytes of every range about to
// be overwritten, each record checksummed, so that the writes can be taken back.
//
// Layout: the magic "QORUNDO1", then records back to back, each: offset (8 bytes), length
// L (4 bytes), L original bytes, CRC-32 of the 12 + L bytes before it. Records are
// appended and flushed before the writes they protect, so a record that is cut short or
// fails its checksum (and everything after it) protects a write that never started.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::patch {

/// One logged range: where it lies and what it held.
struct UndoRecord {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> original;
};

/// The magic that opens an undo log.
std::span<const std::uint8_t> UndoLogMagic();

/// Appends the stored form of one record to `out`.
void AppendUndoRecord(std::vector<std::uint8_t>& out, std::uint64_t offset,
                      std::span<const std::uint8_t> original);

/// Reads the records of an undo log in order, up to the first one that is cut short or
/// fails its checksum. False, with `why`, when the log does not start with the magic (an
/// empty log is fine: nothing was logged) or a whole record reaches past `limit` (the
/// file's original size, beyond which nothing is ever logged).
bool DecodeUndoLog(std::span<const std::uint8_t> bytes, std::uint64_t limit,
                   std::vector<UndoRecord>& records, std::string& why);

}  // namespace qor::patch
