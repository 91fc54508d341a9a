// Building a patch file: program image, the 17 packed items and the trailer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "archive/payload.hpp"

namespace qor::archive {

/// What BuildPatchFile works from. Paths are Windows paths in 1251.
struct PatchBuildOptions {
  std::string image;     ///< the patch program's image; copied first, keeping its mode
  std::string itemsDir;  ///< folder holding the 17 items under the names of ItemNames
  /// Std1Size as given. When absent it is computed from `std1File`.
  std::optional<std::uint32_t> std1Size;
  /// An installation's Base\std1 before the update (used when `std1Size` is absent).
  std::string std1File;
  std::string output;    ///< the patch file to write (replaced)
  unsigned workers = 2;  ///< items packed at the same time (at least 1)
  /// Called with (input bytes packed so far, all input bytes) from one thread at a time.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

/// The outcome of BuildPatchFile.
struct PatchBuildResult {
  bool ok = false;
  std::string error;       ///< why it failed (1251), empty on success
  PayloadTrailer trailer;  ///< the trailer written, on success
};

/// Builds the patch file `options.output`: a copy of the image, then the 17 items of
/// `options.itemsDir` packed (in parallel, written in payload order), then the trailer
/// with PayloadOffset = the image size, Std1Size, the packed and unpacked sizes and the
/// checksum. A missing or empty item is an error naming it, and so is an output path that
/// names the image itself (however spelled). On failure an output this call created is
/// removed; a failure found before the image is copied (a missing image, item or base
/// file, or an output naming the image) leaves whatever is at the output path untouched.
PatchBuildResult BuildPatchFile(const PatchBuildOptions& options);

/// The size Base\std1 has after the update: the corrections of `korstd` (records of a
/// 16-bit header word, a 16-bit length L and L body bytes: a 32-bit target offset and the
/// bytes written there) are written over a file of `std1Size` bytes, possibly past its
/// end, and then `appstdSize` bytes are appended. Walks `korstd` as the patch does: up to
/// the end-of-file record (bits 14 and 13 of the header word set) or the end of the data;
/// a record running past the end of the data ends the walk.
std::uint64_t UpdatedStd1Size(std::uint64_t std1Size, std::span<const std::uint8_t> korstd,
                              std::uint64_t appstdSize);

/// `dir` + "\" + `name`, without doubling a separator that ends `dir`.
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace qor::archive
