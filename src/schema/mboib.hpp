// `TMBoib`: the description database "boib.sfr", mapped once for the whole process, and
// the titles built from its descriptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "schema/sotitle.hpp"
#include "schema/topsrec.hpp"

namespace qor::schema {

/// A user of the description database. The first TMBoib of the process finds "boib.sfr"
/// (the folder set by SetBoibFolder; else the folder "CFG" found upward from the current
/// directory; else "e:\qor3\cfg\") and maps it read-only; a file that cannot be opened is
/// reported in the message window and leaves every description absent. The last TMBoib
/// releases the mapping. Each TMBoib is also a user of the title list (TOpsRec).
///
/// File layout: a 32-bit count of descriptions at byte 4; from byte 8 one 8-byte entry per
/// description whose first 32 bits are the offset of its first record. A description is a
/// chain of So_WRec records ended by the end-of-file record. Nothing is read outside the
/// file: a description whose entry or records do not lie inside it is absent.
class TMBoib {
 public:
  /// The file's name.
  static constexpr std::string_view kFileName = "boib.sfr";

  TMBoib();
  ~TMBoib();
  TMBoib(const TMBoib&) = delete;
  TMBoib& operator=(const TMBoib&) = delete;

  /// Sets the folder searched first by the next opening of the file (empty: none).
  static void SetBoibFolder(std::string_view folder);
  /// The name of the file as the current opening looked for it (empty when none is open).
  static std::string GFileName();

  /// The count of descriptions the file states (0 when absent or shorter than 8 bytes).
  std::uint32_t GCount() const;
  /// Selects description `n` and rewinds Read to its first record. False, selecting
  /// nothing, when `n` is not below the count or its entry lies outside the file.
  bool WNumFile(std::uint32_t n);
  /// The selected description, or -1.
  std::int64_t RNumFile() const { return cur_; }
  /// Delivers the next record of the selected description in `rec` (a So_WRec inside the
  /// mapping, valid while this object lives) and returns true. False at the end-of-file
  /// record (`rec` then points at it), at the end of the file, and when the next record
  /// does not lie inside the file (`rec` then null).
  bool Read(const std::uint8_t*& rec);

  /// Builds title `n` from description `n`: the first two records are skipped, every
  /// further record (a 16-bit name length, the name, a type code) becomes one field entry,
  /// then the run list is made. Returns the number of fields; 0, with `title` unchanged,
  /// when the description is absent or malformed or `n` is above 65535. Throws TZExcept
  /// 0xE4000008 for a type code the field queries reject.
  int LoadOpsRec(std::uint32_t n, So_Title& title);
  /// Loads title `n` into the title list: 1 loaded, 0 already held, -1 cannot be loaded.
  int LoadOpsRec(std::uint32_t n);
  /// Loads the titles of a list ended by 0 (or by its end), skipping failures; returns
  /// the number loaded.
  int LoadOpsRec(std::span<const std::uint32_t> numbers);
  /// Loads the titles of a text of numbers separated by "#" (other characters skipped);
  /// returns the number loaded, or -1 at the first that cannot be loaded.
  int LoadOpsRec(std::string_view numbers);

  /// The title list this object uses.
  TOpsRec& Ops() { return ops_; }

 private:
  TOpsRec ops_;
  std::span<const std::uint8_t> file_;  // the mapping (empty when absent)
  std::int64_t cur_ = -1;               // selected description
  std::uint64_t next_ = 0;              // offset of the next record to deliver
  bool done_ = true;                    // Read has reached the end
};

/// The field type of a type code of the description database (1→1, 2→33, 3→34, 4→11,
/// 5→5, 6→6, 7→7, 8→2, 9→3, 10→8, 11→14, anything else 0).
ETypeFields BoibFieldType(std::uint8_t code);

}  // namespace qor::schema
