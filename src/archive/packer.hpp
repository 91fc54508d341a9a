// Packing a block of memory into the packed-item format (header and raw LZMA stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/packerror.hpp"
#include "archive/progress.hpp"

namespace qor::archive {

/// Output capacity the packers reserve for `inSize` input bytes: inSize / 20 * 21 + 65536.
std::uint64_t PackCapacity(std::uint64_t inSize);

/// The capacity PackFile and PackFile2Buf give the packer for `inSize` input bytes:
/// PackCapacity(inSize), but never above INT_MAX, so that every packed size they return
/// fits their int result (a larger output fails with kCapacity).
std::uint64_t PackOutputCapacity(std::uint64_t inSize);

/// Packs `in` into `out`: the 14-byte header (filterFlag 0, properties 0x5D, dictionary
/// 8 MiB, the input size) and the LZMA stream (level 9, 8 MiB dictionary, lc 3, lp 0, pb 2,
/// no end marker). While coding, calls `handler` (when present) with a non-null progress
/// pointer and (input bytes consumed, output bytes produced); a non-zero answer cancels.
/// Returns the packed size, or 0 with `*error` (may be null) set: empty input, an output
/// smaller than needed, a codec failure or cancellation.
std::size_t PackToBuffer(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                         const ProgressHandler& handler, PackError* error);

}  // namespace qor::archive
