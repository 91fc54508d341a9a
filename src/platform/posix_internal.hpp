// Internals of the POSIX backend shared by its source files: drive table, path resolution,
// errno translation, the file object and the Env class.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"
#include "platform/posix_env.hpp"
#include "platform/unique_fd.hpp"

namespace qor::platform::posix {

/// One mapped drive.
struct Drive {
  char letter = 'C';          ///< upper case
  std::string root;           ///< host folder as configured, normalised ("/" or no trailing /)
  std::string canonicalRoot;  ///< realpath of root when it exists, else root
  std::optional<std::uint64_t> freeCap;
};

/// The drive table: built once, never changed, so it is read without locks.
class DriveTable {
 public:
  explicit DriveTable(std::vector<DriveMapping> drives);

  /// The drive of `letter` (either case), or null.
  const Drive* Find(char letter) const;
  /// Bit i set for drive 'A' + i.
  std::uint32_t Mask() const { return mask_; }
  /// The drive whose root is the longest prefix of the absolute host path `hostPath`
  /// (on whole components); `*rest` receives the remainder without a leading slash.
  /// Null when no drive holds the path.
  const Drive* Locate(std::string_view hostPath, std::string_view* rest) const;

 private:
  std::vector<Drive> drives_;
  std::uint32_t mask_ = 0;
};

/// A Windows path mapped onto the host.
struct ResolvedPath {
  const Drive* drive = nullptr;
  std::string host;            ///< host path (UTF-8)
  std::string parent;          ///< host path of the containing folder (== host for a root)
  std::string leafWritten;     ///< last component as the caller wrote it, in UTF-8
  bool isRoot = false;         ///< the path names the drive's root
  bool parentMissing = false;  ///< a folder on the way is missing or is not a folder
  bool leafExists = false;     ///< lstat of host succeeded during resolution
  struct stat leafStat {};     ///< lstat of host when leafExists
};

/// Maps a Windows path (1251) onto the host. Relative paths resolve against the process's
/// current directory; "." and ".." are applied lexically and never leave the drive root;
/// each component not present as written is looked up without regard to case. False with
/// the last error set (3 unmapped drive or no usable current directory, 123 invalid name,
/// 53 network path, or the error of a name lookup that failed for another reason than a
/// missing name: 206 name too long, 1921 link loop, 5 access denied, ...) when the path
/// cannot be mapped.
bool ResolvePath(const DriveTable& drives, std::string_view path, ResolvedPath* out);

/// The entry `resolved` names, seen through a link as open(2) sees it: true with `*st` set
/// when it exists, false (errno set) when it does not or a link's target cannot be reached.
bool StatFollowingLinks(const ResolvedPath& resolved, struct stat* st);

/// The process's current directory on the host; false with errno set when it cannot be
/// read (for example when it has been removed).
bool HostCurrentDirectory(std::string* out);

/// The Windows error number for errno value `err`. ENOENT gives 3 when `parentMissing`,
/// else 2; EEXIST gives `existsCode`.
std::uint32_t ErrorFromErrno(int err, bool parentMissing = false, std::uint32_t existsCode = 183);

/// Sets the last error from errno value `err` (see ErrorFromErrno).
void SetErrorFromErrno(int err, bool parentMissing = false, std::uint32_t existsCode = 183);

/// Sets the last error to `code` and returns false (for one-line failure returns).
bool Fail(std::uint32_t code);

/// True when the host file is read-only in the Windows sense (owner-write bit clear).
inline bool IsReadOnlyMode(mode_t mode) {
  return S_ISREG(mode) && (mode & S_IWUSR) == 0;
}

/// Windows attribute bits for an lstat result; `fullPath` (host) is consulted for links.
std::uint32_t AttributesOf(const struct stat& st, const char* fullPath);

/// Windows attribute bits for an entry of an open folder (lstat via `dirFd`).
std::uint32_t AttributesAt(int dirFd, const char* name, const struct stat& st);

/// Converts a host time to a Windows FILETIME value.
std::uint64_t ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds);

/// The Russian system text of a Windows error number, 1251, ending in CR LF; empty if none.
std::string RussianErrorText(std::uint32_t code);

/// True for either Windows path separator, "\\" or "/".
inline bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

/// True when the text holds "*" or "?".
inline bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

/// One open host file.
class PosixFile final : public File {
 public:
  PosixFile(UniqueFd fd, Access access) : fd_(std::move(fd)), access_(access) {}

  bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override;
  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override;
  bool Seek(std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) override;
  bool GetSize(std::uint64_t* size) override;
  bool SetEnd() override;
  bool Flush() override;
  bool GetCreationTime(std::uint64_t* fileTime) override;

  /// The descriptor (for memory maps).
  int Fd() const { return fd_.Get(); }
  /// The access the file was opened with.
  Access GetAccess() const { return access_; }

 private:
  bool CanRead() const { return (static_cast<std::uint32_t>(access_) & 1u) != 0; }
  bool CanWrite() const { return (static_cast<std::uint32_t>(access_) & 2u) != 0; }

  UniqueFd fd_;
  Access access_;
};

/// The POSIX Env.
class PosixEnv final : public Env {
 public:
  explicit PosixEnv(std::vector<DriveMapping> drives) : drives_(std::move(drives)) {}

  std::unique_ptr<File> Open(std::string_view path, Access access, Share share,
                             Disposition disposition, std::uint32_t flags = kOpenNormal) override;
  bool DeleteFile(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override;
  bool MoveFile(std::string_view from, std::string_view to, bool replaceExisting) override;
  bool CreateDirectory(std::string_view path) override;
  bool RemoveDirectory(std::string_view path) override;
  bool FlushFolder(std::string_view path) override;
  std::uint32_t GetAttributes(std::string_view path) override;
  bool SetAttributes(std::string_view path, std::uint32_t attributes) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, FindData* first) override;
  std::unique_ptr<MappedRegion> MapFile(File& file, bool writable, std::uint64_t size) override;
  std::unique_ptr<MappedRegion> MapAnonymous(std::size_t size) override;
  std::uint32_t GetLogicalDrives() override;
  DriveType GetDriveType(std::string_view root) override;
  bool GetFreeSpace(std::string_view root, std::uint64_t* freeBytes) override;
  bool GetCurrentDirectory(std::string* out) override;
  bool SetCurrentDirectory(std::string_view path) override;
  std::string ErrorText(std::uint32_t code) override;

 private:
  const DriveTable drives_;
};

}  // namespace qor::platform::posix
