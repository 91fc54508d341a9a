// `qor calc FORMULA`: checks a formula, evaluates it and prints it with values substituted.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/cfg.hpp"
#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/output.hpp"
#include "util/dcalc.hpp"
#include "util/dcalc_lex.hpp"

namespace qor::tool {
namespace {

constexpr int kUndefinedIdentifier = 31;  // "Неопределенный идентификатор $"
constexpr int kIdentifierNeedsLetter = 36;  // "Идентификатор должен начинаться с буквы"

struct CalcOptions {
  std::string formula;
  int notation = 2;
  std::vector<std::string> vars;
};

// A letter of a name: Latin, or any 1251 letter (bytes from 0xC0, and Ё ё Є є І і Ї ї Ґ ґ).
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8 ||
         c == 0xAA || c == 0xBA || c == 0xB2 || c == 0xB3 || c == 0xAF || c == 0xBF || c == 0xA5 ||
         c == 0xB4;
}

bool IsNameChar(unsigned char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// True when the formula language reads `c` as something other than the start of a name.
bool StartsElement(unsigned char c) {
  using namespace util::calc;  // NOLINT(google-build-using-namespace)
  return IsNumberChar(c) || BinaryOp(c) != kOpNone || FunctionOp(c) != kOpNone || IsSelect(c) ||
         c == '(' || c == ')' || c == '=' || c == '[';
}

// The variables given on the command line, read by the longest name at the cursor.
class VariableTable {
 public:
  // Parses NAME=VALUE (UTF-8; the value with a comma or a point). Throws CLI::ValidationError.
  void Add(const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
      throw CLI::ValidationError("--var", "expected NAME=VALUE, got '" + assignment + "'");
    }
    const std::string name = FromArg(assignment.substr(0, eq));
    if (StartsElement(static_cast<unsigned char>(name[0]))) {
      throw CLI::ValidationError(
          "--var", "the name '" + assignment.substr(0, eq) +
                       "' begins with a character the formula reads as a number, operator, "
                       "bracket or function");
    }
    std::string number = assignment.substr(eq + 1);
    for (char& ch : number) {
      if (ch == ',') ch = '.';
    }
    double value = 0;
    const char* first = number.data();
    if (!number.empty() && number[0] == '+') ++first;
    const auto res = std::from_chars(first, number.data() + number.size(), value);
    if (number.empty() || res.ec != std::errc() || res.ptr != number.data() + number.size() ||
        !std::isfinite(value)) {
      throw CLI::ValidationError("--var", "'" + assignment.substr(eq + 1) + "' is not a number");
    }
    values_[name] = value;
  }

  std::size_t Match(const char* cursor) const {
    std::size_t best = 0;
    for (const auto& [name, value] : values_) {
      if (name.size() > best && std::string_view(cursor).starts_with(name)) best = name.size();
    }
    return best;
  }

  double Value(const char* cursor, std::size_t length) const {
    return values_.at(std::string(cursor, length));
  }

 private:
  std::map<std::string, double> values_;
};

// A fault reported by the name check: message number, its parameter, 1-based position.
struct NameFault {
  int number = 0;
  std::string parameter;
  int position = 0;
};

// Prints the formula, a caret under the fault and the message with its position.
void PrintFault(const std::string& formula, int position, const std::string& message) {
  PrintError(formula);
  PrintError(std::string(static_cast<std::size_t>(position > 0 ? position - 1 : 0), ' ') + "^");
  std::string text = message;
  for (char& ch : text) {
    if (ch == '#') ch = '\n';
  }
  PrintError(text + " (позиция "_cp.str() + std::to_string(position) + ")");
}

void RunCalc(const CalcOptions& o) {
  config::Cfg[config::kCfgMsgLang] = 1;  // messages in Russian
  VariableTable table;
  for (const std::string& v : o.vars) table.Add(v);
  const std::string formula = FromArg(o.formula);

  NameFault nameFault;
  const util::CheckNameFn checkName = [&](const char*& cursor, int& position) {
    const std::size_t n = table.Match(cursor);
    if (n > 0) {
      cursor += n;
      position += static_cast<int>(n);
      return false;
    }
    std::size_t length = 0;
    while (cursor[length] != '\0' && IsNameChar(static_cast<unsigned char>(cursor[length]))) {
      ++length;
    }
    const bool letter = IsLetter(static_cast<unsigned char>(cursor[0]));
    nameFault = {letter ? kUndefinedIdentifier : kIdentifierNeedsLetter,
                 std::string(cursor, letter ? length : 1), position};
    return true;
  };
  int err = 0;
  const int position =
      util::CheckExpression(formula, checkName, err, static_cast<char>(o.notation), true);
  if (position != 0) {
    const std::string message = err >= 900
                                    ? messages::creat_msg("", err - 900)
                                    : messages::creat_msg(nameFault.parameter, nameFault.number);
    PrintFault(formula, position, message);
    throw ExitCode{1};
  }

  const util::ValueFn value = [&table](const char*& cursor) {
    const std::size_t n = table.Match(cursor);
    const double v = n > 0 ? table.Value(cursor, n) : 0.0;
    cursor += n > 0 ? n : 1;
    return v;
  };
  util::CalcOutcome outcome;
  try {
    outcome = util::EvaluateExpression(formula, value);
  } catch (const messages::ZError& e) {
    PrintError(messages::creat_msg(e.Message(), e.Number()));
    throw ExitCode{1};
  }
  std::string substituted;
  util::CalcPod(formula, value, substituted);
  PrintLine(substituted);
  if (outcome.fault != 0) {
    PrintError(messages::creat_msg(formula, outcome.fault));
    throw ExitCode{1};
  }
  PrintLine("= " + util::FormatPodValue(outcome.value));
}

}  // namespace

void AddCalcCommand(CLI::App& app) {
  auto options = std::make_shared<CalcOptions>();
  CLI::App* cmd = app.add_subcommand(
      "calc",
      "Check and evaluate a formula of the product's formula language, print it with the\n"
      "variables' values substituted and then its value. A comma separates decimals;\n"
      "'.', X or Х multiply, '/' and ':' divide, C, С or '^' raise to a power; M, Ц, R<d>,\n"
      "V, W and S(name[a_b;c]) are functions. A fault prints the message and its position\n"
      "and ends with exit code 1.");
  cmd->add_option("FORMULA", options->formula, "The formula (UTF-8)")->required();
  cmd->add_option("--notation", options->notation,
                  "0: '.' multiplies and C raises; 1: X multiplies and '^' raises; 2: both")
      ->check(CLI::Range(0, 2))
      ->capture_default_str();
  cmd->add_option("--var", options->vars,
                  "A variable as NAME=VALUE (repeatable); the name must not begin with a\n"
                  "digit, an operator, a bracket or a function letter")
      ->allow_extra_args(false);
  cmd->callback([options] { RunCalc(*options); });
}

}  // namespace qor::tool
