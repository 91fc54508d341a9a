// Name masks of the Windows folder search ("*", "?", "*.*"), matched without regard to case.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::platform {

/// True when the 1251 name `name` matches the mask as the Windows folder search matches
/// it: "*" any run of characters; "?" one character, or none at a period or the end of the
/// name; "*." before a period stops at the name's last period; a period before a wildcard
/// or at the end of the mask also matches the end of a name without one (so "*.*" matches
/// every name and "*." the names without an extension). Letters compare without regard to
/// case (code page 1251 rules).
bool MatchMask(std::string_view mask, std::string_view name);

/// One element of a compiled mask: a letter (upper case) or a wildcard.
struct MaskToken {
  unsigned char symbol;
  bool special;  ///< a wildcard rather than a letter
};

/// A mask compiled once for matching many names, as a folder search does; Matches(name)
/// equals MatchMask(mask, name). Not for concurrent use (it keeps a work buffer).
class CompiledMask {
 public:
  explicit CompiledMask(std::string_view mask);
  /// True when `name` matches the mask.
  bool Matches(std::string_view name) const;

 private:
  std::vector<MaskToken> tokens_;
  bool matchesAll_ = false;
  mutable std::vector<std::int8_t> memo_;
};

}  // namespace qor::platform
