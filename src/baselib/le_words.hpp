// Little-endian loads of 16- and 32-bit words from unaligned memory, without aliasing casts.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qor::baselib::detail {

/// The 32-bit little-endian word at `p` (any alignment).
inline std::uint32_t LoadLe32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

/// The 16-bit little-endian word at `p` (any alignment).
inline std::uint32_t LoadLe16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

}  // namespace qor::baselib::detail
