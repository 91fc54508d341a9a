// CheckExpression: the left-to-right state machine that finds a formula's first fault.
#include <string>

#include "messages/zmsg.hpp"
#include "util/dcalc.hpp"
#include "util/dcalc_lex.hpp"

namespace qor::util {
namespace {

using namespace calc;  // NOLINT(google-build-using-namespace)

// Message numbers of the checker's faults.
constexpr int kBadOperation = 23;    // "Недопустимый символ операции"
constexpr int kNoOpenBracket = 24;   // "Отсутствует открывающая скобка"
constexpr int kNoCloseBracket = 25;  // "Отсутствует закрывающая скобка"
constexpr int kBadNumber = 26;       // "Ошибка в записи числа"
constexpr int kBadVariable = 35;     // "Ошибка в записи переменной"
constexpr int kBadSelectUse = 37;  // "Недопустимое использование функции S"
constexpr int kBadIntervals = 38;  // "Были ошибки в задании промежутков функции выбор (S)"

// Where the checker stands: what the previous element was.
enum class State {
  kStart,    // nothing yet
  kOperand,  // a number, variable, S(...) or a bracket-less function with its operand
  kBinary,   // a binary operator other than power, or a sign at the start or after "("
  kPower,    // the power operator
  kOpen,     // "(" or a function opener such as "M(" or "R2("
  kClose,    // ")"
};

// Thrown inside the checker to leave it with a position; never escapes CheckExpression.
struct Stop {
  int position;
};

class Checker {
 public:
  Checker(const std::string& formula, const CheckNameFn& checkName, int& err, char notation,
          bool variablesAllowed)
      : begin_(formula.c_str()),
        p_(begin_),
        end_(begin_ + formula.size()),
        checkName_(checkName),
        err_(err),
        show_(err < 0),
        notation_(notation),
        variablesAllowed_(variablesAllowed) {}

  int Run() {
    try {
      while (p_ < end_) Step();
      if (depth_ > 0) Fault(kNoCloseBracket, end_);
      if (ExpectsOperand()) Fault(kBadOperation, end_);
      return 0;
    } catch (const Stop& stop) {
      return stop.position;
    }
  }

 private:
  int PositionOf(const char* at) const { return static_cast<int>(at - begin_) + 1; }
  unsigned char At(const char* at) const { return at < end_ ? static_cast<unsigned char>(*at) : 0; }
  bool ExpectsOperand() const {
    return state_ == State::kStart || state_ == State::kBinary || state_ == State::kPower ||
           state_ == State::kOpen;
  }

  // Reports fault `number` found at `at` and leaves the checker.
  [[noreturn]] void Fault(int number, const char* at) {
    if (show_) {
      messages::OutErr("", number);
    } else {
      err_ = 900 + number;
    }
    throw Stop{PositionOf(at)};
  }

  void Step() {
    const unsigned char c = At(p_);
    if (c == '=') {
      ++p_;
    } else if (ExpectsOperand()) {
      OperandOrOpener(c);
    } else {
      AfterOperand(c);
    }
  }

  // After an operand or ")": an operator, ")" or "=" may follow.
  void AfterOperand(unsigned char c) {
    const std::uint8_t op = BinaryOp(c);
    if (op != kOpNone) {
      if (!NotationAllows(c, notation_)) Fault(kBadOperation, p_);
      state_ = op == kOpPow ? State::kPower : State::kBinary;
      ++p_;
    } else if (c == ')') {
      if (depth_ == 0) Fault(kNoOpenBracket, p_);
      --depth_;
      state_ = State::kClose;
      ++p_;
    } else if (IsSelect(c) && !variablesAllowed_) {
      Fault(kBadSelectUse, p_);
    } else {
      Fault(kBadOperation, p_);  // "(", a function, a number or a name after an operand
    }
  }

  // Where an operand is expected: an operand, an opener, or a sign.
  void OperandOrOpener(unsigned char c) {
    if (IsNumberChar(c) || (state_ == State::kBinary && StartsSignedNumber(Rest()))) {
      ReadNumberHere(state_ == State::kBinary);
      return;
    }
    const std::uint8_t op = BinaryOp(c);
    if (op != kOpNone) {
      if (!NotationAllows(c, notation_)) Fault(kBadOperation, p_);
      const bool sign =
          (op == kOpAdd || op == kOpSub) && (state_ == State::kStart || state_ == State::kOpen);
      if (!sign) Fault(kBadNumber, p_);  // no operand before the operator
      state_ = State::kBinary;
      ++p_;
      return;
    }
    if (c == '(') {
      Open(1);
      return;
    }
    if (c == ')') {
      if (state_ == State::kStart && depth_ == 0) Fault(kNoOpenBracket, p_);
      Fault(kBadOperation, p_);
    }
    if (FunctionOp(c) != kOpNone) {
      Function();
      return;
    }
    Operand();
  }

