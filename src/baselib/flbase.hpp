// TFLBase: the base library's handle-owning wrapper around one file, with its open modes,
// error numbers and texts, and the choice between showing an error and throwing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "messages/tslang.hpp"
#include "platform/env.hpp"

namespace qor::baselib {

/// Open mode of the base file classes.
enum EFileMode : std::uint8_t {
  efmRead = 0,       ///< read; others may read; the file must exist
  efmCreate = 2,     ///< write; create new (asks before replacing an existing file)
  efmRewrite = 3,    ///< write; create or truncate
  efmAppend = 4,     ///< read and write; open or create; positioned at the end
  efmReadWrite = 5,  ///< read and write; the file must exist
  efmClosed = 9,     ///< no file
};

/// Longest file name the classes accept (the system path limit minus the terminator).
inline constexpr std::size_t kMaxFName = 259;
/// Added to the library's own error numbers in NumErr.
inline constexpr std::uint32_t kFlErrBase = 0xE4000000u;
/// Library error numbers.
enum : int {
  kFlErrReplace = 1,    ///< question before replacing an existing file
  kFlErrMode = 50,      ///< invalid open mode
  kFlErrName = 51,      ///< empty or too long name
  kFlErrNotFound = 52,  ///< missing file in a mode that needs it
  kFlErrClosed = 53,
  kFlErrEof = 54,
  kFlErrClose = 55,
  kFlErrOpen = 56,
  kFlErrNotWrite = 57,
  kFlErrReadMode = 58,   ///< read without read access
  kFlErrWriteMode = 59,  ///< write or flush without write access
  kFlErrSeek = 60,
};

/// The error texts by number (Ukrainian, Russian), "$" standing for the file name; ended
/// by an entry numbered 0.
std::span<const messages::S_LangTxt> FlErrorTexts();

/// Shows file error `number` (one of the numbers above; 0 for a system failure, whose code
/// is `systemCode`) for the file `name` in the message window in the interface language:
/// the file name is put whole in place of the text's "$" (or after a text without one).
void ShowFileError(int number, std::uint32_t systemCode, std::string_view name);

/// A file object. Failures go through OutErr: with IsThrow clear the message window shows
/// the error and the operation returns its failure value; with IsThrow set a TZExcept
/// carrying NumErr and the file name leaves the operation. Belongs to one thread.
class TFLBase {
 public:
  /// Flag bits.
  enum : std::uint8_t {
    kIsThrow = 0x01,
    kIsEof = 0x02,
    kIsErr = 0x04,
    kIsExists = 0x08,
    kIsOpen = 0x10,
    kIsForeign = 0x20,
  };
  /// Position argument meaning "the end of the file" for the positioned Write.
  static constexpr std::uint32_t kAtEnd = 0xFFFFFFFFu;

  /// A closed object.
  TFLBase();
  /// Closes the file if open.
  ~TFLBase();
  TFLBase(const TFLBase&) = delete;
  TFLBase& operator=(const TFLBase&) = delete;

  /// Opens `length` bytes of `name` (0: up to the terminating zero; the name ends at a zero
  /// byte inside it) in `mode`. True when the file is open. False after an error, or when
  /// the user declined to replace an existing file (no error then).
  bool Open(const char* name, int length, EFileMode mode);
  /// Opens `name` in `mode`.
  bool Open(std::string_view name, EFileMode mode);
  /// Closes the file (also a handed-in one), clears every flag and NumErr, empties the name;
  /// the mode becomes efmClosed. Never reports.
  void Close();

