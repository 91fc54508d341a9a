// Lexical classes of the formula language: operators, function letters, numbers.
#include "util/dcalc_lex.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace qor::util::calc {
namespace {

// Cyrillic letters of the language in code page 1251.
constexpr unsigned char kCyrKhaUpper = 0xD5;  // Х
constexpr unsigned char kCyrKhaLower = 0xF5;  // х
constexpr unsigned char kCyrEsUpper = 0xD1;   // С
constexpr unsigned char kCyrEsLower = 0xF1;   // с
constexpr unsigned char kCyrEmUpper = 0xCC;   // М
constexpr unsigned char kCyrEmLower = 0xEC;   // м
constexpr unsigned char kCyrTseUpper = 0xD6;  // Ц
constexpr unsigned char kCyrTseLower = 0xF6;  // ц

bool IsXSign(unsigned char c) {
  return c == 'X' || c == 'x' || c == kCyrKhaUpper || c == kCyrKhaLower;
}

bool IsCSign(unsigned char c) {
  return c == 'C' || c == 'c' || c == kCyrEsUpper || c == kCyrEsLower;
}

}  // namespace

int Priority(std::uint8_t op) {
  switch (op) {
    case kOpNone:
      return 7;
    case kOpAdd:
    case kOpSub:
      return 4;
    case kOpMul:
    case kOpDiv:
      return 5;
    case kOpPow:
      return 6;
    case kOpBottom:
      return 0;
    case kOpEnd:
      return 1;
    case kOpClose:
      return 3;
    case kOpOpen:
      return 2;
    default:
      return 3;  // the functions
  }
}

std::uint8_t BinaryOp(unsigned char c) {
  if (c == '+') return kOpAdd;
  if (c == '-') return kOpSub;
  if (c == '.' || IsXSign(c)) return kOpMul;
  if (c == '/' || c == ':') return kOpDiv;
  if (c == '^' || IsCSign(c)) return kOpPow;
  return kOpNone;
}

bool NotationAllows(unsigned char c, char notation) {
  const bool point = c == '.' || IsCSign(c);
  const bool x = IsXSign(c) || c == '^';
  if (notation == 0) return !x;
  if (notation == 1) return !point;
  return true;
}

std::uint8_t FunctionOp(unsigned char c) {
  if (c == 'M' || c == 'm' || c == kCyrEmUpper || c == kCyrEmLower) return kOpAbs;
  if (c == kCyrTseUpper || c == kCyrTseLower) return kOpFloor;
  if (c == 'R' || c == 'r') return kOpRound;
  if (c == 'V' || c == 'v') return kOpNonZero;
  if (c == 'W' || c == 'w') return kOpZero;
  return kOpNone;
}

bool IsSelect(unsigned char c) {
  return c == 'S' || c == 's';
}

bool StartsSignedNumber(std::string_view text) {
  return text.size() >= 2 && (text[0] == '+' || text[0] == '-') &&
         IsNumberChar(static_cast<unsigned char>(text[1]));
}

Number ReadNumber(std::string_view text, bool signAllowed) {
  Number n;
  std::size_t i = 0;
  bool negative = false;
  if (signAllowed && StartsSignedNumber(text)) {
    negative = text[0] == '-';
    i = 1;
  }
  const std::size_t digitsFrom = i;
  int digits = 0;
  int commas = 0;
  while (i < text.size() && IsNumberChar(static_cast<unsigned char>(text[i]))) {
    if (text[i] == ',') {
      ++commas;
    } else {
      ++digits;
    }
    ++i;
  }
  if (i == digitsFrom) return n;  // no number here
  n.length = i;
  n.fault = kFaultBadNumber;
  if (digits == 0 || commas > 1) return n;
  if (text[i - 1] == ',') {
    n.fault = kFaultTrailingComma;
    return n;
  }
  // The digits in the C locale's form, converted exactly (round to nearest).
  std::string plain(text.substr(digitsFrom, i - digitsFrom));
  for (char& ch : plain) {
    if (ch == ',') ch = '.';
  }
  if (plain.front() == '.') plain.insert(plain.begin(), '0');  // ",5" is 0.5
  double v = 0;
  const auto res =
      std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size() || !std::isfinite(v)) {
    return n;
  }
  n.fault = 0;
  n.value = negative ? -v : v;
  return n;
}

}  // namespace qor::util::calc
