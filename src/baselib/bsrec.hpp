// Header-word record layouts laid over memory (`S_BsRec` and its relatives, `So_WRec`) and
// the plain-text check `mftxCheckFileText`. The views own nothing.
#pragma once

#include <cstdint>
#include <type_traits>

namespace qor::baselib {

/// Bits of the header word.
inline constexpr std::uint16_t kRecDeleted = 0x8000;
inline constexpr std::uint16_t kRecIsType = 0x4000;
inline constexpr std::uint16_t kRecEofBit = 0x2000;
/// The end-of-file header word and length.
inline constexpr std::uint16_t kRecEofWord = 0x6000;
inline constexpr std::uint16_t kRecEofLen = 0xFFFF;

/// A view of a record that starts with the 16-bit header word. `Byte` is std::uint8_t for
/// writable memory or const std::uint8_t for read-only memory (no setters then). The caller
/// guarantees that the bytes the accessors touch lie inside its memory.
template <class Byte>
class S_BsRecOf {
 public:
  explicit S_BsRecOf(Byte* p) : p_(p) {}
  /// First byte of the record.
  Byte* Ptr() const { return p_; }
  /// The header word with bit 14 cleared (bits 15 and 13 kept).
  std::uint16_t GType() const { return Word() & ~kRecIsType; }
  /// Same as GType.
  std::uint16_t GMaket() const { return GType(); }
  /// Bit 14: the word carries a type.
  bool GIsType() const { return Word() & kRecIsType; }
  /// Bit 15: deleted.
  bool GIsDel() const { return Word() & kRecDeleted; }
  /// Bits 14 and 13 both set: the end-of-file record.
  bool GIsEof() const { return (Word() & (kRecIsType | kRecEofBit)) == (kRecIsType | kRecEofBit); }
  /// The word becomes n with bit 14 set (a deleted mark not in n is gone).
  void SType(std::uint16_t n) requires(!std::is_const_v<Byte>) { SetWord(n | kRecIsType); }
  /// The word becomes n with bit 14 cleared.
  void SMaket(std::uint16_t n) requires(!std::is_const_v<Byte>) {
    SetWord(static_cast<std::uint16_t>(n & ~kRecIsType));
  }
  /// Sets or clears bit 14 only.
  void SIsType(bool on) requires(!std::is_const_v<Byte>) { SetBit(kRecIsType, on); }
  /// Sets or clears bit 15 only.
  void SIsDel(bool on) requires(!std::is_const_v<Byte>) { SetBit(kRecDeleted, on); }

