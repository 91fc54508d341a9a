// Path records: the four-byte element parse SD_Path, the parser fstParserPath and the path
// value SPath that keeps a path text together with its parse and replaces single elements.
//
// Paths are Windows paths in 1251: drive, colon, directory with backslashes, name, dot and
// extension, for example "C:\dir\name.ext".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::baselib {

/// Most characters of a path text; buffers hold one more for the terminating zero.
inline constexpr int kPathTextMax = 260;
/// Size of a buffer that holds any path text with its terminating zero.
inline constexpr std::size_t kPathBufferSize = kPathTextMax + 1;

/// Error numbers the parser sets in an SD_Path whose path breaks the record's limits.
inline constexpr int kPathErrLongExt = 1;      ///< extension longer than 15 characters
inline constexpr int kPathErrLongElement = 2;  ///< drive, directory or name above 255

/// The parse of a path in four bytes. Accessors marked * return 0 when IsErr is set.
struct SD_Path {
  static constexpr std::uint8_t kExtMask = 0x0F;  ///< extension length or error number
  static constexpr std::uint8_t kIsPoint = 0x10;  ///< a dot precedes the extension
  static constexpr std::uint8_t kIsDrv = 0x20;    ///< a drive with its colon is present
  static constexpr std::uint8_t kIsErr = 0x80;    ///< the path breaks the limits

  std::uint8_t lnName = 0;  ///< name length n, without dot and extension
  std::uint8_t lnDir = 0;   ///< directory length d, backslashes included
  std::uint8_t lnDrv = 0;   ///< drive length v, without the colon
  std::uint8_t flags = 0;   ///< extension length e (or error number), IsPoint, IsDrv, IsErr

  /// e: the extension length without its dot (bits 0-3 as they are).
  int RlnExt() const { return flags & kExtMask; }
  /// n.
  int RlnName() const { return lnName; }
  /// d.
  int RlnDir() const { return lnDir; }
  /// v.
  int RlnDrv() const { return lnDrv; }
  /// * n + P + e.
  int RlnNmEx() const { return RIsErr() ? 0 : lnName + Point() + RlnExt(); }
  /// * v + D + d.
  int RlnDrvDir() const { return RIsErr() ? 0 : lnDrv + Drv() + lnDir; }
  /// * v + D + d + n + P + e.
  int RLen() const { return RIsErr() ? 0 : RlnDrvDir() + RlnNmEx(); }
  /// 0.
  int RofDrv() const { return 0; }
  /// * v + D.
  int RofDir() const { return RIsErr() ? 0 : lnDrv + Drv(); }
  /// * v + D + d.
  int RofName() const { return RIsErr() ? 0 : RlnDrvDir(); }
  /// * v + D + d + n + P: the first character of the extension.
  int RofExt() const { return RIsErr() ? 0 : RlnDrvDir() + lnName + Point(); }
  /// True when a dot precedes the extension.
  bool RIsPoint() const { return (flags & kIsPoint) != 0; }
  /// True when a drive with its colon is present.
  bool RIsDrv() const { return (flags & kIsDrv) != 0; }
  /// True when the path breaks the limits.
  bool RIsErr() const { return (flags & kIsErr) != 0; }
  /// The error number when IsErr is set, else 0.
  int RNErr() const { return RIsErr() ? (flags & kExtMask) : 0; }
  /// k not 0: puts k modulo 16 into bits 0-3 and sets IsErr; k 0: clears IsErr only.
  void WNErr(int k);

 private:
  int Point() const { return RIsPoint() ? 1 : 0; }
  int Drv() const { return RIsDrv() ? 1 : 0; }
};

static_assert(sizeof(SD_Path) == 4, "SD_Path is four bytes");

/// Parses `length` characters of `path` (0: up to the terminating zero; a null path or a
/// negative length is empty). An empty path gives four zero bytes. A path with an extension
/// above 15 characters or a drive, directory or name above 255 gets IsErr with
/// kPathErrLongExt or kPathErrLongElement (its lengths are then kept only up to 255).
SD_Path fstParserPath(const char* path, int length = 0);
/// Parses a path text.
SD_Path fstParserPath(std::string_view path);

/// Elements of a path.
enum ETypeElmnSPath : std::uint8_t {
  etsDrv = 0,      ///< drive with its colon, "C:"
  etsDir = 1,      ///< directory, "\dir\"
  etsDrvDir = 2,   ///< drive and directory, "C:\dir\"
  etsName = 3,     ///< name without extension
  etsExt = 4,      ///< dot and extension, ".ext"
  etsNameExt = 5,  ///< name, dot and extension
  etsPath = 6,     ///< the whole path
};

/// A path text of at most 260 characters together with its parse. Every change reparses.
/// Accessors marked * return 0 when IsErr is set.
struct SPath {
  SD_Path Data;                     ///< the parse of Path
  char Path[kPathBufferSize] = {};  ///< the zero-terminated path text

  /// The empty path.
  SPath() = default;
  SPath(const SPath&) = default;
  SPath& operator=(const SPath&) = default;
  /// The whole value of `*other`; a null pointer empties the path.
  SPath& operator=(const SPath* other);
  /// Stores the text cut to 260 characters and parses it; a trailing dot with an empty
  /// extension is removed and IsPoint cleared. A null text empties the path.
  SPath& operator=(const char* text);
  /// As the zero-terminated form (the text ends at a zero byte if it holds one).
  SPath& operator=(std::string_view text);
  /// Empties the path.
  SPath& operator=(std::nullptr_t);

