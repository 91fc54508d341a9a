// The plain-text check over a block of memory.
#include "baselib/bsrec.hpp"

namespace qor::baselib {
namespace {

/// The library's character test: printable 1251 characters (blank and above, not DEL) and
/// the characters of the allowed set.
bool CharAccepted(std::uint8_t c, const std::uint8_t* set, std::uint32_t setLength) {
  if (c >= 0x20 && c != 0x7F) return true;
  for (std::uint32_t i = 0; i < setLength; ++i) {
    if (set[i] == c) return true;
  }
  return false;
}

}  // namespace

bool mftxCheckFileText(const std::uint8_t* text, std::uint32_t length, std::uint8_t first,
                       std::uint8_t second, const std::uint8_t* set, std::uint32_t setLength) {
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t c = text[i];
    if (c == first) continue;
    const bool lineEnd = c == '\r' || c == '\n';
    if (second != 0 && (c == second || lineEnd)) continue;
    if (second == 0 && lineEnd) {
      // A CR or LF directly followed by another is taken together with it.
      if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
      continue;
    }
    if (!CharAccepted(c, set, set ? setLength : 0)) return false;
  }
  return true;
}

}  // namespace qor::baselib
