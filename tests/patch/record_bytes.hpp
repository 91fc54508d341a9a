// Test helper: the records of a record file read straight from its bytes, independently of
// the record-file library, and the expected results of the update steps built from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::patch::testing {

using Bytes = std::vector<std::uint8_t>;

/// One live record found in a chain.
struct FoundRecord {
  std::uint32_t address = 0;  ///< address of its prefix
  std::uint8_t type = 0;
  Bytes data;
};

/// The little-endian u32 at `at`.
std::uint32_t U32At(const Bytes& bytes, std::size_t at);

/// The live records of logical file `n` of composite file `bytes`, in chain order (deleted
/// records skipped, `next` addresses followed, the end marker ends the chain).
std::vector<FoundRecord> LogicalFile(const Bytes& bytes, std::uint32_t n);

/// The live records of a simple record file.
std::vector<FoundRecord> SimpleRecords(const Bytes& bytes);

/// `std1` with the correction records of `korstd` (header word, length L, offset, L - 4
/// bytes) written in order, possibly past its end, and then `appstd` appended.
Bytes MergedStd1(Bytes std1, const Bytes& korstd, const Bytes& appstd);

/// `adm` with bit 0 of data byte 5 cleared in every record of logical file 1 that holds
/// that byte.
Bytes ClearedAdm(Bytes adm);

/// True when the first record of logical file 3 has data bytes 1 and 2 both zero.
bool KbQualifies(const Bytes& kb);

}  // namespace qor::patch::testing
