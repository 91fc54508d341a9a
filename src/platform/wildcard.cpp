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

/// One match of a name against compiled tokens, with a memo of (token, position) results.
class Matcher {
 public:
  Matcher(const std::vector<MaskToken>& tokens, std::string_view name,
          std::vector<std::int8_t>& memo)
      : tokens_(tokens), name_(name), lastDot_(name.rfind('.')), memo_(memo) {
    memo_.assign((tokens_.size() + 1) * (name.size() + 1), kUnknown);
  }

  bool Run() { return Match(0, 0); }

 private:
  static constexpr std::int8_t kUnknown = -1;

  bool Match(std::size_t t, std::size_t n) {
    std::int8_t& slot = memo_[t * (name_.size() + 1) + n];
    if (slot == kUnknown) slot = Compute(t, n) ? 1 : 0;
    return slot == 1;
  }

  bool Compute(std::size_t t, std::size_t n) {
    if (t == tokens_.size()) return n == name_.size();
    const MaskToken& token = tokens_[t];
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

  const std::vector<MaskToken>& tokens_;
  std::string_view name_;
  std::size_t lastDot_;
  std::vector<std::int8_t>& memo_;
};

}  // namespace

CompiledMask::CompiledMask(std::string_view mask) {
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    const char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    MaskToken token{static_cast<unsigned char>(c), false};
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
  // "*" and "*.*" match every name.
  matchesAll_ = mask == "*" || mask == "*.*";
}

bool CompiledMask::Matches(std::string_view name) const {
  if (matchesAll_) return true;
  return Matcher(tokens_, name, memo_).Run();
}

bool MatchMask(std::string_view mask, std::string_view name) {
  return CompiledMask(mask).Matches(name);
}

}  // namespace qor::platform
