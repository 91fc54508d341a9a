// `TMIFile`: a mapped file walked as a chain of length-prefixed records (S_IRec).
#pragma once

#include <cstdint>
#include <string>

#include "baselib/bsrec.hpp"
#include "baselib/mf_base.hpp"

namespace qor::baselib {

/// Reads the records of a mapped file front to back. Records point into the view and are
/// valid until Close(true), Open or destruction.
class TMIFile : public TMM_Base {
 public:
  TMIFile() { Close(false); }
  ~TMIFile() { Close(true); }

  /// Maps the file; true on success. On failure IsEof is set and Read returns false.
  bool Open(const char* name, std::uint32_t length);
  /// Open with a text name.
  bool Open(const std::string& name);
  /// The next record into `out`; false at the end-of-file record (`out` then points at it),
  /// at the end of the file, or at a record that runs past the end of the file (IsErr is
  /// set then). Deleted records are delivered like any other.
  bool Read(const std::uint8_t*& out);
  /// Offset of the record last returned.
  std::uint32_t GPos() const { return CurOff; }
  /// full: releases the mapping. Always resets the reading offsets.
  void Close(bool full);
  /// No effect.
  void SPos(std::uint32_t) {}
  /// No effect; returns 0.
  int Seek(std::uint32_t) { return 0; }

 private:
  std::uint32_t FSize = 0;
  std::uint32_t NextOff = 0;
  std::uint32_t CurOff = 0;
  const std::uint8_t* pNext = nullptr;
  const std::uint8_t* pCur = nullptr;
};

}  // namespace qor::baselib
