// The packer library: pack and unpack files in the packed-item format over memory maps.
//
// Every function reports failure by its result 0 (never by an exception or a message);
// the optional last argument receives the reason. File names are Windows paths in 1251,
// reached through platform::CurrentEnv().
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "archive/packerror.hpp"
#include "archive/progress.hpp"
#include "platform/env.hpp"

namespace qor::archive {

/// Packs file `src` into file `dst` (always replacing it). Calls `handler` (when present)
/// with (null, input size, 0) first, with (progress, consumed, produced) while coding and
/// with (progress, input size, packed size) last. Returns the packed size; on any failure
/// returns 0 and `dst` does not exist afterwards, except when `src` and `dst` name one file
/// (however spelled): then the result is 0 with kSameFile and nothing is touched. A packed
/// size above INT_MAX fails with kCapacity. A non-zero answer of the handler before its
/// last call cancels.
int PackFile(std::string_view dst, std::string_view src, const ProgressHandler& handler = {},
             PackError* error = nullptr);

/// Packs file `src` into an anonymous mapping of the packed-output capacity. On success
/// `mapping` owns the mapping, `buffer` points at the packed bytes (header first) and the
/// result is the packed size; on failure both are null and the result is 0 (a packed size
/// above INT_MAX fails with kCapacity). Release with
/// ReleaseBuf. Handler calls as PackFile.
int PackFile2Buf(std::unique_ptr<platform::MappedRegion>& mapping, std::uint8_t*& buffer,
                 std::string_view src, const ProgressHandler& handler = {},
                 PackError* error = nullptr);

/// Releases what PackFile2Buf returned: forgets `buffer` when non-null, then unmaps and
/// closes `mapping` when non-null. Both are null afterwards.
void ReleaseBuf(std::unique_ptr<platform::MappedRegion>& mapping, std::uint8_t*& buffer);

/// Unpacks packed file `src` into file `dst` (always replacing it). Calls `handler` (when
/// present) with (null, unpacked size, 0) first, with (progress, produced, 0) while coding
/// and with (progress, produced, 0) last. Returns the unpacked size; on any failure
/// (missing, empty or short input, unknown filter flag or properties, a declared size that
/// is 0, above 2^31 - 1 or more than the stream can produce, damaged data) returns 0 and
/// `dst` does not exist afterwards, except when `src` and `dst` name one file (however
/// spelled): then the result is 0 with kSameFile and nothing is touched.
int UnPackFile(std::string_view dst, std::string_view src, const ProgressHandler& handler = {},
               PackError* error = nullptr);

/// The unpacked size declared by packed file `src`: the low 32 bits of its unpackedSize64.
/// 0 when the file is missing, empty, shorter than 14 bytes or cannot be mapped, and when
/// the declared size is one UnPackFile refuses (above 2^31 - 1, or more than the file's
/// stream can produce).
int GetUnpFileSize(std::string_view src);

/// Unpacks the packed item `packed` held in memory into file `dst`, exactly as UnPackFile
/// does from a file (same handler calls, same result, `dst` removed on failure).
int UnpackItemToFile(std::string_view dst, std::span<const std::uint8_t> packed,
                     const ProgressHandler& handler = {}, PackError* error = nullptr);

}  // namespace qor::archive
