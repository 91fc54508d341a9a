// Synthetic installations of the product and the matching payload items, deterministic
// from a seed, for demonstrations, tests and benchmarks of the patch.
#pragma once

#include <cstdint>
#include <string>

namespace qor::patch::sample {

/// Which variant of installation to make (configuration byte 106).
enum class Variant {
  kBasic,  ///< byte 106 = 0: the LPD folders are not part of the update
  kLpd,    ///< byte 106 = 1: the LPD folders and their knowledge files are updated
};

/// How large the files are.
enum class Scale {
  kSmall,  ///< the same shape in a few megabytes
  kFull,   ///< the sizes of a real installation: Base\std1 about 170 MB, program images
           ///< about 12 MB, update sets about 4.7 MB
};

/// What to make and where.
struct SampleOptions {
  std::string outDir;      ///< folder (Windows path, 1251) that receives install\ and items\ .
  std::uint64_t seed = 1;  ///< equal seeds give byte-identical samples
  Variant variant = Variant::kLpd;
  Scale scale = Scale::kSmall;
};

/// What was made.
struct SampleResult {
  std::string installDir;          ///< outDir\install: the installation root
  std::string itemsDir;            ///< outDir\items: the 17 items under their payload names
  std::string std1SizeFile;        ///< outDir\std1size.txt: Std1Size in decimal and a line feed
  std::uint64_t oldStd1Size = 0;   ///< size of install\Base\std1 as made
  std::uint32_t std1Size = 0;      ///< Std1Size to give the patch builder
  std::uint64_t installBytes = 0;  ///< bytes written under install\ .
  std::uint64_t itemBytes = 0;     ///< bytes written under items\ .
};

/// Makes the installation and the items under `options.outDir` (created when missing).
/// The folders install\ and items\ are removed first if they exist; nothing else in
/// outDir is touched. Errors of the file layers are raised.
SampleResult GenerateSample(const SampleOptions& options);

}  // namespace qor::patch::sample
