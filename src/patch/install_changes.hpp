// The one place through which the update steps change the installation's files.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::patch {

/// Every change the update steps make to the installation passes through an object of
/// this class: whole files are replaced by ReplaceFile, and a file changed in place is
/// announced first (BeforeWrite for byte ranges of a plain file, BeforeEdit for a record
/// file edited through the record-file layer). The plain object only performs the
/// replacements; a subclass may keep what it needs to undo or redo each change.
class InstallChanges {
 public:
  virtual ~InstallChanges() = default;

  /// Replaces file `target` by a copy of file `source` (DCopyFile: alias names resolved, an
  /// existing target replaced, its folder must exist). A failure raises the system error
  /// naming source and target.
  virtual void ReplaceFile(std::string_view source, std::string_view target);

  /// Announces that `length` bytes of plain file `target` starting at `offset` are about
  /// to be written; the range may reach past the file's current end.
  virtual void BeforeWrite(std::string_view target, std::uint64_t offset, std::uint64_t length);

  /// Announces that record file `target` is about to be changed in place.
  virtual void BeforeEdit(std::string_view target);
};

/// The plain object: replacements only, announcements ignored.
InstallChanges& PlainInstallChanges();

}  // namespace qor::patch
