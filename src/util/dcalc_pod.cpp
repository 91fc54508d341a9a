// CalcPod: the printable form of a formula with every variable replaced by its value.
#include <string>

#include "util/dcalc.hpp"
#include "util/dcalc_lex.hpp"
#include "util/fun_math.hpp"

namespace qor::util {

std::string FormatPodValue(double value) {
  std::string text = FormatFixedComma(round(value, 9), 9);
  text.resize(TrimDecimalZeros(text).size());
  return text;
}

std::string& CalcPod(const std::string& formula, const ValueFn& value, std::string& out) {
  using namespace calc;  // NOLINT(google-build-using-namespace)
  out.clear();
  const char* p = formula.c_str();
  const char* const end = p + formula.size();
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == 'R' || c == 'r') {
      out += *p++;
      if (p < end && IsDigit(static_cast<unsigned char>(*p))) out += *p++;
    } else if (c == '[') {
      while (p < end && *p != ')') out += *p++;  // an S interval list as written
    } else if (BinaryOp(c) != kOpNone || FunctionOp(c) != kOpNone || IsSelect(c) || c == '(' ||
               c == ')' || c == '=' || IsNumberChar(c) || !value) {
      out += *p++;
    } else {
      const char* cursor = p;
      const double v = value(cursor);
      p = cursor <= p ? p + 1 : (cursor > end ? end : cursor);
      out += FormatPodValue(v);
    }
  }
  return out;
}

}  // namespace qor::util
