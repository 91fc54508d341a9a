// Why a packer function failed: the reason behind its result 0, for tools and tests.
#pragma once

#include <string_view>

namespace qor::archive {

/// The reason a pack or unpack call returned 0.
enum class PackError {
  kNone,
  kOpenInput,      ///< the input file cannot be opened
  kEmptyInput,     ///< the input file is empty
  kInputTooLarge,  ///< the input is larger than an item may be
  kMapInput,       ///< the input cannot be mapped
  kShortHeader,    ///< the packed file is shorter than its 14-byte header
  kBadFilter,      ///< filterFlag above 1
  kBadProps,       ///< unsupported LZMA properties byte
  kBadSize,        ///< the declared unpacked size is 0, too large, or more than the stream
                   ///< can produce
  kCreateOutput,   ///< the output file cannot be created
  kMapOutput,      ///< the output file or buffer cannot be mapped
  kCapacity,       ///< the packed data does not fit the output capacity
  kCorrupt,        ///< the LZMA stream is damaged or ends before the declared size
  kCodec,          ///< the codec failed otherwise (memory, options)
  kCancelled,      ///< the progress handler asked to stop
  kTruncate,       ///< the output file cannot be cut to its final size
  kSameFile,       ///< the input and the output name one file (nothing was touched)
};

/// A short English description of `error` for messages of the tools.
std::string_view PackErrorText(PackError error);

}  // namespace qor::archive
