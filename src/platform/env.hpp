// The operating-system seam: files, folders, drives, memory maps, errors, current directory.
//
// Everything above src/platform reaches the operating system only through Env. Paths are
// Windows paths in code page 1251 ("C:\QOR\Exe\qor.exe", relative names resolve against
// the current directory). Calls follow the Windows model: they return false, a null
// object or a sentinel on failure and set the calling thread's last-error code, with
// Windows numbering (see errors.hpp). An Env is safe for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qor::platform {

/// Access rights requested when a file is opened.
enum class Access : std::uint32_t {
  kRead = 1,
  kWrite = 2,
  kReadWrite = 3,
};

/// Sharing granted to other openers. Accepted as given; the POSIX backend ignores it.
enum class Share : std::uint32_t {
  kNone = 0,
  kRead = 1,
  kWrite = 2,
  kReadWrite = 3,
  kDelete = 4,
};

/// What to do when the file does or does not exist (the Windows creation dispositions).
enum class Disposition : std::uint32_t {
  kCreateNew = 1,         ///< create; fail with 80 if it exists
  kCreateAlways = 2,      ///< create, or truncate an existing file
  kOpenExisting = 3,      ///< open; fail with 2 if missing
  kOpenAlways = 4,        ///< open, or create if missing
  kTruncateExisting = 5,  ///< open and truncate; fail with 2 if missing
};

/// Optional open flags.
enum OpenFlags : std::uint32_t {
  kOpenNormal = 0,
  kOpenSequentialScan = 1,  ///< hint: the file is read front to back
};

/// Origin of a seek.
enum class SeekFrom : std::uint32_t { kBegin = 0, kCurrent = 1, kEnd = 2 };

/// File attribute bits, Windows values.
enum Attributes : std::uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrReparsePoint = 0x400,  ///< a symbolic link (or junction): never followed by removal
};

/// Returned by Env::GetAttributes when the attributes cannot be read.
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

/// Kind of a drive, Windows values.
enum class DriveType : std::uint32_t {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6,
};

/// One open file. Destroying it closes it. Not safe for concurrent use of one object.
class File {
 public:
  virtual ~File() = default;

  /// Reads up to `count` bytes at the current position into `buffer`; `*done` receives
  /// the number read (0 at end of file). False on failure.
  virtual bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) = 0;

  /// Writes `count` bytes at the current position; `*done` receives the number written.
  /// False on failure (112 when the disk is full).
  virtual bool Write(const void* buffer, std::uint32_t count, std::uint32_t* done) = 0;

  /// Moves the position; `*newPosition` (may be null) receives it. A position before the
  /// start fails with 131.
  virtual bool Seek(std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) = 0;

  /// The file's size in bytes.
  virtual bool GetSize(std::uint64_t* size) = 0;

  /// Makes the current position the end of the file (truncating or extending it).
  virtual bool SetEnd() = 0;

  /// Forces written data to the storage device.
  virtual bool Flush() = 0;

  /// Creation time as a Windows FILETIME value (100 ns units since 1601-01-01 UTC). Where
  /// the host keeps no creation time, the earliest time it does keep is given.
  virtual bool GetCreationTime(std::uint64_t* fileTime) = 0;
};

/// A memory view of a file or of anonymous memory. Destroying it unmaps it; changes to a
/// writable file view reach the file by then.
class MappedRegion {
 public:
  virtual ~MappedRegion() = default;
  /// First byte of the view.
  virtual std::uint8_t* Data() = 0;
  /// Size of the view in bytes.
  virtual std::size_t Size() const = 0;
};

/// One entry of a folder search.
struct FindData {
  std::string name;          ///< bare name, 1251
  std::uint32_t attributes;  ///< Attributes bits
  std::uint64_t size;        ///< file size in bytes
};

/// An open folder search (find-first/find-next). Destroying it closes the search.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  /// The next matching entry; false with last error 18 when there are no more.
  virtual bool Next(FindData* out) = 0;
};

/// The operating-system services.
class Env {
 public:
  virtual ~Env() = default;

