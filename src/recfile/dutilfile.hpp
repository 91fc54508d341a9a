// Record-file utilities: copying files and logical files, making empty composite files,
// measuring and removing unused space, converting text files to and from simple record
// files, finding the configuration folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "messages/exept.hpp"
#include "recfile/drec.hpp"
#include "recfile/dwfile.hpp"

namespace qor::recfile {

/// Copies `source` over `target` (alias names resolved), replacing an existing target. A
/// failure raises the system error with the text source + "=>" + target.
void DCopyFile(std::string_view source, std::string_view target);

/// Copies logical file i of `source` into logical file j of `target` (the target's old
/// logical file j becomes unused space). Both must be composite (else ZError number 0).
/// A failure abandons the target's new logical file and raises ZError number 99 that keeps
/// the failure's own text. Returns 0.
int copy_file(WFile& source, WFile& target, std::uint32_t i, std::uint32_t j);

/// Creates `name` (asking before replacing, mode 2) as a fresh composite file of `n` empty
/// logical files and, unless `edition` is empty, writes it as the version record of
/// logical file 0. Returns 0.
int creat_bf(std::string_view name, std::uint32_t n, std::string_view edition);
/// creat_bf with the program's own edition text.
int creat_bf(std::string_view name, std::uint32_t n);

/// Creates `name` (mode 2) holding only a header (dataEnd 0, count n) and n zero table
/// entries. Returns 0.
int creat_bfsp(std::string_view name, std::uint32_t n);

/// Percentage of unused space in the data area of composite file `name` (0 for an empty
/// data area). A ZError while opening is shown with OutErr and gives 0.
int def_unused(std::string_view name);

/// Rewrites composite file `name` without unused space when def_unused(name) is at least
/// `threshold`: every logical file keeps its records, each chain becomes contiguous. The
/// new file is built beside it as "<name>$" and renamed over it in one step. Returns 0.
int compress_bf(std::string_view name, int threshold);

/// Converts the star-separated text file `source` into the simple record file `target`,
/// one record per piece ending with "*" (work files "Vrm" and "LsDa" in the current
/// folder). `letters` maps Latin capitals to Cyrillic look-alikes, `codePage` converts DOS
/// Cyrillic to 1251. Returns 0, or 1 when the text has no star or a bad piece.
int ReorgFile(std::string_view source, std::string_view target, WRec& buffer, bool letters,
              bool codePage);

/// Writes the string records of simple record file `source` as lines of text file
/// `target`. Returns 0.
int WfSf(std::string_view source, std::string_view target);

/// The configuration folder: "CFG" found upward from the current folder, else
/// "E:\QOR3\CFG\" if it exists; otherwise raises TZExcept.
std::string GetDirCfg();

/// Raises the system-error report (ZError number 99) for a caught error, keeping its text:
/// a system error or a silent one (999) is raised again unchanged, any other is composed
/// with creat_msg and raised as number 99.
[[noreturn]] void RaiseAsSystemError(const messages::ZError& error);

}  // namespace qor::recfile
