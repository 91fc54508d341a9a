// Internal pieces of the sample generator shared by its sources: sizes per scale, the
// record layout of the generated Base\std1, folder and path helpers, common contents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patch/sample/sample.hpp"
#include "patch/sample/sample_data.hpp"
#include "patch/sample/sample_records.hpp"

namespace qor::patch::sample {

/// The edition of the installation and of the version records.
inline constexpr std::string_view kSampleEdition = "5-2.10.0";

/// File sizes and counts of one scale.
struct SampleSizes {
  std::uint64_t std1 = 0;       ///< Base\std1 before the update
  std::size_t oldExe = 0;       ///< Exe\qor.exe before the update
  std::size_t a2 = 0, a3 = 0;   ///< the two program images
  std::size_t updateSet = 0;    ///< record bytes of each update set
  std::size_t appstd = 0;       ///< bytes appended to Base\std1
  std::size_t std320 = 0;       ///< record bytes of r320.std / u320.std
  std::size_t formFile = 0;     ///< record bytes of each of the eight form files
  std::size_t corrections = 0;  ///< correction records in korstd
};

/// The sizes of `scale`.
SampleSizes SizesFor(Scale scale);

/// Where the records of the generated Base\std1 lie.
struct Std1Layout {
  std::uint64_t size = 0;  ///< file size, end marker included
  /// Address and data length of each record.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> records;
};

/// `dir` + "\" + `name`.
std::string Join(std::string_view dir, std::string_view name);

/// Creates `folder` and any missing parents; an existing folder is fine. Raises the system
/// error when a folder cannot be made.
void MakeFolders(std::string_view folder);

/// Text records totalling about `bytes` bytes, each of [minLength, maxLength] bytes.
std::vector<SampleRecord> TextRecords(Random& random, std::size_t bytes, std::size_t minLength,
                                      std::size_t maxLength);

/// An update set: a composite file whose logical file 0 lists its members (one record per
/// line, each ending with CR LF) and whose further logical files hold about `bytes` bytes.
void WriteUpdateSet(std::string_view path, Random& random, std::size_t bytes);

/// Writes the installation under `root`; returns the layout of its Base\std1.
Std1Layout WriteInstallation(std::string_view root, const SampleOptions& options,
                             const SampleSizes& sizes);

/// Writes the 17 items into `dir`; returns korstd's bytes and puts appstd's size into
/// `appstdSize`.
std::vector<std::uint8_t> WriteItems(std::string_view dir, const SampleOptions& options,
                                     const SampleSizes& sizes, const Std1Layout& std1,
                                     std::uint64_t& appstdSize);

/// Total size of the plain files below `folder`.
std::uint64_t FolderBytes(std::string_view folder);

}  // namespace qor::patch::sample
