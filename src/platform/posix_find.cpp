// Folder searches of the POSIX Env (find-first/find-next) with Windows masks and order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"
#include "platform/wildcard.hpp"

namespace qor::platform::posix {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

struct Entry {
  std::string hostName;  // empty for the "." and ".." entries
  std::string name;      // 1251
};

// Orders names as NTFS lists them: by the upper-case form of each character.
bool NameLess(const Entry& a, const Entry& b) {
  const std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t x = Cp1251ToUnicode(Cp1251Upper(static_cast<unsigned char>(a.name[i])));
    const char32_t y = Cp1251ToUnicode(Cp1251Upper(static_cast<unsigned char>(b.name[i])));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.hostName < b.hostName;
}

class PosixDirSearch final : public DirSearch {
 public:
  PosixDirSearch(UniqueDir dir, std::vector<Entry> entries)
      : dir_(std::move(dir)), entries_(std::move(entries)) {}

  bool Next(FindData* out) override {
    while (next_ < entries_.size()) {
      const Entry& entry = entries_[next_++];
      if (entry.hostName.empty()) {
        out->name = entry.name;
        out->attributes = kAttrDirectory;
        out->size = 0;
        return true;
      }
      struct stat st {};
      if (::fstatat(::dirfd(dir_.get()), entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;  // removed since the folder was read
      }
      out->name = entry.name;
      out->attributes = AttributesAt(::dirfd(dir_.get()), entry.hostName.c_str(), st);
      out->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
      return true;
    }
    return Fail(kErrorNoMoreFiles);
  }

 private:
  UniqueDir dir_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

// Everything a name may not hold, apart from the wildcards themselves.
bool IsValidMask(std::string_view mask) {
  for (char ch : mask) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("<>:\"|", c) != nullptr) return false;
  }
  return true;
}

std::unique_ptr<DirSearch> Start(UniqueDir dir, std::vector<Entry> entries, FindData* first) {
  if (entries.empty()) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }
  auto search = std::make_unique<PosixDirSearch>(std::move(dir), std::move(entries));
  if (!search->Next(first)) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }
  return search;
}

}  // namespace

std::unique_ptr<DirSearch> PosixEnv::FindFirst(std::string_view pattern, FindData* first) {
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = pattern.size(); i > 0; --i) {
    if (IsSeparator(pattern[i - 1])) {
      cut = i;
      break;
    }
  }
  if (cut == std::string_view::npos) cut = (pattern.size() >= 2 && pattern[1] == ':') ? 2 : 0;
  const std::string_view folder = pattern.substr(0, cut);
  const std::string_view mask = pattern.substr(cut);
  if (mask.empty()) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }

  if (!HasWildcards(mask)) {
    // A plain name: look that one entry up.
    ResolvedPath resolved;
    if (!ResolvePath(drives_, pattern, &resolved)) return nullptr;
    if (resolved.parentMissing) {
      Fail(kErrorPathNotFound);
      return nullptr;
    }
    if (resolved.isRoot || !resolved.leafExists) {
      Fail(kErrorFileNotFound);
      return nullptr;
    }
    UniqueDir dir(::opendir(resolved.parent.c_str()));
    if (!dir) {
      SetErrorFromErrno(errno, true);
      return nullptr;
    }
    const std::string_view host = resolved.host;
    std::string hostName(host.substr(host.rfind('/') + 1));
    std::string name = Utf8ToCp1251(hostName);
    std::vector<Entry> entries;
    entries.push_back({std::move(hostName), std::move(name)});
    return Start(std::move(dir), std::move(entries), first);
  }

  if (!IsValidMask(mask)) {
    Fail(kErrorInvalidName);
    return nullptr;
  }
  ResolvedPath resolved;
  if (!ResolvePath(drives_, folder.empty() ? std::string_view(".") : folder, &resolved)) {
    return nullptr;
  }
  if (resolved.parentMissing || !resolved.leafExists) {
    Fail(kErrorPathNotFound);
    return nullptr;
  }
  UniqueDir dir(::opendir(resolved.host.c_str()));
  if (!dir) {
    SetErrorFromErrno(errno, true);
    return nullptr;
  }
  const CompiledMask matcher(mask);  // compiled once for every name of the folder
  std::vector<Entry> dots;
  if (!resolved.isRoot) {
    for (const char* dot : {".", ".."}) {
      if (matcher.Matches(dot)) dots.push_back({std::string(), dot});
    }
  }
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno == 0) break;
      SetErrorFromErrno(errno);  // a listing cut short is no listing
      return nullptr;
    }
    const std::string_view hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::string name = Utf8ToCp1251(hostName);
    if (matcher.Matches(name)) entries.push_back({std::string(hostName), std::move(name)});
  }
  std::sort(entries.begin(), entries.end(), NameLess);
  dots.insert(dots.end(), std::make_move_iterator(entries.begin()),
              std::make_move_iterator(entries.end()));
  return Start(std::move(dir), std::move(dots), first);
}

}  // namespace qor::platform::posix
