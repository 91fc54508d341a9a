// The temporary folder of the unpacked items: choosing its drive, making it a real folder,
// keeping links out of it, removing it.
#pragma once

#include <string_view>

namespace qor::patch {

/// True when `path` exists and is a symbolic link (or another reparse point).
bool IsLink(std::string_view path);

/// Removes the link `path` itself (never what it points to) when `path` is a link; does
/// nothing otherwise. Returns false when a link was there and could not be removed.
bool RemoveLink(std::string_view path);

/// Makes `folder` a real folder: a link standing in its place is removed, and the folder is
/// created together with any missing parent folders. Returns true when the folder existed
/// already as a real folder; false when it was created. A failure raises the system error
/// naming the folder.
bool EnsureRealFolder(std::string_view folder);

}  // namespace qor::patch
