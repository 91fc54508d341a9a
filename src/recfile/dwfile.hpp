// `WFile`: one record file, simple or composite: reading record chains, writing records,
// logical files through the temporary-file protocol, in-place editing and item streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/usqorver.hpp"
#include "recfile/drec.hpp"
#include "recfile/dsfile.hpp"
#include "recfile/wlayout.hpp"

namespace qor::recfile {

/// The address of an item of an item stream: the physical record and the offset inside
/// its data.
struct FullAdr {
  std::uint32_t record = 0;  ///< address of the physical record
  std::uint32_t offset = 0;  ///< offset of the item in the record's data
};

/// The editing operations of WEditFile.
enum WEdit : int {
  weDelete = 1,       ///< mark the record at `at` deleted
  weReplaceMove = 2,  ///< write a new record at the end, bypass the old one to it
  weInsert = 3,       ///< write a new record at the end and link it after `at` (or as head)
  weUpdate = 4,       ///< rewrite the record at `at` in place (same length)
  weReplace = 5,      ///< in place when the length is equal, else as weReplaceMove
};

/// Header of a composite file (for a simple file: count 1, dataEnd its logical size).
struct WHeader {
  std::uint32_t dataEnd = 0;  ///< address just past the last byte in use
  std::uint32_t count = 0;    ///< number of logical files
};

/// One entry of the logical-file table.
struct WLogInfo {
  std::uint32_t start = 0;   ///< address of the first record
  std::uint32_t length = 0;  ///< bytes of the live records, end marker included
};

/// One record file. Open from construction to destruction.
///
/// Every walk along a record chain is bounded: a record must lie wholly inside the data
/// area (after the header and table of a composite file, below dataEnd), a `next` address
/// may not leave it, and a chain may not visit more bytes than the file holds, so a damaged
/// file raises ZError naming the file (9 zero length, 10 bad address or a chain that loops,
/// 11 length past the limit) and never loops or reads past a buffer. The in-place editing
/// calls check the record they change the same way before they write anything. A scrambled
/// file is only read: every call that would write into it raises ZError number 0.
/// Logical files are written to "<name>$$" first and copied into the composite file only
/// when closed with keep = true, after which the header and table are changed; a failure
/// before that point leaves the composite file's header and table as they were.
class WFile {
 public:
  /// Composite file, read and write access (mode 4), plain. A header or table that does
  /// not fit the file, or a dataEnd inside the table or past the end of the file, raises
  /// ZError number 2 (the read-only form tolerates a dataEnd past the end).
  explicit WFile(std::string_view name);
  /// Composite file, read and write access, scrambled with parameter `scramble` (0 plain).
  WFile(std::string_view name, int scramble);
  /// Composite file, read-only (mode 1); the flag has no influence.
  WFile(std::string_view name, bool readOnly);
  /// Simple record file in mode `m` (1 read, 2 create asking, 3 create replacing, 4 read and
  /// write, 5 append). Mode 5 needs a file that ends with the end marker (else ZError 10).
  WFile(std::string_view name, ZFileMode m);
  /// Finishes an open logical file (kept; discarded instead when the object is destroyed
  /// by an exception), writes the end marker of a simple file being written, closes. Raises
  /// like WClose_file and, with strictClose, when a logical file was left open; never
  /// raises while another exception is in flight.
  ~WFile() noexcept(false);
  /// Does now what the destructor would do (raising as it does) and leaves nothing for the
  /// destructor: for owners that cannot let a destructor raise, such as std::unique_ptr,
  /// whose reset would end the program. Afterwards the object may only be destroyed.
  void Close();
  WFile(const WFile&) = delete;
  WFile& operator=(const WFile&) = delete;

  // --- positioning ---
  /// Moves to `address`; above dataEnd raises ZError number 10.
  void WSeek(std::uint32_t address);
  /// Moves to `address` without a check.
  void WAbsSeek(std::uint32_t address);
  /// Simple files: moves to 8 bytes before the end of the file.
  void WSeekEnd();

