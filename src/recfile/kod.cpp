// The scrambling transform of composite record files and the key settings.
#include "recfile/kod.hpp"

#include <cstddef>

namespace qor::recfile {

std::uint32_t FikAdrHeader = 0;
std::uint32_t FikAdrLogInfo = 0;

void KodDekodXor(void* buffer, std::uint32_t length, std::uint32_t key) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t k16 = key & 0xFFFFu;
  const std::uint8_t k32Bytes[4] = {
      static_cast<std::uint8_t>(k16), static_cast<std::uint8_t>(k16 >> 8),
      static_cast<std::uint8_t>(k16), static_cast<std::uint8_t>(k16 >> 8)};
  std::uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    p[i] ^= k32Bytes[0];
    p[i + 1] ^= k32Bytes[1];
    p[i + 2] ^= k32Bytes[2];
    p[i + 3] ^= k32Bytes[3];
  }
  if (length - i >= 2) {
    p[i] ^= k32Bytes[0];
    p[i + 1] ^= k32Bytes[1];
    i += 2;
  }
  if (i < length) p[i] ^= static_cast<std::uint8_t>(key);
}

std::uint32_t HeaderKey(int s) {
  return static_cast<std::uint32_t>(s) * (FikAdrHeader + 1u);
}

std::uint32_t LogInfoKey(int s) {
  return static_cast<std::uint32_t>(s) * (FikAdrLogInfo + 1u);
}

std::uint32_t RecordKey(std::uint32_t address, int s) {
  return address >> (static_cast<std::uint32_t>(s) & 31u);
}

}  // namespace qor::recfile
