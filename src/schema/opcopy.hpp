// The copiers: one run of fields carried between the record form and the structure form,
// for texts, bilingual strings and fixed bytes.
#pragma once

#include <cstdint>
#include <span>

#include "schema/sotitle.hpp"

namespace qor::schema {

class TStru;

/// One copy of one run. The record spans start at the run's first byte; a structure is
/// given with the offset of the run's first byte. The copier fills `lenFrom` and `lenTo`.
struct Sp_FCopy {
  Sf_Ops run;                             ///< the run entry
  std::span<const std::uint8_t> recFrom;  ///< source record bytes
  const TStru* struFrom = nullptr;        ///< source structure (instead of recFrom)
  std::uint32_t struFromOfs = 0;          ///< run offset in struFrom
  std::span<std::uint8_t> recTo;          ///< destination record bytes; no data: measure
  TStru* struTo = nullptr;                ///< destination structure (instead of recTo)
  std::uint32_t struToOfs = 0;            ///< run offset in struTo
  std::uint32_t lenFrom = 0;              ///< bytes consumed from the source
  std::uint32_t lenTo = 0;                ///< bytes produced in the destination
};

/// Longest text a record can hold (its 16-bit length).
inline constexpr std::uint32_t kMaxRecText = 0xFFFF;

/// Texts, record to structure: for each, a 16-bit length and that many characters from
/// `recFrom` become the text of the next 4-byte slot of `struTo`. False when a text runs
/// past `recFrom` or a slot past `struTo`; the texts before it are kept.
bool CopyAnsi_R_S(Sp_FCopy& c);
/// Texts, structure to record: each slot of `struFrom` written as a 16-bit length and the
/// characters (length 0 for an empty slot, at most kMaxRecText characters). A `recTo`
/// with no data only measures. False when `recTo` is too small.
bool CopyAnsi_S_R(Sp_FCopy& c);
/// Texts, structure to structure: each text of `struFrom` duplicated into `struTo`.
bool CopyAnsi_S_S(Sp_FCopy& c);
/// Record bytes the texts of `struFrom` need; also stored in lenTo.
std::uint32_t LenAnsi_S_R(Sp_FCopy& c);
/// Releases the texts of the run's slots in `struTo`.
void ClearAnsi_S(Sp_FCopy& c);

/// Bilingual strings, record to structure: each S_URStr record of `recFrom` becomes the
/// string of the next slot. False when a record runs past `recFrom`.
bool CopyRUStr_R_S(Sp_FCopy& c);
/// Bilingual strings, structure to record, as S_URStr records (an empty slot writes two
/// zero lengths). A `recTo` with no data only measures. False when `recTo` is too small.
bool CopyRUStr_S_R(Sp_FCopy& c);
/// Bilingual strings, structure to structure.
bool CopyRUStr_S_S(Sp_FCopy& c);
/// Record bytes the bilingual strings of `struFrom` need; also stored in lenTo.
std::uint32_t LenRUStr_S_R(Sp_FCopy& c);
/// Releases the bilingual strings of the run's slots in `struTo`.
void ClearRUStr_S(Sp_FCopy& c);

/// Fixed bytes: `run.count` bytes from the source (struFrom or recFrom) to the destination
/// (struTo or recTo; a recTo with no data only measures). False, copying nothing, when
/// either side is too short.
bool CopyFixedData(Sp_FCopy& c);
/// Zeroes `run.count` bytes of the destination (struTo or recTo). False, zeroing nothing,
/// when it is too short.
bool ClearFixedData(Sp_FCopy& c);

}  // namespace qor::schema
