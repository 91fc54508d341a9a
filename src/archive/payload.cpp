// Trailer encoding and the patch file's checksum.
#include "archive/payload.hpp"

#include <algorithm>

#include "baselib/bs_ksum.hpp"
#include "baselib/le_words.hpp"

namespace qor::archive {
namespace {

void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

PayloadTrailer ReadTrailer(std::span<const std::uint8_t, kTrailerSize> bytes) {
  PayloadTrailer t;
  const std::uint8_t* p = bytes.data();
  t.PayloadOffset = baselib::detail::LoadLe32(p);
  t.Std1Size = baselib::detail::LoadLe32(p + 4);
  for (std::size_t i = 0; i < kItemCount; ++i) {
    t.PackedSize[i] = baselib::detail::LoadLe32(p + 8 + 4 * i);
    t.UnpackedSize[i] = baselib::detail::LoadLe32(p + 76 + 4 * i);
  }
  t.checksumLow = baselib::detail::LoadLe32(p + 144);
  t.checksumHigh = baselib::detail::LoadLe32(p + 148);
  return t;
}

void WriteTrailer(const PayloadTrailer& trailer, std::span<std::uint8_t, kTrailerSize> bytes) {
  std::uint8_t* p = bytes.data();
  Store32(p, trailer.PayloadOffset);
  Store32(p + 4, trailer.Std1Size);
  for (std::size_t i = 0; i < kItemCount; ++i) {
    Store32(p + 8 + 4 * i, trailer.PackedSize[i]);
    Store32(p + 76 + 4 * i, trailer.UnpackedSize[i]);
  }
  Store32(p + 144, trailer.checksumLow);
  Store32(p + 148, trailer.checksumHigh);
}

PayloadSum SumPayloadBytes(std::span<const std::uint8_t> summed) {
  PayloadSum sum;
  for (std::size_t at = 0; at < summed.size(); at += kChecksumBlock) {
    const std::size_t n = std::min(kChecksumBlock, summed.size() - at);
    baselib::SumKs(static_cast<int>(n), summed.data() + at, sum.low, sum.high);
  }
  return sum;
}

PayloadSum ComputePayloadChecksum(std::span<const std::uint8_t> file) {
  if (file.size() <= kChecksumTailSize) return {};
  return SumPayloadBytes(file.first(file.size() - kChecksumTailSize));
}

}  // namespace qor::archive