 protected:
  std::uint16_t Word() const { return U16(0); }
  std::uint16_t U16(int at) const { return static_cast<std::uint16_t>(p_[at] | (p_[at + 1] << 8)); }
  std::uint32_t U32(int at) const {
    return static_cast<std::uint32_t>(p_[at]) | (static_cast<std::uint32_t>(p_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(p_[at + 2]) << 16) |
           (static_cast<std::uint32_t>(p_[at + 3]) << 24);
  }
  void SetU16(int at, std::uint16_t v) requires(!std::is_const_v<Byte>) {
    p_[at] = static_cast<std::uint8_t>(v);
    p_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void SetU32(int at, std::uint32_t v) requires(!std::is_const_v<Byte>) {
    for (int i = 0; i < 4; ++i) p_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void SetWord(std::uint16_t v) requires(!std::is_const_v<Byte>) { SetU16(0, v); }
  void SetBit(std::uint16_t bit, bool on) requires(!std::is_const_v<Byte>) {
    SetWord(on ? static_cast<std::uint16_t>(Word() | bit)
               : static_cast<std::uint16_t>(Word() & ~bit));
  }
  Byte* p_;
};

/// A length-prefixed record: header word, 16-bit length L, and a body. `HeaderSize` is the
/// size of the record before the body counted by L (4 for S_IRec, 8 for S_WRec) and
/// `StruAt` the offset of the structure.
template <class Byte, int HeaderSize, int StruAt>
class S_LenRecOf : public S_BsRecOf<Byte> {
 public:
  using S_BsRecOf<Byte>::S_BsRecOf;
  /// Header size of this layout.
  static constexpr int kHeaderSize = HeaderSize;
  /// The 16-bit length.
  std::uint16_t GLen() const { return this->U16(2); }
  /// Sets the 16-bit length.
  void SLen(std::uint16_t len) requires(!std::is_const_v<Byte>) { this->SetU16(2, len); }
  /// true: the end-of-file form (word 0x6000, length 0xFFFF); false: clears bit 13 only.
  void SIsEof(bool on) requires(!std::is_const_v<Byte>) {
    if (on) {
      this->SetWord(kRecEofWord);
      SLen(kRecEofLen);
    } else {
      this->SetBit(kRecEofBit, false);
    }
  }
  /// Makes the record the end-of-file record; returns it.
  S_LenRecOf& GEofRec() requires(!std::is_const_v<Byte>) {
    SIsEof(true);
    return *this;
  }
  /// Size of the whole record: header and length, or the header alone at the end of file.
  std::uint32_t GLenRec() const {
    return this->GIsEof() ? HeaderSize : static_cast<std::uint32_t>(HeaderSize) + GLen();
  }
  /// The record that follows this one.
  Byte* GNextRec() const { return this->p_ + GLenRec(); }
  /// The structure of the record.
  Byte* GptrStru() const { return this->p_ + StruAt; }
  /// Same as GptrStru.
  Byte* GStru() const { return GptrStru(); }
};

/// File record read by TMIFile: word, length L, L bytes of body; structure at byte 2.
using S_IRec = S_LenRecOf<std::uint8_t, 4, 2>;
/// Read-only S_IRec.
using S_CIRec = S_LenRecOf<const std::uint8_t, 4, 2>;
/// Word, length L, structure from byte 6; 8 + L bytes.
using S_WRec = S_LenRecOf<std::uint8_t, 8, 6>;
/// Read-only S_WRec.
using S_CWRec = S_LenRecOf<const std::uint8_t, 8, 6>;
/// The common header-word view.
using S_BsRec = S_BsRecOf<std::uint8_t>;

/// A record chained in memory: word, length, 32-bit next and previous references (0 for
/// none); structure at byte 10.
template <class Byte>
class S_BRecOf : public S_BsRecOf<Byte> {
 public:
  using S_BsRecOf<Byte>::S_BsRecOf;
  std::uint16_t GLen() const { return this->U16(2); }
  void SLen(std::uint16_t len) requires(!std::is_const_v<Byte>) { this->SetU16(2, len); }
  /// Reference to the next record (bytes 4-7).
  std::uint32_t GNext() const { return this->U32(4); }
  void SNext(std::uint32_t v) requires(!std::is_const_v<Byte>) { this->SetU32(4, v); }
  /// Reference to the previous record (bytes 8-11).
  std::uint32_t GPrev() const { return this->U32(8); }
  void SPrev(std::uint32_t v) requires(!std::is_const_v<Byte>) { this->SetU32(8, v); }
  /// No next record.
  bool GIsEof() const { return GNext() == 0; }
  /// No previous record.
  bool GIsBof() const { return GPrev() == 0; }
  Byte* GptrStru() const { return this->p_ + 10; }
};
using S_BRec = S_BRecOf<std::uint8_t>;

/// A structure record: the word, then the structure at byte 2.
template <class Byte>
class S_RStruOf : public S_BsRecOf<Byte> {
 public:
  using S_BsRecOf<Byte>::S_BsRecOf;
  Byte* GptrStru() const { return this->p_ + 2; }
};
using S_RStru = S_RStruOf<std::uint8_t>;

/// A title record: the header word alone.
using SOPS_Title = S_BsRecOf<std::uint8_t>;

/// Record of the structured database: byte 0, a 32-bit value (bytes 1-4), length L
/// (bytes 5-6), L bytes; the end is L = 1 with byte 7 "@".
template <class Byte>
class So_WRecOf {
 public:
  explicit So_WRecOf(Byte* p) : p_(p) {}
  Byte* Ptr() const { return p_; }
  std::uint8_t GByte() const { return p_[0]; }
  std::uint32_t GValue() const {
    return static_cast<std::uint32_t>(p_[1]) | (static_cast<std::uint32_t>(p_[2]) << 8) |
           (static_cast<std::uint32_t>(p_[3]) << 16) | (static_cast<std::uint32_t>(p_[4]) << 24);
  }
  /// L.
  std::uint16_t GiLen() const { return static_cast<std::uint16_t>(p_[5] | (p_[6] << 8)); }
  /// L + 7.
  std::uint32_t GRecLen() const { return GiLen() + 7u; }
  /// L = 1 and byte 7 is "@".
  bool GIsEof() const { return GiLen() == 1 && p_[7] == 0x40; }
  /// true writes the end form (0, 0xFFFFFFFF, 1, "@"); false does nothing.
  void WIsEof(bool on) requires(!std::is_const_v<Byte>) {
    if (!on) return;
    const std::uint8_t eof[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0x40};
    for (int i = 0; i < 8; ++i) p_[i] = eof[i];
  }

 private:
  Byte* p_;
};
using So_WRec = So_WRecOf<std::uint8_t>;
using So_CWRec = So_WRecOf<const std::uint8_t>;

/// True when `length` bytes of `text` are all accepted: `first`; or, when `second` is not
/// zero, `second`, CR or LF; or, when `second` is zero, CR or LF; or a printable
/// character or one of the `set` (`setLength` bytes). Length 0 gives true.
bool mftxCheckFileText(const std::uint8_t* text, std::uint32_t length, std::uint8_t first,
                       std::uint8_t second, const std::uint8_t* set, std::uint32_t setLength);

}  // namespace qor::baselib
