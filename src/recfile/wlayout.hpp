// Byte layout of record files: little-endian fields, the 7-byte record prefix, the end
// marker and the composite header. Shared by the record-file sources and the tools.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "baselib/le_words.hpp"
#include "recfile/drec.hpp"

namespace qor::recfile {

/// Length of the end marker record.
inline constexpr std::uint32_t LenEof = 8;
/// Length of a record prefix (type, next, len).
inline constexpr std::uint32_t kPrefixLen = 7;
/// Type bit of a deleted record.
inline constexpr std::uint8_t kDeletedBit = 0x80;
/// The end marker's single data byte.
inline constexpr std::uint8_t kEofByte = '@';
/// The 8 bytes of the end marker.
inline constexpr std::array<std::uint8_t, LenEof> kEofRecord = {0x00, 0xFF, 0xFF, 0xFF,
                                                                0xFF, 0x01, 0x00, 0x40};

/// Reads a little-endian u16.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(baselib::detail::LoadLe16(p));
}
/// Reads a little-endian u32.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return baselib::detail::LoadLe32(p);
}
/// Writes a little-endian u16.
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  baselib::detail::StoreLe16(p, v);
}
/// Writes a little-endian u32.
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  baselib::detail::StoreLe32(p, v);
}

/// The decoded prefix of a record.
struct RecPrefix {
  std::uint8_t type = 0;
  std::uint32_t next = EmptyAdr;
  std::uint16_t len = 0;
};

/// Decodes 7 prefix bytes.
inline RecPrefix DecodePrefix(const std::uint8_t* p) {
  return RecPrefix{p[0], LoadU32(p + 1), LoadU16(p + 5)};
}
/// Encodes a prefix into 7 bytes.
inline void EncodePrefix(std::uint8_t* p, const RecPrefix& prefix) {
  p[0] = prefix.type;
  StoreU32(p + 1, prefix.next);
  StoreU16(p + 5, prefix.len);
}
/// True for the end marker: a live record of one byte "@".
inline bool IsEofRecord(std::uint8_t type, std::uint16_t len, std::uint8_t firstByte) {
  return (type & kDeletedBit) == 0 && len == 1 && firstByte == kEofByte;
}

/// Offset of the table entry of logical file `n` in a composite file.
inline std::uint64_t LogInfoOffset(std::uint32_t n) {
  return 8 + 8 * std::uint64_t{n};
}

/// The bytes of a composite file's header (dataEnd, count) and of its table of `count`
/// entries, all zero; EncodeLogInfo fills the entries.
inline std::vector<std::uint8_t> EncodeHeader(std::uint32_t dataEnd, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(LogInfoOffset(count)), 0);
  StoreU32(bytes.data(), dataEnd);
  StoreU32(bytes.data() + 4, count);
  return bytes;
}

/// Writes the table entry of logical file `n` (start, length) into header bytes made by
/// EncodeHeader with more than `n` entries.
inline void EncodeLogInfo(std::vector<std::uint8_t>& header, std::uint32_t n, std::uint32_t start,
                          std::uint32_t length) {
  std::uint8_t* entry = header.data() + LogInfoOffset(n);
  StoreU32(entry, start);
  StoreU32(entry + 4, length);
}

}  // namespace qor::recfile
