// Alias paths: the process-wide alias tables and the resolution of names "ALIAS#file".
#pragma once

#include <string>
#include <string_view>

namespace qor::recfile {

/// Binds alias `name` (stored upper-cased and trimmed) to the folder `path`. The path is
/// either plain text ending with the separator (the file part is appended to it directly)
/// or a bilingual text starting with the delimiter byte 0x04 that holds one path per
/// language (0x04 Russian part, 0x05 Ukrainian part).
/// Registering a name again replaces its path. Called by the host application before
/// alias names are used.
void RegisterAlias(std::string_view name, std::string_view path);

/// Removes every alias.
void ClearAliases();

/// The real name of `name`: a name without "#" is returned unchanged; "ALIAS#file" gives
/// the alias's path followed directly by the trimmed file part; "ALIAS#" gives the
/// upper-cased alias itself. Both parts empty raises ZError number 6; an unknown alias
/// raises number 7 (GetAliasPath).
std::string GetRealName(std::string_view name);

/// The folder path of `alias` (any letter case). A bilingual path gives the part of the
/// alias-text language (byte 22 of the configuration record). An unknown alias raises
/// ZError with the alias and number 7.
std::string GetAliasPath(std::string_view alias);

}  // namespace qor::recfile
