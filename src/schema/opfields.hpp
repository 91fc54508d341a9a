// Field types of record structure descriptors: their sizes in the record and structure
// forms, whether they are copied byte for byte, and the flag bits they give a title.
#pragma once

#include <cstdint>
#include <span>

namespace qor::schema {

class TStru;

/// A field type (one byte).
using ETypeFields = std::uint8_t;

/// Field types with a role of their own in the conversions.
inline constexpr ETypeFields kFieldAnsi = 1;    ///< text: 16-bit length and characters
inline constexpr ETypeFields kFieldRUStr = 10;  ///< bilingual string (S_URStr record)
inline constexpr ETypeFields kFieldTitle = 19;  ///< the title word at the structure's start

/// The number thrown (as TZExcept) by a query that does not know a field type.
inline constexpr std::uint32_t kErrUnknownField = 0xE4000008u;

/// Returned by the record-form queries when the field's length words lie outside the
/// bytes they were given: larger than any record, so every bounds check fails on it.
inline constexpr std::uint32_t kFieldRunsOut = 0xFFFFFFFFu;

/// Title flag bits (the OR of the fields' title flag bits, byte 10 of a title).
inline constexpr std::uint16_t kIsAnsiStr = 0x0001;  ///< the structure holds texts
inline constexpr std::uint16_t kIsStuct = 0x0002;
inline constexpr std::uint16_t kIsAStuct = 0x0004;
inline constexpr std::uint16_t kIsADWORD = 0x0008;
inline constexpr std::uint16_t kIsADouble = 0x0010;
inline constexpr std::uint16_t kIsArray = 0x0020;
inline constexpr std::uint16_t kIsRUStr = 0x0040;  ///< the structure holds bilingual strings
inline constexpr std::uint16_t kIsTitle = 0x4000;  ///< the structure begins with a title word

/// Field flag bits (byte 7 of a field entry).
inline constexpr std::uint8_t kFieldFixed = 0x03;    ///< bits 0-1: copied byte for byte
inline constexpr std::uint8_t kFieldIsTitle = 0x02;  ///< the title word
inline constexpr std::uint8_t kFieldIsRUStr = 0x04;  ///< a bilingual string

/// True when fields of `type` are copied byte for byte. Throws TZExcept 0xE4000008
/// "IsFixedField" for a type it does not know (and for type 18).
bool IsFixedField(ETypeFields type);

/// The bytes one field of `type` occupies. Structure form (`isStru`): the slot size;
/// `data` is not read. Record form: `data` holds the field and whatever follows it in the
/// record; a null `data` gives the size of the field without content (length words of 0);
/// when the length words do not lie inside `data`, kFieldRunsOut. Throws TZExcept
/// 0xE4000008 "IsSizeField" for a type it does not know (and for type 13).
std::uint32_t IsSizeField(ETypeFields type, bool isStru, std::span<const std::uint8_t> data = {});

/// The length of the content of one field of `type` in the record form: the text length
/// of a text, the sum of the two part lengths of a bilingual string, the 16-bit count of
/// types 40 to 43, the size of a fixed field. `data` as for IsSizeField (null: 0 for the
/// length-coded types). Throws TZExcept 0xE4000008 "IsLenField" for a type it does not
/// know (and for type 13).
std::uint32_t IsLenField(ETypeFields type, std::span<const std::uint8_t> data);

/// The length of the content of the field of `type` at offset `ofs` of the structure
/// `stru`: the text object's length for the text types (the sum of both parts for a
/// bilingual string), the slot size for the fixed types. Throws as the record form.
std::uint32_t IsLenField(ETypeFields type, const TStru& stru, std::uint32_t ofs);

/// The title flag bits a field of `type` gives its title; 0 for a type it does not know.
std::uint16_t IsFlagTitleOpsField(ETypeFields type);

/// The field flag bits of a field of `type` (bits 0-1 fixed, 3 the title word, 4 a
/// bilingual string, 0 a text). Throws TZExcept 0xE4000008 "IsFlagPoleOpsField" for a type
/// it does not know (and for type 18).
std::uint8_t IsFlagPoleOpsField(ETypeFields type);

}  // namespace qor::schema
