// Writing the files of a sample installation: plain files, and simple and composite record
// files made through the record-file library.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::patch::sample {

/// One record to write: its type byte and its data (1 to 20000 bytes).
struct SampleRecord {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> data;
};

/// The records of each logical file of a composite file, by logical-file number.
using LogicalFiles = std::map<std::uint32_t, std::vector<SampleRecord>>;

/// Writes `bytes` as the whole of file `path` (replacing it).
void WriteBytes(std::string_view path, const std::vector<std::uint8_t>& bytes);

/// Writes the simple record file `path` (replacing it) with `records` and the end marker.
void WriteSimpleFile(std::string_view path, const std::vector<SampleRecord>& records);

/// Writes the simple record file `path` (replacing it) from a producer: `next` fills its
/// record and returns false when there are no more. `written` (may be empty) receives the
/// address of each record written and the record. Returns the file's size.
std::uint64_t WriteSimpleFile(
    std::string_view path, const std::function<bool(SampleRecord&)>& next,
    const std::function<void(std::uint32_t, const SampleRecord&)>& written);

/// Creates the composite record file `path` with `count` logical files (a file of that
/// name must not exist), writes `edition` as the version record of logical file 0 unless
/// it is empty, then writes the logical files of `files` in ascending order.
void WriteCompositeFile(std::string_view path, std::uint32_t count, std::string_view edition,
                        const LogicalFiles& files);

}  // namespace qor::patch::sample
