// CalcExpression: operator-precedence evaluation of a formula with a value stack and an
// operator stack.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "util/dcalc.hpp"
#include "util/dcalc_lex.hpp"
#include "util/fun_math.hpp"
#include "util/num_conv.hpp"

namespace qor::util {
namespace {

using namespace calc;  // NOLINT(google-build-using-namespace)

constexpr int kDivisionByZero = 27;
constexpr int kZeroToZero = 28;
constexpr int kNegativeToFraction = 29;
constexpr int kNoValue = 26;  // a variable with no value callback, as the checker has it

// Leaves the evaluation at the first arithmetic fault.
struct Fault {
  int number;
};

[[noreturn]] void Overflow() {
  throw messages::ZError("Превышение размерности стека при вычислении выражения"_cp,
                         messages::kMsgOwnText);
}

class Evaluator {
 public:
  Evaluator(const std::string& formula, const ValueFn& value)
      : p_(formula.c_str()), end_(p_ + formula.size()), value_(value) {}

  CalcOutcome Run() {
    try {
      PushOp(kOpBottom);
      while (p_ < end_) Step();
      Reduce(kOpEnd);
      return {values_ > 0 ? stack_[0] : 0.0, 0};
    } catch (const Fault& f) {
      return {0.0, f.number};
    }
  }

 private:
  unsigned char At(const char* at) const { return at < end_ ? static_cast<unsigned char>(*at) : 0; }
  std::string_view Rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  void PushValue(double v) {
    if (values_ == kValueStackSize) Overflow();
    stack_[values_++] = v;
  }
  // A missing operand (only in formulas the checker rejects) counts as 0.
  double PopValue() { return values_ > 0 ? stack_[--values_] : 0.0; }
  void PushOp(std::uint8_t op) {
    if (values_ == kValueStackSize || ops_ == kOperatorStackSize) Overflow();
    opStack_[ops_++] = op;
  }

  void Step() {
    const unsigned char c = At(p_);
    if (c == '=') {
      operandSeen_ = true;
      ++p_;
      return;
    }
    if (IsNumberChar(c)) {
      PushValue(Number(false));
      operandSeen_ = true;
      return;
    }
    if (c == '(') {
      PushOp(kOpOpen);
      operandSeen_ = false;
      ++p_;
      return;
    }
    if (c == ')') {
      Reduce(kOpClose);
      operandSeen_ = true;
      ++p_;
      return;
    }
    const std::uint8_t op = BinaryOp(c);
    if (op == kOpPow) {
      ++p_;
      Reduce(kOpPow);
      operandSeen_ = true;
      return;
    }
    if (op != kOpNone) {
      if (!operandSeen_ && (op == kOpAdd || op == kOpSub)) PushValue(0);  // a leading sign
      ++p_;
      Reduce(op);
      if (StartsSignedNumber(Rest())) {
        PushValue(Number(true));
        operandSeen_ = true;
      }
      return;
    }
    const std::uint8_t fn = FunctionOp(c);
    if (fn != kOpNone) {
      const int letters = fn == kOpRound ? 2 : 1;
      if (fn == kOpRound && !IsDigit(At(p_ + 1))) {
        ++p_;  // "R" without its digit: skipped
        return;
      }
      if (At(p_ + letters) == '(') {
        if (fn == kOpRound) PushValue(At(p_ + 1) - '0');
        PushOp(fn);
        operandSeen_ = false;
        p_ += letters + 1;
        return;
      }
      if (fn == kOpNonZero || fn == kOpZero) {
        ++p_;  // a test without its bracket: skipped
        return;
      }
    }
    PushValue(Operand());
    operandSeen_ = true;
  }

  // Reduces for incoming operator `k`: unless k is "(" or a function, applies stacked
  // operators of priority >= k's. A function opener acts as its own "(": once applied it
  // leaves a "(" behind, which the function's ")" then removes. Finally pushes k, or for
  // ")" removes the matching "(".
  void Reduce(std::uint8_t k) {
    if (k < kOpOpen) {
      while (ops_ > 0 && Priority(opStack_[ops_ - 1]) >= Priority(k)) {
        Apply(opStack_[--ops_]);
      }
    }
    if (k != kOpClose) {
      PushOp(k);
    } else if (ops_ > 0 && opStack_[ops_ - 1] == kOpOpen) {
      --ops_;
    }
  }

  void Apply(std::uint8_t op) {
    switch (op) {
      case kOpAdd:
      case kOpSub:
      case kOpMul:
      case kOpDiv:
      case kOpPow: {
        const double right = PopValue();
        const double left = PopValue();
        PushValue(Binary(op, left, right));
        return;
      }
      case kOpAbs:
      case kOpFloor:
      case kOpNonZero:
      case kOpZero:
        PushValue(Unary(op, PopValue()));
        PushOp(kOpOpen);  // the function's own ")" removes it
        return;
      case kOpRound: {
        const double v = PopValue();
        const double digits = PopValue();
        PushValue(round(v, TruncToInt(digits)));
        PushOp(kOpOpen);
        return;
      }
      default:  // "(" is discarded; nothing else is ever stacked below the sentinel
        return;
    }
  }

