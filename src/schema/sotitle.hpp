// Record structure descriptors: field entries `So_Ops`, run entries `Sf_Ops` and the title
// `So_Title` with its building, its byte form and the conversions between the record form
// and the structure form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "schema/opfields.hpp"

namespace qor::schema {

class TStru;

/// One field entry of a title; 8 bytes in the byte form.
struct So_Ops {
  static constexpr std::size_t kSize = 8;

  ETypeFields type = 0;        ///< byte 0: the field type
  std::uint16_t count = 0;     ///< bytes 1-2: the array count, 0 meaning one
  std::uint32_t nameCode = 0;  ///< bytes 3-6: fmCalcCash of the field's name
  std::uint8_t flags = 0;      ///< byte 7: the field flags (set by SIsSoOps)

  /// Number of elements: the count, or 1 when it is 0.
  std::uint32_t Elements() const { return count ? count : 1u; }
  /// True when the field is copied byte for byte (flag bits 0-1 not both clear).
  bool IsFixed() const { return (flags & kFieldFixed) != 0; }
  bool operator==(const So_Ops&) const = default;
};

/// Run codes.
inline constexpr char kRunFixed = '=';  ///< fixed fields; count = bytes, the same in both forms
inline constexpr char kRunTitle = '>';  ///< fixed run starting with the title word (count + 2)
inline constexpr char kRunAnsi = '<';   ///< texts; count = number of texts
inline constexpr char kRunRUStr = '?';  ///< bilingual strings; count = number of strings

/// One run entry of a title; 3 bytes in the byte form: the code and a 16-bit count.
struct Sf_Ops {
  static constexpr std::size_t kSize = 3;

  char code = 0;            ///< the run code
  std::uint16_t count = 0;  ///< bytes or strings, as the code says
  bool operator==(const Sf_Ops&) const = default;
};

/// A title: the description of one record layout. In the byte form: the 14-byte header
/// (NumOps, NextOps, CountOps, LenStru, LenEmptyRec, flags, run count; 16-bit
/// little-endian words), the field entries and the run entries.
///
/// The conversions take the run list as given (it may come from elsewhere, with ">" and "?"
/// runs). They read and write only inside the record and structure they are handed: a
/// structure smaller than the runs cover, or a run list with an unknown code, is left
/// alone (result 0).
struct So_Title {
  static constexpr std::size_t kHeaderSize = 14;

  std::uint16_t NumOps = 0;       ///< the title's (layout) number
  std::uint16_t NextOps = 0;      ///< offset of the next title in a chain, 0 ends it
  std::uint16_t LenStru = 0;      ///< size of the structure form
  std::uint16_t LenEmptyRec = 0;  ///< size of an empty record
  std::uint16_t Flags = 0;        ///< title flag bits (kIsAnsiStr ... kIsTitle)
  std::vector<So_Ops> Ops;        ///< the field entries (CountOps of them)
  std::vector<Sf_Ops> Fast;       ///< the run entries

  /// Number of field entries.
  std::uint16_t CountOps() const { return static_cast<std::uint16_t>(Ops.size()); }
  /// Number of run entries (the word at byte 12).
  std::uint16_t CountFast() const { return static_cast<std::uint16_t>(Fast.size()); }
  /// True when the structure begins with the title word.
  bool GIsTitle() const { return (Flags & kIsTitle) != 0; }

  /// Completes `field` (its field flags) and appends it: LenStru and LenEmptyRec grow by
  /// the field's structure and empty record sizes times its elements, its title flag bits
  /// are ORed into Flags. Returns false, changing nothing, when a size or the entry count
  /// would no longer fit in 16 bits. Throws TZExcept 0xE4000008 for a type the field
  /// queries reject.
  bool SIsSoOps(So_Ops field);
  /// Rebuilds the run list from the field entries: consecutive fixed fields form one "="
  /// run counting their structure bytes, consecutive other fields one "<" run counting
  /// their elements; a run that would pass 65535 is continued in a new run of the same
  /// code. Returns the number of runs.
  int CreateFastOps();

  /// Structure bytes the run list covers; none when a run has an unknown code or a ">"
  /// run counts fewer than 2 bytes.
  std::optional<std::uint32_t> StruExtent() const;

  /// Record to structure. Fills `stru` from the record bytes `rec` run by run and returns
  /// the structure bytes written (the run list's extent). When a field's lengths run past
  /// the end of `rec`, that field and every later one are emptied and the bytes written
  /// before it are returned, so a result below the extent marks a short record. The title
  /// word of a ">" run is left as it is.
  std::uint32_t Buf2Stru(TStru& stru, std::span<const std::uint8_t> rec) const;
  /// Structure to record. Writes the record form of `stru` into `rec` and returns the bytes
  /// written; a `rec` with no data only measures. When the record needs more than
  /// `rec.size()` bytes nothing is written and 0 is returned. A text longer than 65535
  /// bytes is cut to 65535.
  std::uint32_t Stru2Buf(std::span<std::uint8_t> rec, const TStru& stru) const;
  /// The record bytes `stru` needs (what Stru2Buf writes).
  std::uint32_t LenBufForStru(const TStru& stru) const;
  /// Empties every field of `stru` (zero bytes, texts released) and, when IsTitle is set,
  /// writes NumOps as a layout number into its first 2 bytes. Returns the extent cleared.
  std::uint32_t StruEmpty(TStru& stru) const;
  /// Zeroes the first LenEmptyRec bytes of `rec`; returns LenEmptyRec, or 0 (nothing
  /// written) when `rec` is shorter.
  std::uint32_t BufEmpty(std::span<std::uint8_t> rec) const;
  /// Copies `src` into `dst` field by field, duplicating texts; returns the extent copied.
  std::uint32_t CopyStru(TStru& dst, const TStru& src) const;
  /// The structure offset of every field entry. Throws TZExcept 0xE4000008 for a type
  /// the size query rejects.
  std::vector<std::uint32_t> StruOfs() const;
  /// The record offset of every field entry that lies wholly inside `rec`, in order
  /// (fewer than CountOps when the record runs short). Throws as StruOfs.
  std::vector<std::uint32_t> BufOfs(std::span<const std::uint8_t> rec) const;

  /// Size of the byte form.
  std::size_t PackedSize() const {
    return kHeaderSize + Ops.size() * So_Ops::kSize + Fast.size() * Sf_Ops::kSize;
  }
  /// The byte form. Throws std::length_error when a table has more than 65535 entries.
  std::vector<std::uint8_t> Pack() const;
  /// Reads a title from the start of `bytes`; none when its tables run past the end.
  static std::optional<So_Title> Unpack(std::span<const std::uint8_t> bytes);

  bool operator==(const So_Title&) const = default;
};

}  // namespace qor::schema
