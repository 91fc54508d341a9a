// Name masks of the Windows folder search ("*", "?", "*.*"), matched without regard to case.
#pragma once

#include <string_view>

namespace qor::platform {

/// True when the 1251 name `name` matches the mask as the Windows folder search matches
/// it: "*" any run of characters; "?" one character, or none at a period or the end of the
/// name; "*." before a period stops at the name's last period; a period before a wildcard
/// or at the end of the mask also matches the end of a name without one (so "*.*" matches
/// every name and "*." the names without an extension). Letters compare without regard to
/// case (code page 1251 rules).
bool MatchMask(std::string_view mask, std::string_view name);

}  // namespace qor::platform
