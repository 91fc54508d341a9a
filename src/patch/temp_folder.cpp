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
  if (!baselib::CreateFolderWithParents(path)) messages::OutSystemError(path);
  return false;
}

}  // namespace qor::patch