  /// Reads up to `count` bytes into `buffer`; the bytes read.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  /// Reads at absolute position `position` from the start.
  std::uint32_t Read(std::uint32_t position, void* buffer, std::uint32_t count);
  /// Writes `count` bytes; the bytes written.
  std::uint32_t Write(const void* buffer, std::uint32_t count);
  /// Writes at absolute position `position`, or at the end for kAtEnd.
  std::uint32_t Write(std::uint32_t position, const void* buffer, std::uint32_t count);
  /// Moves by `offset` from `origin` (0 start, 1 current, 2 end); the new position, −1 on
  /// failure, 0 without a file.
  std::int64_t Seek(std::int32_t offset, int origin);
  /// Seek(0, 0): to the start.
  std::int64_t SeekBegin() { return Seek(0, 0); }
  /// Seek(0, 2): to the end.
  std::int64_t SeekEnd() { return Seek(0, 2); }
  /// Seek(0, 1): the current position.
  std::int64_t CurrentPos() { return Seek(0, 1); }
  /// File size in bytes; 0 without a file or on failure.
  std::uint64_t GetLen();
  /// Flushes the file to disk.
  bool Flash();
  /// Reports error `number` (0: the last system error); returns the new NumErr.
  std::int32_t OutErr(int number);
  /// Derives the current mode, access, sharing and creation from FMode; false for an
  /// invalid mode.
  bool SetOptions();

  /// The name; empty when none.
  const std::string& GFName() const { return FName; }
  /// The open file, or null.
  platform::File* GhFile() const { return hFile.get(); }
  /// Takes ownership of `file` (closing a file of its own first) and marks it handed in.
  /// State its access with SFMode.
  void ShFile(std::unique_ptr<platform::File> file);
  /// The mode requested at the last Open (efmClosed after Close).
  EFileMode GFMode() const { return FMode; }
  /// Stores the mode and derives the options from it.
  void SFMode(EFileMode mode) {
    FMode = mode;
    SetOptions();
  }
  /// The class of the current mode: 0 reading, 1 writing, 5 both, 9 closed.
  EFileMode GFCurrMode() const { return FCurrMode; }
  /// True when an error was reported since the last Open, Close or SNumErr.
  bool GIsErr() const { return (Flags & kIsErr) != 0; }
  /// The last error: 0xE4000000 + a library number, or a system code; 0 when none.
  std::int32_t GNumErr() const { return NumErr; }
  /// Stores `n`; IsErr follows whether it is non-zero.
  void SNumErr(std::int32_t n) {
    NumErr = n;
    SetFlag(kIsErr, n != 0);
  }
  /// True while a file is attached.
  bool GIsOpen() const { return (Flags & kIsOpen) != 0; }
  /// True when the file existed when Open looked.
  bool GIsExists() const { return (Flags & kIsExists) != 0; }
  /// True when failures throw TZExcept instead of showing a message.
  bool GIsThrow() const { return (Flags & kIsThrow) != 0; }
  /// Chooses throwing (true) or showing (false); Close resets it to showing.
  void SIsThrow(bool on) { SetFlag(kIsThrow, on); }
  /// The end-of-file mark (kept by TSFile).
  bool GIsEof() const { return (Flags & kIsEof) != 0; }
  /// Sets or clears the end-of-file mark.
  void SIsEof(bool on) { SetFlag(kIsEof, on); }
  /// True when the file was handed in by ShFile.
  bool GIsForeign() const { return (Flags & kIsForeign) != 0; }
  /// Access, sharing and creation derived by SetOptions.
  platform::Access GAccess() const { return Access; }
  platform::Share GShare() const { return Share; }
  platform::Disposition GDisposition() const { return Disposition; }

 protected:
  void SetFlag(std::uint8_t bit, bool on) {
    Flags = static_cast<std::uint8_t>(on ? (Flags | bit) : (Flags & ~bit));
  }
  bool CanRead() const;
  bool CanWrite() const;
  /// Moves the open file to `position` (kAtEnd: its end); a failure is reported through
  /// OutErr and gives false.
  bool MoveTo(std::uint32_t position);

  std::string FName;                      ///< at most kMaxFName bytes
  std::unique_ptr<platform::File> hFile;  ///< the open file
  EFileMode FMode = efmClosed;
  EFileMode FCurrMode = efmClosed;
  std::int32_t NumErr = 0;
  std::uint8_t Flags = 0;
  platform::Access Access = platform::Access::kRead;
  platform::Share Share = platform::Share::kNone;
  platform::Disposition Disposition = platform::Disposition::kOpenExisting;
};

}  // namespace qor::baselib
