// The simple binary file `SFile` with its open modes `ZFileMode`, buffered for the record
// layer's many small reads and writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"

namespace qor::recfile {

/// Open modes of SFile and of simple record files (WFile).
enum ZFileMode : std::uint8_t {
  zfmRead = 1,       ///< open an existing file for reading
  zfmCreate = 2,     ///< create for writing; an existing file is replaced only if the user agrees
  zfmRewrite = 3,    ///< create for writing, replacing an existing file without asking
  zfmReadWrite = 4,  ///< open an existing file for reading and writing
  zfmAppend = 5,     ///< record files only: append to a simple record file (SFile mode 4)
};

/// A simple binary file, open from construction to destruction. The name is resolved with
/// GetRealName. Reads and writes go through one buffer owned by the object, so the many
/// small reads of a record walk cost no system call each; Tell and Seek always give and
/// take the exact logical position. Failures of the operating system raise the
/// system-error ZError (number 99) naming the file.
class SFile {
 public:
  /// Opens `name` in `mode` (1 to 4). Modes 1 and 4 need an existing file (else ZError
  /// number 1); mode 2 asks the user (question 1) before replacing an existing file and
  /// raises number 999 when declined; mode 3 replaces without asking. Mode 5 and other
  /// values are programming errors (std::invalid_argument).
  SFile(std::string_view name, ZFileMode mode);
  /// Writes out buffered data and closes. A failure here cannot be reported: call Close
  /// first where the data matters.
  ~SFile();
  SFile(const SFile&) = delete;
  SFile& operator=(const SFile&) = delete;

  /// Reads up to `count` bytes at the current position; returns the number read (less than
  /// `count` only at the end of the file). Mode 2 or 3 raises ZError number 17.
  std::uint32_t SRead(void* buffer, std::uint32_t count);
  /// Writes `count` bytes at the current position. Mode 1 raises ZError number 18.
  void SWrite(const void* buffer, std::uint32_t count);
  /// Writes `text` followed by CR LF.
  void SWrite(std::string_view text);
  /// Moves to an absolute position from the start of the file.
  void Seek(std::int64_t position);
  /// Moves relative to the start, the current position or the end of the file.
  void Seek(std::int64_t distance, platform::SeekFrom method);
  /// The current position.
  std::int64_t Tell() const { return static_cast<std::int64_t>(pos_); }

  /// The file's size, buffered writes included.
  std::uint64_t Size();
  /// Hands buffered writes to the operating system.
  void Flush();
  /// Flush, then forces the file's data to the storage device.
  void Sync();
  /// Flush and close; later calls do nothing. Reports failures.
  void Close();
  /// The file's creation time (Windows FILETIME units).
  std::uint64_t CreationTime();

  /// The resolved file name.
  const std::string& Name() const { return name; }
  /// The mode the file was opened with.
  ZFileMode Mode() const { return mode; }
  /// True until Close.
  bool IsOpen() const { return handle != nullptr; }

 private:
  void OsSeek(std::uint64_t target);
  void FlushWrites();
  [[noreturn]] void SystemError();

  std::string name;                        ///< the resolved file name
  std::unique_ptr<platform::File> handle;  ///< null when closed
  ZFileMode mode;

  std::vector<std::uint8_t> buf_;  // read cache or pending writes, never both
  std::uint64_t pos_ = 0;          // logical position
  std::uint64_t osPos_ = 0;        // position of the handle
  std::uint64_t rStart_ = 0;       // file offset of buf_[0] while reading
  std::uint32_t rLen_ = 0;         // valid read bytes in buf_
  std::uint64_t wStart_ = 0;       // file offset of buf_[0] while writing
  std::uint32_t wLen_ = 0;         // pending write bytes in buf_
};

/// True when `name` (already resolved) exists as a file or folder.
bool FileExists(std::string_view name);

}  // namespace qor::recfile
