// The payload behind the patch program's image: item names, the 152-byte trailer, checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qor::archive {

/// Number of payload items; fixed, not stored.
inline constexpr std::size_t kItemCount = 17;
/// Size of the trailer at the end of the patch file.
inline constexpr std::size_t kTrailerSize = 152;
/// Bytes at the end of the file that the checksum leaves out (the two checksum words).
inline constexpr std::size_t kChecksumTailSize = 8;
/// Blocks in which the checksum is fed, as the patch reads its file.
inline constexpr std::size_t kChecksumBlock = 512;

/// The names under which the items are unpacked, in payload order.
inline constexpr std::array<std::string_view, kItemCount> ItemNames = {
    "rupdt.016", "uupdt.016", "dop.qor", "korstd", "appstd", "r320.std", "u320.std", "a2",    "a3",
    "rf181",     "rf281",     "rf481",   "rf581",  "uf181",  "uf281",    "uf481",    "uf581",
};

/// Index of "appstd" (the data appended to the installation's base file).
inline constexpr std::size_t kAppstdItem = 4;
/// Index of "korstd" (the corrections written into the installation's base file).
inline constexpr std::size_t kKorstdItem = 3;

/// The trailer: all words unsigned 32-bit little-endian, in this order.
struct PayloadTrailer {
  std::uint32_t PayloadOffset = 0;  ///< absolute file offset of item 0
  std::uint32_t Std1Size = 0;       ///< size of Base\std1 once the update is applied
  std::array<std::uint32_t, kItemCount> PackedSize{};    ///< stored size of each item
  std::array<std::uint32_t, kItemCount> UnpackedSize{};  ///< unpacked size of each item
  std::uint32_t checksumLow = 0;                         ///< first checksum accumulator
  std::uint32_t checksumHigh = 0;                        ///< second checksum accumulator
};

/// Decodes the 152 trailer bytes.
PayloadTrailer ReadTrailer(std::span<const std::uint8_t, kTrailerSize> bytes);

/// Encodes `trailer` into 152 bytes.
void WriteTrailer(const PayloadTrailer& trailer, std::span<std::uint8_t, kTrailerSize> bytes);

/// A checksum pair (the two SumKs accumulators).
struct PayloadSum {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  friend bool operator==(const PayloadSum&, const PayloadSum&) = default;
};

/// SumKs over all of `bytes`, fed in consecutive blocks of 512 bytes, starting from (0, 0).
PayloadSum SumPayloadBytes(std::span<const std::uint8_t> bytes);

/// The patch file's checksum over `file` (the whole file): SumKs over every byte but the
/// last 8, fed in consecutive blocks of 512 bytes from offset 0, both words starting at 0.
/// A file of 8 bytes or fewer gives (0, 0).
PayloadSum ComputePayloadChecksum(std::span<const std::uint8_t> file);

}  // namespace qor::archive