  // --- reading ---
  /// Reads the next live record of the chain at the current position into `rec`; false at
  /// the end marker (the position stays on it). Deleted records are skipped.
  bool WRead(WRec& rec);
  /// WSeek(address), then WRead(rec).
  bool WRead(std::uint32_t address, WRec& rec);
  /// WSeek(address), WRead(rec), and on success `address` = the following record's address.
  bool WRead(WRec& rec, std::uint32_t& address);
  /// Raw read at the file's current place: a prefix and its data, no chain logic and no
  /// unscrambling; false only when no bytes remain.
  bool WRead(WRec& rec, bool raw);
  /// As WRead(rec) but fetches only the first data byte (type, next and len complete).
  bool WReadPrefix(WRec& rec);
  /// WSeek(address), then WReadPrefix(rec).
  bool WReadPrefix(std::uint32_t address, WRec& rec);

  // --- writing (to the logical file being created, or to a simple file being written) ---
  // Every record written is 1..UseLenRec bytes long (else ZError 9 or 11) and must end
  // below 4 GiB in the file written to (else ZError 10, nothing written).
  /// Writes `rec` (next = EmptyAdr); returns the record's offset in the file being written.
  std::uint32_t WWrite(const WRec& rec);
  /// Writes a string record: u16 character count and the characters, type 0.
  std::uint32_t WWrite(std::string_view text);
  /// Writes a record of `type` with `len` bytes of `data`.
  std::uint32_t WWrite(std::uint8_t type, std::uint16_t len, const void* data);
  /// Mode 4 only: writes `rec` with its own next at the file's current place.
  std::uint32_t WWriteEdit(const WRec& rec);
  /// Simple files only: writes `rec` at the physical end of the file.
  void WWriteAppend(const WRec& rec);
  /// Rewrites the record already written at `address` of the file being written: prefix
  /// and the first `count` data bytes (all when count <= 0 or >= len), then returns to the
  /// write position.
  void WUpdateTmp(std::uint32_t address, const WRec& rec, int count);
  /// Mode 4 only: overwrites the data of the record at `address` in place. A deleted record
  /// (type 0x80) raises ZError 8, another length raises 16; nothing is written then.
  void WUpdate(std::uint32_t address, const WRec& rec);
  /// ORs `bits` into the type of the record at `address`; returns its len.
  std::uint16_t WUpdatePrefix(std::uint32_t address, std::uint8_t bits);
  /// ORs `bits` into the type and replaces `next` of the record at `address`; returns len.
  std::uint16_t WUpdatePrefix(std::uint32_t address, std::uint32_t next, std::uint8_t bits);
  /// start[n] = address, written to the table.
  void WUpdateLogInfo(std::uint32_t n, std::uint32_t address);
  /// Forces everything written so far to the storage device.
  void WCloseOpen();

  // --- logical files (composite only) ---
  /// Positions on the first record of logical file n; returns length[n].
  std::uint32_t WOpen_file(std::uint32_t n);
  /// As WOpen_file(n), also giving start[n] in `address`.
  std::uint32_t WOpen_file(std::uint32_t n, std::uint32_t& address);
  /// Starts creating logical file n in the temporary file (finishing one still open).
  void WCreat_file(std::uint32_t n);
  /// Finishes logical file n: keep = true appends its records and end marker at dataEnd
  /// and points the table at them; keep = false leaves the composite file unchanged.
  void WClose_file(std::uint32_t n, bool keep);
  /// Empties logical file n in place.
  void WClear_file(std::uint32_t n);
  /// Edits logical file n (op: WEdit); returns the address of the record concerned.
  std::uint32_t WEditFile(int op, std::uint32_t n, std::uint32_t at, std::uint32_t follower,
                          WRec& rec);
  /// Appends every record of the simple record file `simpleName` to logical file n.
  void WAppendGroup(std::uint32_t n, std::string_view simpleName);

