// `TStru`: the in-memory structure form of a record, a byte layout whose 4-byte slots stand
// for text objects that the structure owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/turstring.hpp"

namespace qor::schema {

struct So_Title;

/// One structure in the structure form of its title: `LenStru` bytes laid out as the
/// title's fields, fixed fields byte for byte at their offsets. A text field occupies a
/// 4-byte slot; its text (a byte string, or a bilingual string for type 10) is held by the
/// structure itself, keyed by the slot's offset, and never by the slot's bytes: setting or
/// releasing a text zeroes them. So a structure owns everything it refers to: copying it
/// duplicates its texts, and a stray byte copy into a slot cannot make two structures share
/// or lose a text. An empty text and an absent one are the same.
class TStru {
 public:
  /// Size of a text slot.
  static constexpr std::uint32_t kSlotSize = 4;

  /// A structure of no bytes.
  TStru() = default;
  /// A structure of `size` zero bytes with no texts.
  explicit TStru(std::size_t size) : bytes_(size, 0) {}
  /// A structure of the title's LenStru zero bytes with no texts (not yet StruEmpty).
  explicit TStru(const So_Title& title);

  /// Size in bytes.
  std::size_t Size() const { return bytes_.size(); }
  /// The bytes (fixed fields; text slots hold zeros). Writing into a slot leaves its text
  /// as it is.
  std::span<std::uint8_t> Bytes() { return bytes_; }
  /// The bytes, read-only.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  /// The text of the slot at `ofs`; empty when it holds none.
  std::string_view GAnsi(std::uint32_t ofs) const;
  /// Sets the text of the slot at `ofs`, replacing whatever it held (an empty text releases
  /// it). Throws std::out_of_range when the slot does not lie inside the structure.
  void SAnsi(std::uint32_t ofs, std::string_view text);
  /// The bilingual string of the slot at `ofs`; an empty one when it holds none.
  const messages::URString& GRUStr(std::uint32_t ofs) const;
  /// Sets the bilingual string of the slot at `ofs`, replacing whatever it held (an empty
  /// one releases it). Throws std::out_of_range when the slot does not lie inside the
  /// structure.
  void SRUStr(std::uint32_t ofs, const messages::URString& text);
  /// Releases the text and the bilingual string of the slot at `ofs`; its bytes become
  /// zero.
  void ClearSlot(std::uint32_t ofs);
  /// Number of texts and bilingual strings held.
  std::size_t TextCount() const { return ansi_.size() + ru_.size(); }

  /// Equal bytes and equal texts (compared part by part for bilingual strings).
  bool operator==(const TStru& other) const;

 private:
  void CheckSlot(std::uint32_t ofs) const;
  void ZeroSlot(std::uint32_t ofs);

  std::vector<std::uint8_t> bytes_;
  std::map<std::uint32_t, std::string> ansi_;
  std::map<std::uint32_t, messages::URString> ru_;
};

}  // namespace qor::schema
