// Text codes and the table-driven hash: fmValueCash, fmCalcCash, fmHashSum.
#pragma once

#include <cstdint>

namespace qor::baselib {

/// 16-bit cyclic code (polynomial 0x4003, start (n XOR 0xFFFF), final XOR 0xFFFF) of the
/// first `n` bytes of `text`, stopping early at a zero byte. When `text` is null, `n` is not
/// positive or the first byte is zero, the result is `n` itself.
int fmValueCash(const char* text, int n);

/// 32-bit code of a text: lowest byte the text's first byte, bits 8-23 fmValueCash(text, n),
/// highest byte n modulo 256. `n` 0 means the length up to the terminating zero; the result
/// is 0 for a null text or a length that is still 0.
std::uint32_t fmCalcCash(const char* text, int n);

/// 32-bit table-driven hash of `n` bytes; 0 for an empty block (or a null pointer with
/// `n` not positive).
std::uint32_t fmHashSum(const void* data, int n);

}  // namespace qor::baselib