  /// Compares the edition text in the first record of logical file 0 with the program's
  /// own edition (the bits of SQORVER::Compare).
  int CompareVersion();

  // --- item streams ---
  /// Opens logical file n (composite) or the whole file (simple) for item reading. Layout:
  /// fixedLength >= 0 fixed; else a non-empty delimiter delimited, an empty one
  /// length-prefixed. Returns length[n], or dataEnd for a simple file.
  int WBOpenFile(std::uint32_t n, std::string_view delimiter, int fixedLength);
  /// WBOpenFile(n, delimiter, -1).
  int WBOpenFile(std::uint32_t n, std::string_view delimiter);
  /// WBOpenFile(n, "", fixedLength).
  int WBOpenFile(std::uint32_t n, int fixedLength);
  /// The next item (or the item at `*at`): `item` points into the read buffer until the
  /// next call, `len` its length. False at the end of the stream (len = 0).
  bool WGet(const std::uint8_t*& item, int& len, const FullAdr* at = nullptr);
  /// The next item copied into `dst`.
  bool WGet(void* dst, int& len);
  /// The next item copied into `dst`; its length, 0 at the end.
  int WGet(void* dst);
  /// The next item; its length, 0 at the end.
  int WGet(const std::uint8_t*& item);
  /// The item at `at`; its length, 0 at the end.
  int WGet(const std::uint8_t*& item, const FullAdr& at);
  /// Address of the item last returned.
  FullAdr GetRecord() const { return getRecord; }
  /// Starts writing items to logical file n (composite) or to the simple file being
  /// written. Layout as WBOpenFile. Returns the delimiter length for layout 0, else 0.
  int WBCreatFile(std::uint32_t n, std::string_view delimiter, int fixedLength);
  /// WBCreatFile(n, delimiter, -1).
  int WBCreatFile(std::uint32_t n, std::string_view delimiter);
  /// WBCreatFile(n, "", fixedLength).
  int WBCreatFile(std::uint32_t n, int fixedLength);
  /// Adds one item (length 1 and more, fitting one record with its framing).
  void WPut(const void* data, int len);
  /// Writes the gathered items as one physical record.
  void WCommit();
  /// Commits, finishes logical file n (composite, kept) and releases the write buffer.
  void WBCloseFile(std::uint32_t n);

  // --- state (our accessors) ---
  /// Makes a logical file left open at destruction or at the start of another an error.
  void SStrictClose(bool strict) { strictClose = strict ? 1 : 0; }
  /// The resolved file name.
  const std::string& FileName() const { return fileName; }
  /// True for a composite file.
  bool IsComposite() const { return composite != 0; }
  /// Header in memory.
  const WHeader& Header() const { return header; }
  /// Table entry of logical file n (n < count).
  const WLogInfo& LogInfo(std::uint32_t n) const { return table.at(n); }
  /// The current address.
  std::uint32_t Position() const { return position; }
  /// Address of the record last read.
  std::uint32_t RecordAddress() const { return recordAddress; }
  /// Number of the logical file being created, EmptyAdr when none.
  std::uint32_t Creating() const { return creating; }
  /// Bytes written to the file being written.
  std::uint32_t Written() const { return written; }
  /// Scrambling parameter.
  int Scramble() const { return scramble; }
  /// The open mode.
  ZFileMode Mode() const { return mode; }
  /// Creation time of a composite file, taken when it was opened.
  std::uint64_t Created() const { return created; }

