// Showing the errors of mapped files in the message window.
#pragma once

#include <string_view>

namespace qor::baselib {

/// Shows file error `number` (the numbers of the base file classes; 0 the last system
/// error) for `name` in the message window, as TFLBase::OutErr shows it.
void ShowMappedFileError(int number, std::string_view name);

}  // namespace qor::baselib
