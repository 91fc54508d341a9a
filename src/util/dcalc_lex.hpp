// Lexical classes of the formula language shared by the checker, the evaluator and the
// printer: operator characters, function letters and numbers (1251 bytes).
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::util::calc {

/// Operator codes; their priorities are in Priority().
enum OpCode : std::uint8_t {
  kOpNone = 0,
  kOpAdd = 1,
  kOpSub = 2,
  kOpMul = 3,
  kOpDiv = 4,
  kOpPow = 5,
  kOpBottom = 6,
  kOpEnd = 7,
  kOpClose = 8,
  kOpOpen = 9,
  kOpAbs = 10,
  kOpFloor = 11,
  kOpRound = 12,
  kOpNonZero = 13,
  kOpZero = 14,
};

/// Evaluator priority of an operator code.
int Priority(std::uint8_t op);

/// The binary operator code of a character (kOpAdd .. kOpPow), or kOpNone.
std::uint8_t BinaryOp(unsigned char c);

/// True when the notation admits this multiplication or power character.
bool NotationAllows(unsigned char c, char notation);

/// The function code of a letter: kOpAbs (M m М м), kOpFloor (Ц ц), kOpRound (R r),
/// kOpNonZero (V v), kOpZero (W w); kOpNone for any other character.
std::uint8_t FunctionOp(unsigned char c);

/// True for S and s, the selection function.
bool IsSelect(unsigned char c);

inline bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
inline bool IsNumberChar(unsigned char c) {
  return IsDigit(c) || c == ',';
}

/// Message numbers of malformed numbers.
inline constexpr int kFaultTrailingComma = 22;  ///< the number ends with its separator
inline constexpr int kFaultBadNumber = 26;      ///< no digit, several commas, out of range

/// A number read from the text.
struct Number {
  std::size_t length = 0;  ///< characters it spans (0 when no number starts here)
  int fault = 0;           ///< 0, kFaultTrailingComma or kFaultBadNumber
  double value = 0;
};

/// Reads the run of digits and commas at the start of `text`, with an optional leading
/// sign when `signAllowed` ("+" or "-" directly followed by a digit or comma).
Number ReadNumber(std::string_view text, bool signAllowed);

/// True when `text` starts with "+" or "-" directly followed by a digit or comma.
bool StartsSignedNumber(std::string_view text);

}  // namespace qor::util::calc
