// Little-endian loads and stores of 16- and 32-bit words, at any alignment.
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

/// Writes the low 16 bits of `v` at `p` as a little-endian word (any alignment).
inline void StoreLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

/// Writes `v` at `p` as a little-endian 32-bit word (any alignment).
inline void StoreLe32(unsigned char* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace qor::baselib::detail
