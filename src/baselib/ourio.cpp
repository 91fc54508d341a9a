// Folder listing and removal over the system's folder search.
#include "baselib/ourio.hpp"

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {
namespace {

using platform::FindData;

constexpr std::uint32_t kFileListExcluded = platform::kAttrDirectory | platform::kAttrHidden |
                                            platform::kAttrSystem | platform::kAttrVolume;
constexpr std::uint32_t kListFileBits = platform::kAttrReadOnly | platform::kAttrHidden |
                                        platform::kAttrSystem | platform::kAttrVolume |
                                        platform::kAttrDirectory | platform::kAttrArchive;

bool IsDots(const std::string& name) {
  return name == "." || name == "..";
}

bool IsFolder(const FindData& e) {
  return (e.attributes & platform::kAttrDirectory) != 0;
}

bool IsLink(std::uint32_t attributes) {
  return (attributes & platform::kAttrReparsePoint) != 0;
}

// Calls `visit` for every entry the search for `pattern` returns; the search is closed on
// return. Nothing is visited when nothing matches or the folder is missing.
void ForEachEntry(const std::string& pattern, const std::function<void(const FindData&)>& visit) {
  FindData entry;
  std::unique_ptr<platform::DirSearch> search = platform::CurrentEnv().FindFirst(pattern, &entry);
  if (!search) return;
  do {
    visit(entry);
  } while (search->Next(&entry));
}

std::string Join(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size() + 1);
  s.append(a).append(b);
  return s;
}

/// A folder of a tree and, when asked for, what one search of it found besides subfolders.
struct TreeFolder {
  std::string path;  ///< ends with a backslash (except a root given without one)
  StringList files;  ///< plain-search files, links to files among them
  StringList links;  ///< links to folders, which the tree does not enter
};

/// The folders of the tree at `root` in depth-first pre-order, each searched once; `root`
/// comes first even when it cannot be searched. Links to folders are neither listed as
/// folders nor entered, which also keeps a tree from containing itself.
std::vector<TreeFolder> WalkTree(std::string_view root, bool withEntries) {
  // Without recursion: a folder is listed when taken from the stack, and its subfolders
  // are pushed in reverse so that they come off in search order.
  std::vector<TreeFolder> tree;
  std::vector<std::string> pending{std::string(root)};
  while (!pending.empty()) {
    TreeFolder folder{std::move(pending.back()), {}, {}};
    pending.pop_back();
    StringList children;
    ForEachEntry(Join(folder.path, "*.*"), [&](const FindData& e) {
      if (IsFolder(e)) {
        if (IsDots(e.name)) return;
        if (!IsLink(e.attributes)) {
          children.push_back(Join(folder.path, e.name) + '\\');
        } else if (withEntries) {
          folder.links.push_back(Join(folder.path, e.name));
        }
      } else if (withEntries && (e.attributes & kFileListExcluded) == 0) {
        folder.files.push_back(Join(folder.path, e.name));
      }
    });
    tree.push_back(std::move(folder));
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      pending.push_back(std::move(*it));
    }
  }
  return tree;
}

}  // namespace

int flGetListDir(std::string_view folder, std::string_view mask, StringList& list) {
  list.clear();
  ForEachEntry(Join(folder, mask), [&list](const FindData& e) {
    if (IsFolder(e) && !IsDots(e.name)) list.push_back(e.name);
  });
  return static_cast<int>(list.size());
}

int flGetListFile(std::string_view folder, std::string_view mask, StringList& list) {
  list.clear();
  ForEachEntry(Join(folder, mask), [&list](const FindData& e) {
    if (IsDots(e.name)) return;
    const std::uint32_t bits = e.attributes & kListFileBits;
    if (bits != 0 && (bits & (platform::kAttrReadOnly | platform::kAttrArchive)) == 0) {
      return;
    }
    std::string name = e.name;
    for (char& c : name)
      c = static_cast<char>(platform::Cp1251Upper(static_cast<unsigned char>(c)));
    list.push_back(std::move(name));
  });
  return static_cast<int>(list.size());
}

void GetDirList(std::string_view folder, StringList& list) {
  for (TreeFolder& f : WalkTree(folder, false)) list.push_back(std::move(f.path));
}

int GetFileList(std::string_view folder, std::string_view mask, StringList& list, bool append) {
  StringList tree;
  GetDirList(folder, tree);
  if (!append) list.clear();
  int added = 0;
  for (const std::string& dir : tree) {
    ForEachEntry(Join(dir, mask), [&](const FindData& e) {
      if ((e.attributes & kFileListExcluded) != 0) return;
      list.push_back(Join(dir, e.name));
      ++added;
    });
  }
  return added;
}

bool IsLink(std::string_view path) {
  const std::uint32_t attributes = platform::CurrentEnv().GetAttributes(path);
  return attributes != platform::kInvalidAttributes && IsLink(attributes);
}

bool RemoveLink(std::string_view path) {
  platform::Env& env = platform::CurrentEnv();
  const std::uint32_t attributes = env.GetAttributes(path);
  if (attributes == platform::kInvalidAttributes || !IsLink(attributes)) return true;
  // A link to a folder is removed as a folder entry, any other link as a file.
  return (attributes & platform::kAttrDirectory) != 0 ? env.RemoveDirectory(path)
                                                      : env.DeleteFile(path);
}

bool CreateFolderWithParents(std::string_view folder) {
  platform::Env& env = platform::CurrentEnv();
  if (env.CreateDirectory(folder)) return true;
  if (platform::GetLastError() != platform::kErrorPathNotFound) return false;
  const std::size_t cut = folder.find_last_of('\\');
  if (cut == std::string_view::npos || cut == 0 || folder[cut - 1] == ':') return false;
  return CreateFolderWithParents(folder.substr(0, cut)) && env.CreateDirectory(folder);
}

int DeleteFolder(std::string_view folder) {
  if (folder.empty()) return 1;
  platform::Env& env = platform::CurrentEnv();

  // The folder itself may be a link planted in its place: remove the link only.
  std::string_view bare = folder;
  if (bare.size() > 1 && bare.back() == '\\') bare.remove_suffix(1);
  if (IsLink(bare)) return RemoveLink(bare) ? 0 : 1;

  std::string root(folder);
  if (root.back() != '\\') root += '\\';
  int failures = 0;

  // One search a folder. Files first, links to files among them (a link is deleted as an
  // entry); then the folders, each after its subfolders, and links to folders just before
  // the folder that holds them.
  const std::vector<TreeFolder> tree = WalkTree(root, true);
  for (const TreeFolder& f : tree) {
    for (const std::string& file : f.files) {
      if (!env.DeleteFile(file)) ++failures;
    }
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    for (const std::string& link : it->links) {
      if (!env.RemoveDirectory(link)) ++failures;
    }
    if (!env.RemoveDirectory(it->path)) ++failures;
  }
  return failures;
}

}  // namespace qor::baselib
