// The element lengths of a Windows path without the four-byte record's limits (internal).
#pragma once

#include <string_view>

namespace qor::baselib::detail {

/// Lengths of a path's elements, separators not included, and its two separator flags.
/// The text is laid out as drive, ":" if hasDrv, dir, name, "." if point, ext.
struct PathParts {
  int drv = 0;          ///< characters before the colon
  int dir = 0;          ///< between the colon (or the start) and the name, backslashes included
  int name = 0;         ///< name without dot and extension
  int ext = 0;          ///< extension without its dot
  bool point = false;   ///< a dot precedes the extension
  bool hasDrv = false;  ///< a drive with its colon is present

  /// Offset of the directory (after the colon).
  int DirAt() const { return drv + (hasDrv ? 1 : 0); }
  /// Offset of the name.
  int NameAt() const { return DirAt() + dir; }
  /// Offset of the dot, or of the end when there is no dot.
  int DotAt() const { return NameAt() + name; }
  /// Length of the whole path.
  int Length() const { return DotAt() + (point ? 1 : 0) + ext; }
};

/// Splits a path in one pass from its end: the extension ends the path after the last dot
/// that follows the last backslash or colon; the name runs back to that backslash or colon;
/// a colon just before the name ends the drive, otherwise the first colon of the rest does.
PathParts SplitPath(std::string_view path);

}  // namespace qor::baselib::detail
