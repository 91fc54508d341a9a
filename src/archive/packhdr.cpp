// Reading, writing and checking the packed-item header.
#include "archive/packhdr.hpp"

namespace qor::archive {
namespace {

std::uint64_t LoadLe(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLe(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::optional<PackedHeader> ReadPackedHeader(std::span<const std::uint8_t> packed) {
  if (packed.size() < kPackedHeaderSize) return std::nullopt;
  PackedHeader h;
  h.filterFlag = packed[0];
  h.props = packed[1];
  h.dictSize = static_cast<std::uint32_t>(LoadLe(packed.data() + 2, 4));
  h.unpackedSize64 = LoadLe(packed.data() + 6, 8);
  return h;
}

void WritePackedHeader(const PackedHeader& header, std::span<std::uint8_t> out) {
  out[0] = header.filterFlag;
  out[1] = header.props;
  StoreLe(out.data() + 2, header.dictSize, 4);
  StoreLe(out.data() + 6, header.unpackedSize64, 8);
}

HeaderFault CheckPackedHeader(const PackedHeader& header, std::uint64_t streamBytes) {
  if (header.filterFlag > kFilterX86) return HeaderFault::kFilter;
  if (header.props >= 9 * 5 * 5 || header.Lc() + header.Lp() > 4) return HeaderFault::kProps;
  if (header.unpackedSize64 == 0) return HeaderFault::kEmpty;
  if (header.unpackedSize64 > kMaxUnpackedSize) return HeaderFault::kTooLarge;
  // streamBytes <= file size, far below 2^64 / kMaxExpansion.
  if (header.unpackedSize64 > streamBytes * kMaxExpansion) return HeaderFault::kImplausible;
  return HeaderFault::kNone;
}

}  // namespace qor::archive
