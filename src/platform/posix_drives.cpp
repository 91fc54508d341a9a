// Drives and the current directory of the POSIX Env.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

// The letter of a drive root written "D:", "D:\" or "D:/", or 0.
char RootLetter(std::string_view root) {
  if (root.size() < 2 || root.size() > 3 || root[1] != ':') return 0;
  if (root.size() == 3 && root[2] != '\\' && root[2] != '/') return 0;
  const char c = Cp1251UpperChar(root[0]);
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

}  // namespace

std::uint32_t PosixEnv::GetLogicalDrives() {
  return drives_.Mask();
}

DriveType PosixEnv::GetDriveType(std::string_view root) {
  char letter = RootLetter(root);
  if (root.empty()) {
    std::string cwd;
    std::string_view rest;
    const Drive* drive = HostCurrentDirectory(&cwd) ? drives_.Locate(cwd, &rest) : nullptr;
    if (drive != nullptr) letter = drive->letter;
  }
  return letter != 0 && drives_.Find(letter) != nullptr ? DriveType::kFixed : DriveType::kNoRootDir;
}

bool PosixEnv::GetFreeSpace(std::string_view root, std::uint64_t* freeBytes) {
  const Drive* drive = nullptr;
  std::string host;
  if (const char letter = RootLetter(root); letter != 0) {
    drive = drives_.Find(letter);
    if (drive == nullptr) return Fail(kErrorPathNotFound);
    host = drive->root;
  } else {
    ResolvedPath resolved;
    if (!ResolvePath(drives_, root, &resolved)) return false;
    if (resolved.parentMissing || !resolved.leafExists) return Fail(kErrorPathNotFound);
    drive = resolved.drive;
    host = std::move(resolved.host);
  }
  struct statvfs vfs {};
  if (::statvfs(host.c_str(), &vfs) != 0) {
    SetErrorFromErrno(errno, true);
    return false;
  }
  std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (drive->freeCap) available = std::min(available, *drive->freeCap);
  *freeBytes = available;
  return true;
}

bool PosixEnv::GetCurrentDirectory(std::string* out) {
  std::string cwd;
  if (!HostCurrentDirectory(&cwd)) {
    SetErrorFromErrno(errno, true);
    return false;
  }
  std::string_view rest;
  const Drive* drive = drives_.Locate(cwd, &rest);
  if (drive == nullptr) return Fail(kErrorPathNotFound);
  std::string path;
  path.push_back(drive->letter);
  path += ":\\";
  path += Utf8ToCp1251(rest);
  std::replace(path.begin() + 3, path.end(), '/', '\\');
  *out = std::move(path);
  return true;
}

bool PosixEnv::SetCurrentDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolvePath(drives_, path, &resolved)) return false;
  if (resolved.parentMissing) return Fail(kErrorPathNotFound);
  if (!resolved.leafExists) return Fail(resolved.isRoot ? kErrorPathNotFound : kErrorFileNotFound);
  struct stat st {};
  if (::stat(resolved.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(kErrorDirectory);
  }
  if (::chdir(resolved.host.c_str()) != 0) {
    SetErrorFromErrno(errno, true);
    return false;
  }
  return true;
}

std::string PosixEnv::ErrorText(std::uint32_t code) {
  return RussianErrorText(code);
}

}  // namespace qor::platform::posix
