// Bilingual strings: the record form S_URStr, the buffer form S_URString and the value
// class URString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/tslang.hpp"

namespace qor::messages {

/// The bilingual string record as stored in records and files: unsigned 16-bit Russian
/// length, unsigned 16-bit Ukrainian length (both little-endian), the Russian bytes, the
/// Ukrainian bytes. Functions take the record as a byte span and never touch a byte
/// outside it.
struct S_URStr {
  static constexpr std::size_t kHeader = 4;        ///< bytes before the texts
  static constexpr std::size_t kMaxPart = 0xFFFF;  ///< longest part a record can hold

  /// Size of the record at the start of `record` (the two lengths plus 4), or 0 when
  /// `record` is shorter than that.
  static std::size_t Size(std::span<const std::uint8_t> record);
  /// The record as a packed text with hidden markers: 0x04, Russian, 0x05, Ukrainian (both
  /// markers always present). Empty when the record is incomplete.
  static std::string GText(std::span<const std::uint8_t> record);
  /// Writes the packed text `text` (hidden markers) into `record`. Returns the bytes
  /// written, or 0 (nothing written) when `record` is too small or a part is longer than
  /// kMaxPart.
  static std::size_t SText(std::string_view text, std::span<std::uint8_t> record);
};

/// The bilingual string buffer: unsigned 16-bit allocated size, then one S_URStr record
/// (Russian length at offset 2, Ukrainian length at 4, text from 6).
struct S_URString {
  static constexpr std::size_t kHeader = 6;  ///< bytes before the texts
};

/// A bilingual string value. Holds no buffer until it first receives text; the buffer is
/// a multiple of 32 bytes, ((n + 6) rounded down to 32) + 32 for n text bytes, and is
/// reused while n + 6 is smaller than its size. Each part holds at most 65535 bytes;
/// longer texts are cut there.
class URString {
 public:
  URString() = default;
  URString(const URString& other);
  URString& operator=(const URString& other);
  URString(URString&&) noexcept = default;
  URString& operator=(URString&&) noexcept = default;
  ~URString() = default;

  /// The Russian part.
  std::string GRUText() const { return std::string(GURStr()); }
  /// Replaces the Russian part; the Ukrainian part is kept.
  void SRUText(std::string_view text) { SetPart(kLangRus, text); }
  /// The Ukrainian part.
  std::string GUKText() const { return std::string(GUKStr()); }
  /// Replaces the Ukrainian part; the Russian part is kept.
  void SUKText(std::string_view text) { SetPart(kLangUkr, text); }
  /// The part for `lang`: 0 Ukrainian, 1 Russian, 2 and above the packed text (GxText).
  std::string GText(TAGELangType lang) const;
  /// Sets the part for `lang` (0, 1); with 2 and above unpacks a packed text with hidden
  /// markers into both parts.
  void SText(TAGELangType lang, std::string_view text);

  /// Packed text with hidden markers: 0x04, Russian, 0x05, Ukrainian.
  std::string GxText() const { return GcxText(false); }
  /// Packed text with visible markers: "^", Russian, "&", Ukrainian.
  std::string GcText() const { return GcxText(true); }
  /// Packed text with the visible (`visible`) or the hidden markers.
  std::string GcxText(bool visible) const;
  /// Both parts from a packed text with hidden markers.
  void SxText(std::string_view text) { Unpack(text, false); }
  /// Both parts from a packed text with visible markers.
  void ScText(std::string_view text) { Unpack(text, true); }

  /// The Russian part as a view into the buffer (valid until the next change); empty when
  /// the part is empty. Not zero-terminated: the parts lie back to back.
  std::string_view GURStr() const { return Part(kLangRus); }
  /// The Ukrainian part as a view (see GURStr).
  std::string_view GUKStr() const { return Part(kLangUkr); }
  /// The part for `lang` (0, 1) as a view; empty for other selectors.
  std::string_view GStr(TAGELangType lang) const {
    return lang <= kLangRus ? Part(lang) : std::string_view();
  }
  /// Sets the Russian part from a zero-terminated string (null: empty).
  void SetURStr(const char* text) { SRUText(text ? std::string_view(text) : std::string_view()); }
  /// Sets the Ukrainian part from a zero-terminated string (null: empty).
  void SUKStr(const char* text) { SUKText(text ? std::string_view(text) : std::string_view()); }
  /// SText from a zero-terminated string (null: empty).
  void SStr(TAGELangType lang, const char* text) {
    SText(lang, text ? std::string_view(text) : std::string_view());
  }

  /// Length of the Russian part.
  std::size_t GRULen() const { return Part(kLangRus).size(); }
  /// Length of the Ukrainian part.
  std::size_t GUKLen() const { return Part(kLangUkr).size(); }
  /// Length of the part for `lang`; 2 and above give the sum.
  std::size_t GLen(TAGELangType lang) const;

  /// Whether the part for `lang` is empty; 2 and above: both parts.
  bool GIsEmpty(TAGELangType lang) const { return GLen(lang) == 0; }
  /// With `empty` true: empties the part for `lang` (0, 1), or with 2 and above releases
  /// the buffer. With false does nothing.
  void SIsEmpty(TAGELangType lang, bool empty);

  /// Loads the string from the S_URStr record at the start of `record`; returns the bytes
  /// consumed (the lengths plus 4). An empty span stands for no record: the string becomes
  /// empty and 4 is returned. A record that does not fit in `record` leaves the string
  /// empty and returns 0.
  std::size_t Push(std::span<const std::uint8_t> record);
  /// Writes the string as an S_URStr record at the start of `record` (a string that never
  /// held text writes two zero lengths); returns the bytes written (the lengths plus 4), or
  /// 0 with nothing written when `record` is too small.
  std::size_t Pop(std::span<std::uint8_t> record) const;

  /// Copies the text of an S_URString buffer: its size field bounds what is read, and so
  /// does `buffer`. Lengths that overrun the buffer are cut to it.
  URString& AssignBuffer(std::span<const std::uint8_t> buffer);
  /// This string's own S_URString buffer (empty when it holds none).
  std::span<const std::uint8_t> Buffer() const { return buf_; }
  /// Allocated size of the buffer in bytes, 0 when none.
  std::size_t BufferSize() const { return buf_.size(); }

  /// Equal when both parts are equal byte for byte.
  bool operator==(const URString& other) const { return Compare(other); }
  /// True when both parts are equal byte for byte.
  bool Compare(const URString& other) const;

  /// Buffer size for `n` text bytes.
  static std::size_t SizeFor(std::size_t n) { return ((n + S_URString::kHeader) / 32) * 32 + 32; }

 private:
  std::string_view Part(TAGELangType lang) const;
  void SetPart(TAGELangType lang, std::string_view text);
  void SetBoth(std::string_view rus, std::string_view ukr);
  void Unpack(std::string_view text, bool visible);
  void Reserve(std::size_t n);

  std::vector<std::uint8_t> buf_;
};

}  // namespace qor::messages
