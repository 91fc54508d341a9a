// `TOpsRec`: the process-wide list of titles, and the conversions applied by title number.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "schema/sotitle.hpp"
#include "schema/stru.hpp"

namespace qor::schema {

/// The operations of TOpsRec::Execute.
enum EOpsExec : int {
  kStructToRec = 0,  ///< a record ← b structure (Stru2Buf; no record: measure; a read-only
                     ///< record: -1)
  kRecToStruct = 1,  ///< a structure ← b record (Buf2Stru)
  kClearStruct = 2,  ///< a structure emptied (StruEmpty)
  kCopyStruct = 3,   ///< a structure ← b structure (CopyStru)
  kClearRec = 4,     ///< a record zeroed (BufEmpty)
};

/// One operand of Execute: a record buffer or a structure.
struct OpsArg {
  OpsArg() = default;
  /// A record that may be written (and read).
  OpsArg(std::span<std::uint8_t> rec) : recIn(rec), recOut(rec) {}  // NOLINT
  /// A record that is only read.
  OpsArg(std::span<const std::uint8_t> rec) : recIn(rec) {}  // NOLINT
  /// A structure that may be written (and read).
  OpsArg(TStru& stru) : struIn(&stru), struOut(&stru) {}  // NOLINT
  /// A structure that is only read.
  OpsArg(const TStru& stru) : struIn(&stru) {}  // NOLINT

  std::span<const std::uint8_t> recIn;  ///< record to read
  std::span<std::uint8_t> recOut;       ///< record to write
  const TStru* struIn = nullptr;        ///< structure to read
  TStru* struOut = nullptr;             ///< structure to write
};

/// A user of the process-wide title list. The list lives from its first user to its last:
/// when the last TOpsRec is destroyed the list is cleared. Changes to the list are
/// serialised; titles handed out stay valid for as long as the caller holds them, even
/// when they are deleted from the list meanwhile.
class TOpsRec {
 public:
  /// Node flag bits.
  static constexpr std::uint8_t kNodeStru = 0x01;  ///< an empty structure is held
  static constexpr std::uint8_t kNodeRef = 0x02;   ///< the node shares the caller's title

  TOpsRec();
  ~TOpsRec();
  TOpsRec(const TOpsRec&) = delete;
  TOpsRec& operator=(const TOpsRec&) = delete;

  /// Adds a title. With `copy` the list holds its own copy, with an empty structure of
  /// LenStru bytes (StruEmpty applied) and NextOps replaced by the offset from the title's
  /// byte form to that structure; without, it shares `title` as given. False when `title`
  /// is null or a title of that number is already held.
  bool Create(std::shared_ptr<const So_Title> title, bool copy);
  /// Adds a copy of `title` (Create with copy).
  bool Create(const So_Title& title);
  /// Adds a copy of every title of a chain in its byte form: titles one after another,
  /// each NextOps giving the offset of the next from its own start (0 ends the chain). The
  /// walk stops at a title that does not lie wholly inside `chain`. Returns the number of
  /// titles added.
  int Load(std::span<const std::uint8_t> chain);
  /// The title numbered `n`, or null.
  std::shared_ptr<const So_Title> FindCurrOps(std::uint16_t n) const;
  /// The empty structure held with title `n`, or null.
  std::shared_ptr<const TStru> FindEmptyStru(std::uint16_t n) const;
  /// The node flags of title `n` (kNodeStru, kNodeRef); 0 when it is not held.
  std::uint8_t RFlagsOps(std::uint16_t n) const;
  /// True when title `n` is held.
  bool RIsOps(std::uint16_t n) const { return FindCurrOps(n) != nullptr; }
  /// The largest number held (0 when the list is empty).
  std::uint16_t RMaxOps() const;
  /// Removes the titles of the given numbers; returns how many were held.
  int Delete(std::span<const std::uint16_t> numbers);
  /// Removes every title.
  void Clear();
  /// Number of titles held.
  std::size_t Count() const;

  /// Applies operation `op` of title `n` to `a` (the destination) and `b` (the source):
  /// the conversion's result (bytes, see So_Title), or -1 when the title is not held, the
  /// operation is unknown or an operand is not of the kind the operation needs.
  std::int64_t Execute(int op, std::uint16_t n, OpsArg a, OpsArg b = {});
  /// Execute(kStructToRec): the record form of `stru` written into `rec`.
  std::int64_t StructToRec(std::uint16_t n, std::span<std::uint8_t> rec, const TStru& stru) {
    return Execute(kStructToRec, n, rec, stru);
  }
  /// Execute(kRecToStruct): `stru` filled from `rec`.
  std::int64_t RecToStruct(std::uint16_t n, TStru& stru, std::span<const std::uint8_t> rec) {
    return Execute(kRecToStruct, n, stru, rec);
  }
  /// Execute(kClearStruct): `stru` emptied.
  std::int64_t ClearStruct(std::uint16_t n, TStru& stru) { return Execute(kClearStruct, n, stru); }
  /// Execute(kCopyStruct): `src` copied into `dst`.
  std::int64_t CopyStruct(std::uint16_t n, TStru& dst, const TStru& src) {
    return Execute(kCopyStruct, n, dst, src);
  }
  /// Execute(kClearRec): `rec` zeroed over LenEmptyRec bytes.
  std::int64_t ClearRec(std::uint16_t n, std::span<std::uint8_t> rec) {
    return Execute(kClearRec, n, rec);
  }
};

}  // namespace qor::schema
