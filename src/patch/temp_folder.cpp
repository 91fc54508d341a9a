// The temporary folder: drive choice, removal, and keeping it a real folder without links.
#include "patch/temp_folder.hpp"

#include <string>

#include "baselib/ourio.hpp"
#include "messages/zmsg.hpp"
#include "patch/expatch210_1.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::patch {

using baselib::RemoveLink;
using platform::CurrentEnv;

void RemoveTempFolder(char letter) {
  baselib::DeleteFolder(std::string(1, letter) + std::string(kTempFolder));
}

std::uint64_t FindTempDrive(char& letter) {
  platform::Env& env = CurrentEnv();
  std::uint64_t best = 0;
  letter = 0;
  const std::uint32_t mask = env.GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (((mask >> i) & 1u) == 0) continue;
    const char drive = static_cast<char>('A' + i);
    const std::string root = std::string(1, drive) + ":\\";
    if (env.GetDriveType(root) != platform::DriveType::kFixed) continue;
    std::uint64_t freeBytes = 0;
    if (!env.GetFreeSpace(root, &freeBytes)) freeBytes = 0;
    // A left-over folder of an earlier run goes after its drive was measured.
    RemoveTempFolder(drive);
    if (freeBytes > best) {  // on a tie the earlier letter stays chosen
      best = freeBytes;
      letter = drive;
    }
  }
  return best;
}

namespace {

// Creates `folder` after its missing parents. False with the last error on failure.
bool CreateWithParents(const std::string& folder) {
  platform::Env& env = CurrentEnv();
  if (env.CreateDirectory(folder)) return true;
  if (platform::GetLastError() != platform::kErrorPathNotFound) return false;
  const std::size_t cut = folder.find_last_of('\\');
  if (cut == std::string::npos || cut == 0 || folder[cut - 1] == ':') return false;
  return CreateWithParents(folder.substr(0, cut)) && env.CreateDirectory(folder);
}

}  // namespace

bool EnsureRealFolder(std::string_view folder) {
  platform::Env& env = CurrentEnv();
  const std::string path(folder);
  std::uint32_t attributes = env.GetAttributes(path);
  if (attributes != platform::kInvalidAttributes &&
      (attributes & platform::kAttrReparsePoint) != 0) {
    if (!RemoveLink(path)) messages::OutSystemError(path);
    attributes = platform::kInvalidAttributes;
  }
  if (attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) != 0) {
    return true;
  }
  if (!CreateWithParents(path)) messages::OutSystemError(path);
  return false;
}

}  // namespace qor::patch
