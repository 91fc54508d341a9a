// Little-endian numbers of 1 to 8 bytes in the journal's and the undo log's byte forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor::patch::detail {

/// The `width`-byte little-endian number at `at`; the caller has checked that the bytes
/// are there.
inline std::uint64_t GetLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
  return v;
}

/// Appends the low `width` bytes of `v`, least significant first.
inline void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace qor::patch::detail