  /// Makes the path empty.
  void Clear();
  /// Replaces the parse bytes only.
  void SetElmnData(SD_Path data) { Data = data; }
  /// The path text.
  std::string_view Text() const;

  /// v + D: the drive with its colon.
  int RlnDrv() const { return Data.RlnDrv() + (Data.RIsDrv() ? 1 : 0); }
  /// d.
  int RlnDir() const { return Data.RlnDir(); }
  /// n.
  int RlnName() const { return Data.RlnName(); }
  /// e + P: the extension with its dot.
  int RlnExt() const { return Data.RlnExt() + (Data.RIsPoint() ? 1 : 0); }
  /// * n + P + e.
  int RlnNmEx() const { return Data.RlnNmEx(); }
  /// * v + D + d.
  int RlnDrvDir() const { return Data.RlnDrvDir(); }
  /// * the whole length.
  int RLen() const { return Data.RLen(); }
  /// 0.
  int RofDrv() const { return 0; }
  /// * v + D.
  int RofDir() const { return Data.RofDir(); }
  /// * v + D + d.
  int RofName() const { return Data.RofName(); }
  /// * v + D + d + n: the dot.
  int RofExt() const { return Data.RIsErr() ? 0 : Data.RofName() + Data.RlnName(); }
  /// True when a dot precedes the extension.
  bool RIsPoint() const { return Data.RIsPoint(); }
  /// True when a drive with its colon is present.
  bool RIsDrv() const { return Data.RIsDrv(); }
  /// True when the path breaks the limits.
  bool RIsErr() const { return Data.RIsErr(); }
  /// The error number when IsErr is set, else 0.
  int RNErr() const { return Data.RNErr(); }
  /// As SD_Path::WNErr.
  void WNErr(int k) { Data.WNErr(k); }

  /// The length of `element` (0 for every element when IsErr is set). When `buffer` is not
  /// null and the length is not 0, copies the element's characters into it with a
  /// terminating zero; when they do not fit in `bufferSize`, an empty text is written.
  int GetElmnSPath(ETypeElmnSPath element, char* buffer, std::size_t bufferSize) const;
  /// The element's text (empty when IsErr is set).
  std::string GetElmnSPath(ETypeElmnSPath element) const;

  /// GetElmnSPath(etsDrv, ...); `flag` has no effect.
  int GetDrv(char* buffer, std::size_t bufferSize, bool flag = false) const;
  /// GetElmnSPath(etsDir, ...).
  int GetDir(char* buffer, std::size_t bufferSize) const;
  /// GetElmnSPath(etsDrvDir, ...).
  int GetDrvDir(char* buffer, std::size_t bufferSize) const;
  /// GetElmnSPath(etsName, ...).
  int GetName(char* buffer, std::size_t bufferSize) const;
  /// GetElmnSPath(etsExt, ...); `flag` has no effect.
  int GetExt(char* buffer, std::size_t bufferSize, bool flag = false) const;
  /// GetElmnSPath(etsNameExt, ...).
  int GetNameExt(char* buffer, std::size_t bufferSize) const;
  /// GetElmnSPath(etsPath, ...).
  int GetPath(char* buffer, std::size_t bufferSize) const;

  /// Replaces one element by `length` characters of `text` (0: up to the terminating zero),
  /// normalised when not empty: a drive gets a trailing colon, a directory a leading and a
  /// trailing backslash, a drive-and-directory a trailing backslash, an extension a
  /// leading dot. An empty text removes the element. Returns the new path length. A null
  /// text, or a result longer than 260 characters, leaves the path unchanged and returns 0.
  int SetElmnSPath(ETypeElmnSPath element, const char* text, int length = 0);

  /// SetElmnSPath(etsDrv, ...).
  int SetDrv(const char* text, int length = 0) { return SetElmnSPath(etsDrv, text, length); }
  /// SetElmnSPath(etsDir, ...).
  int SetDir(const char* text, int length = 0) { return SetElmnSPath(etsDir, text, length); }
  /// SetElmnSPath(etsDrvDir, ...).
  int SetDrvDir(const char* text, int length = 0) { return SetElmnSPath(etsDrvDir, text, length); }
  /// SetElmnSPath(etsName, ...).
  int SetName(const char* text, int length = 0) { return SetElmnSPath(etsName, text, length); }
  /// SetElmnSPath(etsExt, ...).
  int SetExt(const char* text, int length = 0) { return SetElmnSPath(etsExt, text, length); }
  /// SetElmnSPath(etsNameExt, ...).
  int SetNameExt(const char* text, int length = 0) {
    return SetElmnSPath(etsNameExt, text, length);
  }
  /// SetElmnSPath(etsPath, ...).
  int SetPath(const char* text, int length = 0) { return SetElmnSPath(etsPath, text, length); }

  /// Searches the folder `name` (`length` characters, 0: up to the terminating zero) from
  /// the current directory upward (flFindDir). Found: the drive and directory become the
  /// found folder, name and extension are kept, and the new drive-and-directory length is
  /// returned. Not found: the path is emptied and 0 returned. A null or empty name returns 0
  /// and leaves the path alone. Throws TZExcept as flFindDir does.
  int FindDirTop(const char* name, int length = 0);

 private:
  // Stores `text` (at most 260 characters) and parses it.
  void Store(std::string_view text);
};

}  // namespace qor::baselib
