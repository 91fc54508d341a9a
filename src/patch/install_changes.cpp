// The plain way of changing the installation: copies only, announcements ignored.
#include "patch/install_changes.hpp"

#include "recfile/dutilfile.hpp"

namespace qor::patch {

void InstallChanges::ReplaceFile(std::string_view source, std::string_view target) {
  recfile::DCopyFile(source, target);
}

void InstallChanges::BeforeWrite(std::string_view, std::uint64_t, std::uint64_t) {}

void InstallChanges::BeforeEdit(std::string_view) {}

InstallChanges& PlainInstallChanges() {
  static InstallChanges plain;
  return plain;
}

}  // namespace qor::patch
