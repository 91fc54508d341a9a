// Matching of names against Windows folder-search masks.
#include "platform/wildcard.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"

namespace qor::platform {
namespace {

// The mask's tokens after the conversion the Windows search applies.
constexpr char kAnyRun = '*';
constexpr char kStarToLastDot = '<';  // "*" followed by "."
constexpr char kOneOrNone = '>';      // "?"
constexpr char kDotOrEnd = '"';       // "." followed by a wildcard or ending the mask

class Matcher {
 public:
  Matcher(std::string_view mask, std::string_view name) : name_(name) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const char c = mask[i];
      const char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
      Token token{static_cast<unsigned char>(c), false};
      if (c == '?') {
        token.symbol = kOneOrNone;
        token.special = true;
      } else if (c == '*') {
        token.symbol = next == '.' ? kStarToLastDot : kAnyRun;
        token.special = true;
      } else if (c == '.' && (next == '*' || next == '?' || next == '\0')) {
        token.symbol = kDotOrEnd;
        token.special = true;
      } else {
        token.symbol = Cp1251Upper(token.symbol);
      }
      tokens_.push_back(token);
    }
    lastDot_ = name.rfind('.');
    memo_.assign((tokens_.size() + 1) * (name.size() + 1), kUnknown);
  }

  bool Run() { return Match(0, 0); }

 private:
  struct Token {
    unsigned char symbol;
    bool special;
  };
  static constexpr std::int8_t kUnknown = -1;

  bool Match(std::size_t t, std::size_t n) {
    std::int8_t& slot = memo_[t * (name_.size() + 1) + n];
    if (slot == kUnknown) slot = Compute(t, n) ? 1 : 0;
    return slot == 1;
  }

  bool Compute(std::size_t t, std::size_t n) {
    if (t == tokens_.size()) return n == name_.size();
    const Token& token = tokens_[t];
    const bool atEnd = n == name_.size();
    if (!token.special) {
      return !atEnd && Cp1251Upper(static_cast<unsigned char>(name_[n])) == token.symbol &&
             Match(t + 1, n + 1);
    }
    switch (token.symbol) {
      case kAnyRun:
        return Match(t + 1, n) || (!atEnd && Match(t, n + 1));
      case kStarToLastDot:
        // Never swallows the last period of the name.
        return Match(t + 1, n) || (!atEnd && n != lastDot_ && Match(t, n + 1));
      case kOneOrNone:
        if (atEnd || name_[n] == '.') return Match(t + 1, n);
        return Match(t + 1, n + 1);
      case kDotOrEnd:
        if (atEnd) return Match(t + 1, n);
        return name_[n] == '.' && Match(t + 1, n + 1);
      default:
        return false;
    }
  }

  std::string_view name_;
  std::vector<Token> tokens_;
  std::size_t lastDot_;
  std::vector<std::int8_t> memo_;
};

}  // namespace

bool MatchMask(std::string_view mask, std::string_view name) {
  return Matcher(mask, name).Run();
}

}  // namespace qor::platform
