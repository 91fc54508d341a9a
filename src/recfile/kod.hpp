// Scrambling of composite record files: the self-inverse XOR transform and its keys.
#pragma once

#include <cstdint>

namespace qor::recfile {

/// Key base of the 8-byte header of a scrambled composite file: the header is scrambled
/// with S × (FikAdrHeader + 1). A setting of the library: the host application stores the
/// product's value before it opens scrambled files. Default 0 (key = S).
extern std::uint32_t FikAdrHeader;

/// Key base of the logical-file table of a scrambled composite file: the table is
/// scrambled with S × (FikAdrLogInfo + 1). A setting like FikAdrHeader. Default 0.
extern std::uint32_t FikAdrLogInfo;

/// XORs `length` bytes at `buffer` in place with `key`: every whole group of 4 bytes with
/// k16 × 65537 (k16 = key mod 65536) as a little-endian u32, then 2 remaining bytes with
/// k16 as a little-endian u16, then a last byte with the key's low byte. Applying it twice
/// with the same key restores the bytes.
void KodDekodXor(void* buffer, std::uint32_t length, std::uint32_t key);

/// Key of the header of a file scrambled with parameter `s` (arithmetic modulo 2^32).
std::uint32_t HeaderKey(int s);
/// Key of the logical-file table of a file scrambled with parameter `s`.
std::uint32_t LogInfoKey(int s);
/// Key of the record at `address` in a file scrambled with parameter `s`: the address
/// shifted right by the low five bits of `s`.
std::uint32_t RecordKey(std::uint32_t address, int s);

}  // namespace qor::recfile
