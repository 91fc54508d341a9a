// Small file predicates: flFileExists, flDirExists and ClearReadOnly.
//
// Names are Windows paths in 1251. Each function has a zero-terminated and a text form; a
// null name counts as a missing file.
#pragma once

#include <string_view>

namespace qor::baselib {

/// True when the name's attributes can be read and it is not a directory.
bool flFileExists(const char* name);
/// True when the name's attributes can be read and it is not a directory.
bool flFileExists(std::string_view name);

/// True when the name's attributes can be read and it is a directory.
bool flDirExists(const char* name);
/// True when the name's attributes can be read and it is a directory.
bool flDirExists(std::string_view name);

/// True at once when the read-only attribute is not set; otherwise replaces the attributes
/// by the archive attribute alone (clearing hidden and system too) and tells whether that
/// succeeded. A missing file gives false.
bool ClearReadOnly(const char* name);
/// As the zero-terminated form.
bool ClearReadOnly(std::string_view name);

}  // namespace qor::baselib