  std::string_view Rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  void Open(int length) {
    ++depth_;
    state_ = State::kOpen;
    p_ += length;
  }

  void ReadNumberHere(bool signAllowed) {
    const Number n = ReadNumber(Rest(), signAllowed);
    if (n.fault != 0) Fault(n.fault, p_);
    p_ += n.length;
    state_ = State::kOperand;
  }

  // A function letter where an operand is expected: an opener with its bracket, or a
  // chain of bracket-less functions and the operand they apply to.
  void Function() {
    const std::uint8_t op = FunctionOp(At(p_));
    const int letters = op == kOpRound ? 2 : 1;
    if (op == kOpRound && !IsDigit(At(p_ + 1))) Fault(kBadNumber, p_ + 1);
    if (At(p_ + letters) == '(') {
      Open(letters + 1);
      return;
    }
    if (op == kOpNonZero || op == kOpZero) Fault(kNoOpenBracket, p_ + 1);
    p_ += letters;
    // Further bracket-less functions, then the operand itself.
    for (;;) {
      while (At(p_) == '=' && p_ < end_) ++p_;
      const unsigned char c = At(p_);
      if (p_ >= end_) Fault(kBadOperation, end_);
      const std::uint8_t next = FunctionOp(c);
      if (next == kOpNone) break;
      const int n = next == kOpRound ? 2 : 1;
      if (next == kOpRound && !IsDigit(At(p_ + 1))) Fault(kBadNumber, p_ + 1);
      if (next == kOpNonZero || next == kOpZero || At(p_ + n) == '(') {
        Fault(kBadOperation, p_);  // a bracket call is not a single operand
      }
      p_ += n;
    }
    if (At(p_) == '(') Fault(kBadOperation, p_);
    if (IsNumberChar(At(p_))) {
      ReadNumberHere(false);
    } else {
      Operand();
    }
  }

  // A number, S(...) or a variable name where an operand is expected.
  void Operand() {
    const unsigned char c = At(p_);
    if (IsNumberChar(c)) {
      ReadNumberHere(false);
    } else if (IsSelect(c)) {
      Select();
    } else {
      Variable();
    }
  }

  // Lets the callback read the variable name at the cursor.
  void Variable() {
    if (!variablesAllowed_) Fault(kBadOperation, p_);
    if (!checkName_) Fault(kBadNumber, p_);
    const char* start = p_;
    const char* cursor = p_;
    int position = PositionOf(p_);
    if (checkName_(cursor, position)) throw Stop{position < 1 ? 1 : position};
    if (cursor <= start || cursor < begin_) Fault(kBadVariable, start);
    p_ = cursor > end_ ? end_ : cursor;
    state_ = State::kOperand;
  }

  // S(name[a_b;c;...]).
  void Select() {
    if (!variablesAllowed_) Fault(kBadSelectUse, p_);
    if (At(p_ + 1) != '(') Fault(kNoOpenBracket, p_ + 1);
    p_ += 2;
    if (!checkName_) Fault(kBadNumber, p_);
    Variable();
    if (At(p_) != '[') Fault(kBadIntervals, p_);
    ++p_;
    for (;;) {
      Bound();
      if (At(p_) == '_') {
        ++p_;
        Bound();
      }
      const unsigned char c = At(p_);
      if (c == ']') break;
      if (c != ';') Fault(kBadIntervals, p_);
      ++p_;
    }
    ++p_;
    if (At(p_) != ')') Fault(kNoCloseBracket, p_);
    ++p_;
    state_ = State::kOperand;
  }

  // One bound of an S interval: a number, optionally signed.
  void Bound() {
    const Number n = ReadNumber(Rest(), true);
    if (n.length == 0 || n.fault != 0) Fault(kBadIntervals, p_);
    p_ += n.length;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const CheckNameFn& checkName_;
  int& err_;
  bool show_;
  char notation_;
  bool variablesAllowed_;
  State state_ = State::kStart;
  int depth_ = 0;
};

}  // namespace

int CheckExpression(const std::string& formula, const CheckNameFn& checkName, int& err,
                    char notation, bool variablesAllowed) {
  return Checker(formula, checkName, err, notation, variablesAllowed).Run();
}

}  // namespace qor::util
