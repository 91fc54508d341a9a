// Mapping of Windows paths onto host paths: drives, current directory, "." and "..",
// letter case and the 1251 <-> UTF-8 conversion of names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

// One path component: a host name taken from the current directory (exact, UTF-8) or a
// name the caller wrote (1251), which is looked up without regard to case.
struct Component {
  std::string name;
  bool host = false;
};

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Windows refuses these characters in names.
bool IsValidName(std::string_view name) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
  }
  return true;
}

void AppendName(std::string* base, std::string_view name) {
  if (base->empty() || base->back() != '/') base->push_back('/');
  base->append(name);
}

// The entry of folder `parent` whose 1251 name equals `name` ignoring case; of several,
// the smallest host name, so that the choice does not depend on the folder's order. True
// with `*found` set when there is one; false with errno 0 when there is none (or the folder
// may not be listed), false with errno set when the folder cannot be read.
bool FindNoCase(const std::string& parent, std::string_view name, std::size_t utf8Length,
                std::string* found) {
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) {
    if (errno == EACCES) errno = 0;  // names are still reached as written
    return false;
  }
  bool any = false;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string_view candidate = entry->d_name;
    // Case partners of code page 1251 letters have UTF-8 forms of equal length.
    if (candidate.size() != utf8Length || candidate == "." || candidate == "..") continue;
    if (!Cp1251EqualNoCase(Utf8ToCp1251(candidate), name)) continue;
    if (!any || candidate < *found) *found = std::string(candidate);
    any = true;
  }
  ::closedir(dir);
  errno = err;
  return err == 0 && any;  // a listing cut short may have missed the right name
}

// Windows drops a single trailing period of a component, and every trailing period and
// space of the last one.
std::string_view TrimComponent(std::string_view name, bool last) {
  if (last) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  } else if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return name;
}

}  // namespace

bool HostCurrentDirectory(std::string* out) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      *out = std::move(buffer);
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool ResolvePath(const DriveTable& drives, std::string_view path, ResolvedPath* out) {
  *out = ResolvedPath{};
  if (path.empty()) return Fail(kErrorPathNotFound);
  if (path.find('\0') != std::string_view::npos) return Fail(kErrorInvalidName);
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?' &&
      IsSeparator(path[3])) {
    path.remove_prefix(4);  // "\\?\C:\..." long-path form
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return Fail(kErrorBadNetPath);  // network paths have no host meaning here
  }
  char letter = 0;
  if (path.size() >= 2 && path[1] == ':') {
    if (!IsAsciiLetter(path[0])) return Fail(kErrorInvalidName);
    letter = Cp1251UpperChar(path[0]);
    path.remove_prefix(2);
  }
  const bool rooted = !path.empty() && IsSeparator(path[0]);
  const bool trailingSeparator = !path.empty() && IsSeparator(path.back());

  // The drive and the components that the path starts from.
  std::vector<Component> components;
  const Drive* drive = nullptr;
  std::string cwd;
  std::string_view cwdRest;
  const Drive* cwdDrive = nullptr;
  if (letter == 0 || !rooted) {
    if (HostCurrentDirectory(&cwd)) cwdDrive = drives.Locate(cwd, &cwdRest);
  }
  drive = letter != 0 ? drives.Find(letter) : cwdDrive;
  if (drive == nullptr) return Fail(kErrorPathNotFound);
  if (!rooted && drive == cwdDrive) {
    std::size_t start = 0;
    while (start < cwdRest.size()) {
      std::size_t end = cwdRest.find('/', start);
      if (end == std::string_view::npos) end = cwdRest.size();
      if (end > start)
        components.push_back({std::string(cwdRest.substr(start, end - start)), true});
      start = end + 1;
    }
  }

  // The written components, "." and ".." applied lexically.
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    const bool last = end == path.size();
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    name = TrimComponent(name, last && !trailingSeparator);
    if (name.empty()) continue;
    if (!IsValidName(name)) return Fail(kErrorInvalidName);
    components.push_back({std::string(name), false});
  }

  // The host path, each written name looked up in its folder. A lookup that fails for a
  // reason other than a missing name fails the whole path with that reason.
  out->drive = drive;
  std::string host = drive->root;
  bool missing = false;
  bool leafLookedUp = false;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const Component& component = components[i];
    const bool last = i + 1 == components.size();
    std::string name = component.host ? component.name : Cp1251ToUtf8(component.name);
    std::string candidate = host;
    AppendName(&candidate, name);
    if (!missing && !component.host) {
      struct stat st {};
      int err = ::lstat(candidate.c_str(), &st) == 0 ? 0 : errno;
      if (err == ENOENT) {
        std::string found;
        if (FindNoCase(host, component.name, name.size(), &found)) {
          candidate = host;
          AppendName(&candidate, found);
          err = ::lstat(candidate.c_str(), &st) == 0 ? 0 : errno;
        } else if (errno != 0) {
          err = errno;
        }
      }
      if (err == ENOENT || err == ENOTDIR) {
        missing = !last || err == ENOTDIR;
      } else if (err != 0) {
        SetErrorFromErrno(err);
        return false;
      }
      if (last) {
        leafLookedUp = true;
        out->leafExists = err == 0;
        if (err == 0) out->leafStat = st;
      }
    }
    if (last) {
      out->parent = host;
      out->leafWritten = std::move(name);
    }
    host = std::move(candidate);
  }
  out->isRoot = components.empty();
  if (out->isRoot) out->parent = host;
  out->parentMissing = missing;
  if (missing) {
    out->leafExists = false;
  } else if (!leafLookedUp) {
    out->leafExists = ::lstat(host.c_str(), &out->leafStat) == 0;
  }
  out->host = std::move(host);
  return true;
}

bool StatFollowingLinks(const ResolvedPath& resolved, struct stat* st) {
  if (!resolved.leafExists) {
    errno = ENOENT;
    return false;
  }
  if (!S_ISLNK(resolved.leafStat.st_mode)) {
    *st = resolved.leafStat;
    return true;
  }
  return ::stat(resolved.host.c_str(), st) == 0;
}

}  // namespace qor::platform::posix
