// Unpacking a packed item held in memory into a block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/packerror.hpp"
#include "archive/progress.hpp"

namespace qor::archive {

/// Checks the header of the packed item `packed` for unpacking: a complete header, a
/// known filter flag and properties, and an unpacked size that is neither 0, nor above
/// kMaxUnpackedSize, nor more than the stream behind the header can produce. Returns the
/// unpacked size, or 0 with `*error` (may be null) set.
std::uint64_t CheckUnpackable(std::span<const std::uint8_t> packed, PackError* error);

/// Unpacks the packed item `packed` (header first) into `out`, which must hold exactly the
/// unpacked size that CheckUnpackable gives. Decoding stops when `out` is full; an end
/// marker right there is accepted, nothing after that point is examined. With filterFlag 1
/// the x86 branch converter runs over the output (decoding direction, start address 0).
/// While coding, calls `handler` (when present) with a non-null progress pointer and
/// (output bytes produced, 0); a non-zero answer cancels. Reads only inside `packed` and
/// writes only inside `out`. Returns the unpacked size, or 0 with `*error` set.
std::size_t UnpackToBuffer(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                           const ProgressHandler& handler, PackError* error);

}  // namespace qor::archive
