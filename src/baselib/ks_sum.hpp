// S_KSum: a checksum pair kept in one record, summed with CalcKSC.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::baselib {

/// One checksum pair, `Low` first, then `High`; both zero after construction.
struct S_KSum {
  std::uint32_t Low = 0;   ///< low word
  std::uint32_t High = 0;  ///< high word

  /// Zeroes the pair first when `reset` is set, then adds the block into it with CalcKSC.
  /// A length of 0 or below adds nothing.
  void Calc(const void* data, int length, bool reset);
  /// The same over the text's bytes (no terminator); an empty text adds nothing.
  void Calc(std::string_view text, bool reset);
};

static_assert(sizeof(S_KSum) == 8, "S_KSum is two 32-bit words");

}  // namespace qor::baselib