  /// Opens or creates a file. Null on failure (2 file not found, 3 path not found,
  /// 5 access denied, 80 file exists, ...).
  virtual std::unique_ptr<File> Open(std::string_view path, Access access, Share share,
                                     Disposition disposition,
                                     std::uint32_t flags = kOpenNormal) = 0;

  /// Deletes a file (not a folder). A read-only file fails with 5.
  virtual bool DeleteFile(std::string_view path) = 0;

  /// Copies a file with its contents. With `failIfExists` false an existing target is
  /// replaced (a read-only target fails with 5).
  virtual bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) = 0;

  /// Renames or moves a file or folder. With `replaceExisting` an existing target file is
  /// replaced in one step; otherwise an existing target fails with 183.
  virtual bool MoveFile(std::string_view from, std::string_view to, bool replaceExisting) = 0;

  /// Creates one folder; its parent must exist (else 3); an existing one fails with 183.
  virtual bool CreateDirectory(std::string_view path) = 0;

  /// Removes an empty folder (145 when not empty). A symbolic link is removed as a link.
  virtual bool RemoveDirectory(std::string_view path) = 0;

  /// Forces the folder's own entries (names created, renamed or deleted in it) to the
  /// storage device, so that a rename is durable once this returns. True where the system
  /// keeps folder entries durable by itself (Windows); false with the last error otherwise.
  virtual bool FlushFolder(std::string_view path) {
    (void)path;
    return true;
  }

  /// Attribute bits of a file or folder, or kInvalidAttributes (with the last error).
  /// A symbolic link reports the attributes of the link itself, never of its target.
  virtual std::uint32_t GetAttributes(std::string_view path) = 0;

  /// True when `a` and `b` both name one existing file or folder (reached through other
  /// spellings, letter case, doubled separators or links, which are followed as Open
  /// follows them); false when they name different ones, when either is missing (last
  /// error set), or when this Env cannot tell (the default). Changes nothing on a drive.
  virtual bool SameFile(std::string_view a, std::string_view b) {
    (void)a;
    (void)b;
    return false;
  }

  /// Replaces the attribute bits (only read-only has a host meaning on POSIX).
  virtual bool SetAttributes(std::string_view path, std::uint32_t attributes) = 0;

  /// Starts a search for `pattern` (a folder path followed by a name mask with "*" and
  /// "?", matched without regard to case). Fills `*first` with the first entry; null when
  /// nothing matches (last error 2) or the folder is missing (3). "." and ".." are
  /// reported for folders, as Windows does.
  virtual std::unique_ptr<DirSearch> FindFirst(std::string_view pattern, FindData* first) = 0;

  /// Maps an open file. Read-only: `size` 0 maps the whole file; an empty file fails.
  /// Writable: the file is first set to exactly `size` bytes. Null on failure.
  virtual std::unique_ptr<MappedRegion> MapFile(File& file, bool writable, std::uint64_t size) = 0;

  /// Maps `size` bytes of zeroed anonymous memory. Null on failure (8).
  virtual std::unique_ptr<MappedRegion> MapAnonymous(std::size_t size) = 0;

  /// Bit i set when drive letter 'A' + i exists.
  virtual std::uint32_t GetLogicalDrives() = 0;

  /// The kind of the drive whose root is `root` ("D:\").
  virtual DriveType GetDriveType(std::string_view root) = 0;

  /// Free bytes available to the caller on the drive holding `root`.
  virtual bool GetFreeSpace(std::string_view root, std::uint64_t* freeBytes) = 0;

  /// The process's current directory as a Windows path without a trailing backslash
  /// (except a drive root such as "C:\").
  virtual bool GetCurrentDirectory(std::string* out) = 0;

  /// Changes the process's current directory.
  virtual bool SetCurrentDirectory(std::string_view path) = 0;

  /// The system's message text for an error code, in 1251, ending with CR LF; empty when
  /// the system has none.
  virtual std::string ErrorText(std::uint32_t code) = 0;

  /// The default Env of this operating system (POSIX: drives from QOR_DRIVES).
  static Env& Default();
};

/// The Env in use: the default one unless a ScopedEnv has installed another.
Env& CurrentEnv();

/// Installs another Env for the lifetime of this object (tests, tools). Nests; the
/// previous one is restored on destruction. Install before starting threads that use it.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace qor::platform