  static double Binary(std::uint8_t op, double left, double right) {
    switch (op) {
      case kOpAdd:
        return left + right;
      case kOpSub:
        return left - right;
      case kOpMul:
        return left * right;
      case kOpDiv:
        if (std::fabs(right) < MinRound) throw Fault{kDivisionByZero};
        return left / right;
      default: {
        const bool zeroBase = std::fabs(left) < MinRound;
        if (zeroBase && std::fabs(right) < MinRound) throw Fault{kZeroToZero};
        if (left < 0 && right != std::floor(right)) throw Fault{kNegativeToFraction};
        // Zero to a negative power divides by zero.
        if (zeroBase && right < 0) throw Fault{kDivisionByZero};
        return std::pow(left, right);
      }
    }
  }

  static double Unary(std::uint8_t op, double v) {
    switch (op) {
      case kOpAbs:
        return std::fabs(v);
      case kOpFloor:
        return std::floor(v);
      case kOpNonZero:
        return std::fabs(v) < MinRound ? 0.0 : 1.0;
      default:
        return std::fabs(v) < MinRound ? 1.0 : 0.0;
    }
  }

  // The number at the cursor (with its sign when `signed`); a malformed one is a fault.
  double Number(bool withSign) {
    const calc::Number n = ReadNumber(Rest(), withSign);
    if (n.length == 0) {
      ++p_;
      return 0;
    }
    if (n.fault != 0) throw Fault{n.fault};
    p_ += n.length;
    return n.value;
  }

  // An operand: bracket-less functions applied to the number, S(...) or variable after
  // them (read without recursion, so a long chain cannot exhaust the call stack).
  double Operand() {
    std::vector<std::pair<std::uint8_t, int>> chain;  // function, digits for R
    for (;;) {
      while (p_ < end_ && *p_ == '=') ++p_;
      const std::uint8_t fn = FunctionOp(At(p_));
      if (fn != kOpAbs && fn != kOpFloor && fn != kOpRound) break;
      if (fn == kOpRound && !IsDigit(At(p_ + 1))) break;
      const int letters = fn == kOpRound ? 2 : 1;
      if (At(p_ + letters) == '(') break;
      chain.emplace_back(fn, fn == kOpRound ? At(p_ + 1) - '0' : 0);
      p_ += letters;
    }
    double v = 0;
    const unsigned char c = At(p_);
    if (p_ >= end_) {
      v = 0;
    } else if (IsNumberChar(c)) {
      v = Number(false);
    } else if (IsSelect(c) && At(p_ + 1) == '(') {
      v = Select();
    } else {
      v = Variable();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      v = it->first == kOpRound ? round(v, it->second) : Unary(it->first, v);
    }
    return v;
  }

  double Variable() {
    if (!value_) throw Fault{kNoValue};
    const char* cursor = p_;
    const double v = value_(cursor);
    p_ = cursor <= p_ ? p_ + 1 : (cursor > end_ ? end_ : cursor);
    return v;
  }

  // S(name[a_b;c]): 1 when the variable lies in one of the intervals, else 0.
  double Select() {
    p_ += 2;
    const double v = p_ < end_ ? Variable() : 0.0;
    bool found = false;
    if (At(p_) == '[') {
      ++p_;
      while (p_ < end_ && *p_ != ']' && *p_ != ')') {
        const calc::Number a = ReadNumber(Rest(), true);
        if (a.length == 0) break;
        p_ += a.length;
        calc::Number b = a;
        if (At(p_) == '_') {
          ++p_;
          b = ReadNumber(Rest(), true);
          p_ += b.length;
        }
        if (a.fault == 0 && b.fault == 0 && v - a.value >= 0 && !(v - b.value > 0)) found = true;
        if (At(p_) != ';') break;
        ++p_;
      }
    }
    while (p_ < end_ && *p_ != ')') ++p_;  // to the end of the call
    if (p_ < end_) ++p_;
    return found ? 1.0 : 0.0;
  }

  const char* p_;
  const char* end_;
  const ValueFn& value_;
  std::array<double, kValueStackSize> stack_{};
  int values_ = 0;
  std::array<std::uint8_t, kOperatorStackSize> opStack_{};
  int ops_ = 0;
  bool operandSeen_ = false;
};

}  // namespace

CalcOutcome EvaluateExpression(const std::string& formula, const ValueFn& value) {
  return Evaluator(formula, value).Run();
}

double CalcExpression(const std::string& formula, std::string_view subject, bool showErrors,
                      const ValueFn& value) {
  const CalcOutcome outcome = EvaluateExpression(formula, value);
  if (outcome.fault != 0) {
    if (showErrors) messages::OutErr(subject, outcome.fault);
    return 0;
  }
  return outcome.value;
}

}  // namespace qor::util
