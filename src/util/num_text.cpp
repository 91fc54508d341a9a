// Fixed-point text of a double with the comma as decimal separator, and its trimming.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/fun_math.hpp"

namespace qor::util {
namespace {

// Significant decimal digits a double carries.
constexpr int kSignificant = 15;
// Most decimals written; a double has no non-zero digit beyond its 15th significant one.
constexpr int kMaxDecimals = 400;

// Adds one unit at the last digit of `digits` (decimal characters); true when the carry
// ran out of the front ("999" became "000").
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

}  // namespace

std::string FormatFixedComma(double x, int decimals) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, kMaxDecimals);

  // |x| as 15 significant digits d.dddddddddddddd and a decimal exponent.
  char buffer[64];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                 std::chars_format::scientific, kSignificant - 1);
  const std::string_view sci(buffer, static_cast<std::size_t>(res.ptr - buffer));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char ch : sci.substr(0, e)) {
    if (ch != '.') digits += ch;
  }
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

  // Digits before the point: at least one, padding with leading zeros.
  int point = exponent + 1;
  if (point < 1) {
    digits.insert(0, static_cast<std::size_t>(1 - point), '0');
    point = 1;
  }
  const auto keep = static_cast<std::size_t>(point + decimals);
  if (keep < digits.size()) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up && IncrementDigits(digits)) {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  } else {
    digits.append(keep - digits.size(), '0');
  }

  std::string out;
  if (x < 0 && digits.find_first_not_of('0') != std::string::npos) out += '-';
  out.append(digits, 0, static_cast<std::size_t>(point));
  if (decimals > 0) {
    out += ',';
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
  }
  return out;
}

std::string_view TrimDecimalZeros(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return text;
  std::size_t end = text.size();
  while (end > comma + 1 && text[end - 1] == '0') --end;
  if (end == comma + 1) end = comma;
  return text.substr(0, end);
}

}  // namespace qor::util
