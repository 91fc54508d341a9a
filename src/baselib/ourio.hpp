// Folder listing and removal over the system's folder search: flat listers, tree listers
// and DeleteFolder.
//
// Names and paths are 1251 texts; lists are filled in the order the search returns entries
// and are never sorted. Folder paths given to GetDirList and GetFileList end with a
// backslash. A symbolic link (or junction) to a folder is never walked into by the tree
// listers: it is neither listed as a folder of the tree nor searched, so a tree never
// reaches outside itself and a link loop cannot recurse. The flat listers report links as
// the search gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::baselib {

/// A list of texts.
using StringList = std::vector<std::string>;

/// Empties `list`, then adds the bare name of every entry of folder + mask that has the
/// directory attribute, except "." and "..". Returns the number added.
int flGetListDir(std::string_view folder, std::string_view mask, StringList& list);

/// Empties `list`, then adds the upper-cased bare name of every entry of folder + mask that
/// has none of the attributes read-only, hidden, system, volume, directory and archive, or
/// has read-only or archive; "." and ".." are skipped. Returns the number added.
int flGetListFile(std::string_view folder, std::string_view mask, StringList& list);

/// Adds `folder`, then, depth first, every folder below it (each as its path with a
/// trailing backslash, a folder before its contents, subfolders in search order). Linked
/// folders are left out. The list is not emptied first; a missing folder adds only itself.
void GetDirList(std::string_view folder, StringList& list);

/// Empties `list` unless `append`, then adds folder + name for every plain file (no
/// directory, hidden, system or volume attribute) matching `mask` in `folder` and in each
/// folder below it (GetDirList order). Returns the number added.
int GetFileList(std::string_view folder, std::string_view mask, StringList& list, bool append);

/// True when `path` exists and is a symbolic link (or another reparse point).
bool IsLink(std::string_view path);

/// Removes the link `path` itself (never what it points to) when `path` is a link; does
/// nothing otherwise. Returns false when a link was there and could not be removed.
bool RemoveLink(std::string_view path);

/// Creates `folder` after any missing parent folders. False with the system's last error
/// when a folder cannot be created (also when `folder` exists already).
bool CreateFolderWithParents(std::string_view folder);

/// Removes `folder` with all its files and subfolders and returns the number of failures
/// (0 when everything was removed). Files the plain-file search leaves out (hidden, system)
/// stay, so their folders fail too; read-only files fail. A symbolic link met on the way,
/// or given as `folder` itself, is removed as a link and what it points to is left alone.
/// An empty path removes nothing and returns 1; a missing folder returns 1.
int DeleteFolder(std::string_view folder);

}  // namespace qor::baselib
