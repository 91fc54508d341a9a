// The POSIX backend of Env: drive table, factory and the parser of the QOR_DRIVES text.
//
// Windows paths ("D:\QOR\Exe\qor.exe") are mapped through a drive table onto host folders.
// Names are looked up without regard to letter case (code page 1251 rules) and stored on
// the host in UTF-8. Errors carry Windows numbers (errors.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"

namespace qor::platform {

/// One drive letter of the emulated machine and the host folder that holds its root.
struct DriveMapping {
  char letter = 'C';                     ///< 'A' to 'Z' (lower case is accepted)
  std::string hostRoot;                  ///< absolute host folder, e.g. "/srv/data"
  std::optional<std::uint64_t> freeCap;  ///< upper bound of the free bytes the drive reports
};

/// Parses a drive table such as "C=/;D=/srv/data,free=1000000": entries separated by ";"
/// (empty entries are skipped), each a letter (either case), "=", an absolute host folder
/// and optionally ",free=N" with N decimal. Throws std::invalid_argument naming the fault
/// for anything else: a missing or non-Latin letter, a relative or empty folder, a repeated
/// letter, an unknown option, a bad number, or no drive at all.
std::vector<DriveMapping> ParseDriveTable(std::string_view text);

/// A new POSIX Env over the given drives (letters must be distinct; later duplicates are
/// ignored). The drive table never changes afterwards. Host roots are used as given; a
/// missing root makes every path on that drive fail with 3.
std::unique_ptr<Env> NewPosixEnv(std::vector<DriveMapping> drives);

}  // namespace qor::platform