 private:
  void OpenComposite(std::string_view name, ZFileMode m);
  void OpenSimple(std::string_view name, ZFileMode m);
  [[noreturn]] void Fail(std::string text) const;
  [[noreturn]] void FailAddress(std::uint64_t address) const;
  [[noreturn]] void FailLength(std::uint64_t len, std::uint64_t limit) const;
  void NeedComposite() const;
  void NeedLogical(std::uint32_t n) const;
  std::uint32_t ReadLimit() const;
  // Address of the first byte after the header and table (0 for a simple file).
  std::uint64_t DataStart() const;
  // True when a record of `len` data bytes at `address` lies wholly between DataStart and
  // ReadLimit: every record address read from the file passes this before use.
  bool InData(std::uint64_t address, std::uint64_t len) const;
  // True when a `next` address lies between DataStart and dataEnd.
  bool NextInData(std::uint32_t next) const;
  // Raises for a scrambled file: records and headers are written plain, so writing into a
  // scrambled file would spoil it.
  void NeedPlain() const;
  void Reposition(std::uint32_t address);
  // Starts a fresh walk at `address`: position and recordAddress there, no bytes walked.
  void Restart(std::uint32_t address);
  bool Walk(WRec& rec, bool prefixOnly);
  // The prefix of the record at `address`, unscrambled and checked as the chain walk checks
  // it (address inside the data area, len 1..UseLenRec, data ending within ReadLimit).
  RecPrefix ReadPrefixAt(std::uint32_t address);
  // ORs `bits` into the type of `prefix` (read at `address`), sets its next, writes type
  // and next back; returns len.
  std::uint16_t RewritePrefix(std::uint32_t address, RecPrefix prefix, std::uint32_t next,
                              std::uint8_t bits);
  void WriteU32At(std::uint64_t offset, std::uint32_t value);
  void WriteDataEnd();
  void WriteLength(std::uint32_t n);
  void WriteLogInfo(std::uint32_t n);
  SFile& WriteTarget(const char* wrongModeText);
  std::uint32_t PutRecord(SFile& target, std::uint8_t type, std::uint32_t next, std::uint16_t len,
                          const void* data);
  void StartCreating(std::uint32_t n, bool items);
  std::uint32_t WriteAtEnd(const WRec& rec, std::uint32_t next);
  void ReleaseGetBuffer() noexcept;
  void ReleasePutBuffer() noexcept;
  void Finish(bool unwinding);

  std::uint8_t strictClose = 0;
  WHeader header;
  std::vector<WLogInfo> table;
  std::string fileName;
  std::uint8_t composite = 0;
  std::unique_ptr<SFile> file;
  std::unique_ptr<SFile> tmpFile;
  std::uint32_t written = 0;
  std::uint32_t position = EmptyAdr;
  std::uint32_t recordAddress = EmptyAdr;
  std::uint32_t creating = EmptyAdr;
  int scramble = 0;
  ZFileMode mode = zfmReadWrite;

  // Item reading.
  WRec* getBuffer = nullptr;
  FullAdr getRecord;
  FullAdr getItem;
  std::string getDelimiter;
  std::uint32_t getDelimiterLength = 0;
  std::uint32_t getNext = EmptyAdr;
  int getLayout = 1;
  int getFixedLength = -1;
  bool getLoaded_ = false;  // getBuffer holds the record at getRecord.record

  // Item writing.
  WRec* putBuffer = nullptr;
  std::uint32_t putUsed = 0;
  std::string putDelimiter;
  std::uint32_t putExtra = 0;
  int putLayout = 1;

  std::uint64_t created = 0;
  config::SQORVER version;

  // Bounds of the chain walk: bytes visited since the walk started at a fresh place.
  std::uint64_t walked_ = 0;
  std::uint32_t walkEnd_ = EmptyAdr;
  bool walkValid_ = false;
  int uncaught_ = 0;
};

/// Reads one record (prefix and data) at `file`'s current place with no chain logic.
/// False when no bytes remain; a partial prefix raises ZError 10, data past the end of the
/// file or beyond `rec`'s capacity raises ZError 11.
bool ReadRawRecord(SFile& file, WRec& rec);

}  // namespace qor::recfile
