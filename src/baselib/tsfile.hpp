// TSFile: the base file with text-line writing and end-of-file tracking.
#pragma once

#include <cstdint>
#include <string_view>

#include "baselib/flbase.hpp"

namespace qor::baselib {

/// A plain file with line writing; IsEof follows reads and seeks.
class TSFile : public TFLBase {
 public:
  using TFLBase::Read;
  using TFLBase::Write;

  /// Opens `name` in `mode`.
  bool Open(std::string_view name, EFileMode mode) { return TFLBase::Open(name, mode); }
  /// Opens `length` bytes of `name` (0: up to the terminating zero) in `mode`.
  bool Open(const char* name, EFileMode mode, int length) {
    return TFLBase::Open(name, length, mode);
  }
  /// Opens for rewriting (efmRewrite).
  bool OpenWRD(const char* name, int length) { return TFLBase::Open(name, length, efmRewrite); }

  /// Reads up to `count` bytes; IsEof is set exactly when 0 bytes came back.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  /// Writes a text.
  std::uint32_t Write(std::string_view text);
  /// Writes `length` bytes of `buffer` (negative: up to the terminating zero) when the
  /// length is at least 1, then CR LF. Returns the bytes of both writes (length + 2 when
  /// everything was written).
  std::uint32_t WriteCR(const char* buffer, int length);
  /// Writes a text and CR LF.
  std::uint32_t WriteCR(std::string_view text);
  /// Seeks as TFLBase; then, unless IsErr is set, IsEof is set exactly for (0, 2).
  std::int64_t Seek(std::int32_t offset, int origin);
};

}  // namespace qor::baselib
