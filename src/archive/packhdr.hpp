// The 14-byte header of a packed item: filter flag, LZMA properties, unpacked size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qor::archive {

/// Size of the packed-item header; a packed file shorter than this is invalid.
inline constexpr std::size_t kPackedHeaderSize = 14;
/// Properties byte the packers write: (pb * 5 + lp) * 9 + lc with lc 3, lp 0, pb 2.
inline constexpr std::uint8_t kPropsByte = 0x5D;
/// Dictionary size the packers use and write.
inline constexpr std::uint32_t kDictSize = 8u << 20;
/// `filterFlag` values the unpacker accepts: 0 plain, 1 x86 branch converter after decoding.
inline constexpr std::uint8_t kFilterPlain = 0;
inline constexpr std::uint8_t kFilterX86 = 1;
/// Largest unpacked size an item may declare: the size must fit the int result of the
/// unpacker and stays within what 32-bit size fields of the payload can record.
inline constexpr std::uint64_t kMaxUnpackedSize = 0x7FFFFFFF;
/// Most bytes an LZMA stream can produce per stream byte. The cheapest symbol is a repeated
/// match of 273 bytes, which needs 14 adaptive binary decisions of at least 0.022 bits each
/// (probabilities never pass 2017/2048), so one stream byte yields fewer than 7100 bytes.
inline constexpr std::uint64_t kMaxExpansion = 8192;

/// The fields of a packed-item header.
struct PackedHeader {
  std::uint8_t filterFlag = kFilterPlain;  ///< 0 plain, 1 x86 converter after decoding
  std::uint8_t props = kPropsByte;         ///< (pb * 5 + lp) * 9 + lc
  std::uint32_t dictSize = kDictSize;      ///< dictionary size in bytes
  std::uint64_t unpackedSize64 = 0;        ///< size of the unpacked data

  /// lc, lp and pb of the properties byte (meaningful when props < 225).
  unsigned Lc() const { return props % 9; }
  unsigned Lp() const { return props / 9 % 5; }
  unsigned Pb() const { return props / 45; }
};

/// Reads the header at the start of `packed`; nothing when fewer than 14 bytes are given.
std::optional<PackedHeader> ReadPackedHeader(std::span<const std::uint8_t> packed);

/// Writes `header` into the first 14 bytes of `out` (which must hold at least 14 bytes).
void WritePackedHeader(const PackedHeader& header, std::span<std::uint8_t> out);

/// Why a header cannot be unpacked, or kNone.
enum class HeaderFault {
  kNone,
  kFilter,      ///< filterFlag above 1
  kProps,       ///< properties byte out of range, or lc + lp above 4
  kEmpty,       ///< unpacked size 0: there is nothing to produce
  kTooLarge,    ///< unpacked size above kMaxUnpackedSize
  kImplausible  ///< more bytes than a stream of the given length can produce
};

/// Checks a header against the number of stream bytes that follow it in the packed file.
HeaderFault CheckPackedHeader(const PackedHeader& header, std::uint64_t streamBytes);

}  // namespace qor::archive
