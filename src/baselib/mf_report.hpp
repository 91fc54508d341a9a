// Showing the errors of mapped files in the message window.
#pragma once

#include <string_view>

namespace qor::baselib {

/// Shows file error `number` (51 no name, 52 missing file, 0 the last system error) for
/// `name` in the message window, in the interface language.
void ShowMappedFileError(int number, std::string_view name);

}  // namespace qor::baselib
