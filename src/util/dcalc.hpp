// The formula language of coefficients and quantities: checking a formula with the
// position of its first fault, evaluating it, and printing it with values substituted.
//
// Notation of estimate documents: the comma is the decimal separator; "+" "-" add and
// subtract; ".", "X", "x", "Х", "х" multiply; "/" and ":" divide; "^", "C", "c", "С", "с"
// raise to a power. Functions: M (absolute value), Ц (floor), R<digit> (rounding to that
// many decimals), each with a bracket or applied to the single next operand; V(...) is 1
// for a non-zero argument, W(...) for a zero one; S(name[a_b;c]) is 1 when the variable
// lies in one of the closed intervals or equals one of the values. "=" is skipped. Any
// other character starts a variable name, which the caller's callback reads.
//
// Formulas are 1251 texts held in std::string, so a callback can rely on the terminating
// zero byte after the text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qor::util {

/// Reads a variable name for CheckExpression. Called with `cursor` at the name's first
/// character and `position` at its 1-based position; advances both past the name (never
/// beyond the terminating zero) and returns true when the name is invalid, having reported
/// the fault itself. A callback that consumes nothing is treated as fault 35.
using CheckNameFn = std::function<bool(const char*& cursor, int& position)>;

/// Reads a variable for CalcExpression and CalcPod: called with `cursor` at the name,
/// advances past it and returns its value. A callback that consumes nothing is taken to
/// have consumed one character.
using ValueFn = std::function<double(const char*& cursor)>;

/// Notation argument of CheckExpression.
inline constexpr char kNotationPoint = 0;  ///< "." multiplies, C raises
inline constexpr char kNotationX = 1;      ///< X multiplies, "^" raises
inline constexpr char kNotationBoth = 2;   ///< all of them (any other value counts as this)

/// Capacity of the evaluator's value stack; a formula needing more is rejected.
inline constexpr int kValueStackSize = 50;
/// Capacity of the evaluator's operator stack: enough for any formula of up to 500
/// characters (each character pushes at most one operator).
inline constexpr int kOperatorStackSize = 512;

/// Checks `formula`. Returns 0 when it is valid, otherwise the 1-based position of the
/// character at which the first fault was found (the length + 1 for a fault found at the
/// end). The fault's message number (22 to 26, 35, 37, 38) is shown in the message window
/// when `err` is negative on entry, and stored into `err` as 900 + number otherwise; a
/// fault of a variable name is reported by `checkName` itself. `variablesAllowed` false
/// forbids variables and S. Never throws for a syntax fault; a number that ends with its
/// decimal comma ("2+5,") is fault 22, any other malformed number ("1,2,3", ",") fault 26.
int CheckExpression(const std::string& formula, const CheckNameFn& checkName, int& err,
                    char notation, bool variablesAllowed);

/// The outcome of an evaluation.
struct CalcOutcome {
  double value = 0;  ///< the result; 0 after a fault
  int fault = 0;     ///< 0, or the message number: 22 (number ending with its decimal
                     ///< comma), 26 (other malformed number, variable without a value
                     ///< callback), 27 (division by zero, also zero to a negative
                     ///< power), 28 (zero to the power zero), 29 (negative base, fractional
                     ///< exponent)
};

/// Evaluates `formula` without showing anything. Operator precedence: power, then
/// multiplication and division, then addition and subtraction, each left to right.
/// Throws ZError (number 99) "Превышение размерности стека при вычислении выражения" when
/// the value stack (50) or the operator stack overflows. A formula that CheckExpression
/// rejects gives an unspecified value but is never read beyond its end.
CalcOutcome EvaluateExpression(const std::string& formula, const ValueFn& value);

/// Evaluates `formula`; 0 on an arithmetic fault, which is shown through OutErr with
/// `subject` as its parameter when `showErrors` is true. Throws as EvaluateExpression.
double CalcExpression(const std::string& formula, std::string_view subject, bool showErrors,
                      const ValueFn& value);

/// Sets `out` to `formula` with every variable replaced by its value (see FormatPodValue)
/// and returns it. Operators, brackets, functions, numbers and S interval lists are copied
/// as written. Without a callback, variable characters are copied unchanged.
std::string& CalcPod(const std::string& formula, const ValueFn& value, std::string& out);

/// A value as CalcPod writes it: rounded to 9 decimals, comma separator, trailing zeros
/// and a bare comma dropped ("2,5", "-3", "0,000000001").
std::string FormatPodValue(double value);

}  // namespace qor::util
