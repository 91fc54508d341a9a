// Checking a patch file (checksum, layout, item headers) and unpacking its items.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "archive/packerror.hpp"
#include "archive/payload.hpp"

namespace qor::archive {

/// What the header of one stored item says, against the trailer.
struct ItemReport {
  std::uint64_t offset = 0;  ///< file offset of the item
  bool inFile = false;       ///< the item's PackedSize bytes lie before the trailer
  std::uint8_t filterFlag = 0;
  std::uint64_t headerSize = 0;        ///< unpackedSize64 of its header (0 when unreadable)
  PackError fault = PackError::kNone;  ///< why the header cannot be unpacked, or kNone
  /// The header is unpackable and declares the trailer's UnpackedSize.
  bool headerOk = false;
};

/// The result of InspectPatchFile.
struct PatchFileReport {
  bool readable = false;  ///< the file could be mapped and holds a trailer
  std::string error;      ///< why it is not readable (1251)
  PayloadTrailer trailer;
  PayloadSum computed;      ///< checksum computed over the file
  bool checksumOk = false;  ///< computed equals the trailer's words
  /// The items lie back to back from PayloadOffset and end exactly at the trailer.
  bool layoutOk = false;
  std::array<ItemReport, kItemCount> items{};

  /// True when the file is intact: checksum, layout and every item header agree.
  bool Passed() const;
};

/// Reads the patch file `path` (a Windows path in 1251): its trailer, its checksum and
/// the header of every item. Never throws; an unreadable file gives readable = false.
PatchFileReport InspectPatchFile(std::string_view path);

/// The outcome of ExtractPatchFile.
struct PatchExtractResult {
  bool ok = false;
  std::string error;          ///< why it failed (1251)
  std::size_t extracted = 0;  ///< items unpacked
};

/// Unpacks every item of the patch file `path` into folder `dir` (created when missing,
/// its parent must exist) under its name of ItemNames. Refuses a file whose layout is
/// broken, and one whose checksum fails unless `force`. Stops at the first item that fails
/// to unpack (which leaves no file under its name). `progress` (may be empty) receives
/// (bytes unpacked so far, all unpacked bytes).
PatchExtractResult ExtractPatchFile(
    std::string_view path, std::string_view dir, bool force,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

}  // namespace qor::archive
