// Version records: the parsed version text SQORVER and the program's current version.
#include "config/usqorver.hpp"

#include <string_view>

#include "platform/cp1251.hpp"

namespace qor::config {

std::uint8_t cNumQOR = 5;
std::uint8_t cTypeQOR = 0;
std::uint8_t cNumEdit = 2;
std::uint8_t cNumVer = 9;
std::uint8_t cNumUpgr = 0;
std::string ClearQORVER = "2.10.0";

namespace {

// At most this many digits make one number.
constexpr std::size_t kMaxDigits = 29;

// The run of decimal digits at `pos` (at most kMaxDigits), modulo 256; 0 when there is
// none. Advances `pos` past the digits read.
std::uint8_t ReadNumber(std::string_view s, std::size_t& pos) {
  unsigned value = 0;
  for (std::size_t digits = 0; pos < s.size() && digits < kMaxDigits; ++pos, ++digits) {
    const char c = s[pos];
    if (c < '0' || c > '9') break;
    value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFu;
  }
  return static_cast<std::uint8_t>(value);
}

// Skips one "." at `pos`; true when the text ends there.
bool SkipPointAtEnd(std::string_view s, std::size_t& pos) {
  if (pos < s.size() && s[pos] == '.') ++pos;
  return pos >= s.size();
}

}  // namespace

void SQORVER::ParserVersion(const char* text) {
  Text = text ? text : "";
  NumQOR = 3;
  const std::string_view s = Text;
  if (s.empty()) return;

  std::size_t pos = 0;
  if (s.size() >= 3 && s[2] == '-') {
    constexpr char kLetterU = "У"_cp.c_str()[0];
    TypeQOR = s[1] == kLetterU ? 2 : 1;
    NumQOR = ReadNumber(s, pos);
    pos = 3;
  } else if (s.size() >= 2 && s[1] == '-') {
    NumQOR = ReadNumber(s, pos);
    pos = 2;
  }

  NumEdit = ReadNumber(s, pos);
  if (SkipPointAtEnd(s, pos)) return;
  NumVer = ReadNumber(s, pos);
  if (SkipPointAtEnd(s, pos)) return;
  NumUpgr = ReadNumber(s, pos);
  if (pos < s.size()) Suffix = 1;
}

int SQORVER::Compare() const {
  const int start = TypeQOR != cTypeQOR ? kVerOtherType : 0;
  const std::uint8_t mine[] = {NumQOR, NumEdit, NumVer};
  const std::uint8_t current[] = {cNumQOR, cNumEdit, cNumVer};
  for (int i = 0; i < 3; ++i) {
    if (mine[i] != current[i]) return start | (mine[i] > current[i] ? kVerNewer : kVerOlder);
  }
  if (NumUpgr != cNumUpgr) return start | (NumUpgr > cNumUpgr ? kVerNewer : kVerOlderUpgrade);
  if (Suffix != 0) return kVerSuffix | kVerSame;
  return start | kVerSame;
}

int SQORVER::CompareVersion(const char* text) {
  ParserVersion(text);
  return Compare();
}

bool SQORVER::CompareVersion(const char* text, const char* other) {
  ParserVersion(other);
  SavQOR = NumQOR;
  SavEdit = NumEdit;
  SavVer = NumVer;
  ParserVersion(text);
  return NumQOR == SavQOR && NumEdit == SavEdit && NumVer == SavVer;
}

void SQORVER::LoadVerCfg(const char* text) {
  ParserVersion(text);
  cNumQOR = NumQOR;
  cTypeQOR = TypeQOR;
  cNumEdit = NumEdit;
  cNumVer = NumVer;
  cNumUpgr = NumUpgr;
  ClearQORVER =
      std::to_string(NumEdit) + "." + std::to_string(NumVer) + "." + std::to_string(NumUpgr);
}

}  // namespace qor::config
