// The temporary folder of the unpacked items: choosing its drive, making it a real folder,
// keeping links out of it, removing it.
#pragma once

#include <string_view>

namespace qor::patch {

/// Makes `folder` a real folder: a link standing in its place is removed, and the folder is
/// created together with any missing parent folders. Returns true when the folder existed
/// already as a real folder; false when it was created. A failure raises the system error
/// naming the folder.
bool EnsureRealFolder(std::string_view folder);

}  // namespace qor::patch
