// Whole-file reads and the plain-file test over the Env in use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/env.hpp"

namespace qor::platform {

/// True when `path` names an existing file (not a folder).
inline bool IsExistingFile(std::string_view path) {
  const std::uint32_t attributes = CurrentEnv().GetAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) == 0;
}

/// How ReadWholeFile ended.
enum class WholeRead {
  kRead,      ///< the bytes are in the buffer
  kTooLarge,  ///< the file is larger than the limit; nothing was read
  kFailed,    ///< the file could not be opened, sized or read; the last error says why
};

/// Reads the whole file `path` into `out` (a std::string or a byte vector), replacing its
/// content; a file that shrinks while read gives what was there. Files larger than `limit`
/// bytes are not read.
template <typename Buffer>
WholeRead ReadWholeFile(std::string_view path, Buffer& out,
                        std::uint64_t limit = std::numeric_limits<std::size_t>::max()) {
  auto file = CurrentEnv().Open(path, Access::kRead, Share::kReadWrite, Disposition::kOpenExisting,
                                kOpenSequentialScan);
  std::uint64_t size = 0;
  if (!file || !file->GetSize(&size)) return WholeRead::kFailed;
  if (size > limit) return WholeRead::kTooLarge;
  out.resize(static_cast<std::size_t>(size));
  std::size_t at = 0;
  while (at < out.size()) {
    std::uint32_t done = 0;
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - at, 1u << 20));
    if (!file->Read(out.data() + at, want, &done)) return WholeRead::kFailed;
    if (done == 0) break;
    at += done;
  }
  out.resize(at);
  return WholeRead::kRead;
}

}  // namespace qor::platform
