// `TMM_Base`: a whole file mapped read-only into memory, with the error state and
// reporting of the base file classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.hpp"

namespace qor::baselib {

/// A read-only memory view of one whole file. The view stays valid until bsClose, the
/// next bsOpen or destruction.
class TMM_Base {
 public:
  TMM_Base() = default;
  ~TMM_Base() { bsClose(); }
  TMM_Base(const TMM_Base&) = delete;
  TMM_Base& operator=(const TMM_Base&) = delete;

  /// Maps `name` (`length` characters; 0 = up to a zero byte; cut to 260). Returns 0, or
  /// NumErr after reporting: 51 empty name, 52 missing file, 0 (system) failed open or map.
  /// An empty file opens with no view.
  int bsOpen(const char* name, std::uint32_t length);
  /// Releases the view.
  void bsClose();
  /// Reports error `number` as the base file classes do (0: the last system error): sets
  /// NumErr and IsErr, then throws TZExcept when IsThrow is set, else shows the message.
  /// Returns NumErr.
  int bsOutErr(int number);

  /// The file name.
  std::string GFName() const { return FName; }
  bool GIsThrow() const { return Flags & kThrow; }
  void SIsThrow(bool on) { SetFlag(kThrow, on); }
  bool GIsErr() const { return Flags & kErr; }
  void SIsErr(bool on) { SetFlag(kErr, on); }
  bool GIsEof() const { return Flags & kEof; }
  void SIsEof(bool on) { SetFlag(kEof, on); }
  int GNumErr() const { return NumErr; }
  /// Stores the number; a non-zero one sets IsErr, zero clears it.
  void SNumErr(int n) {
    NumErr = n;
    SetFlag(kErr, n != 0);
  }
  bool GIsOpen() const { return Flags & kOpen; }
  /// True when the file is empty.
  bool GIsEmpty() const { return FLen == 0; }
  /// First byte of the view (null when closed or empty).
  const std::uint8_t* GView() const { return pView; }
  /// Size of the file in bytes.
  std::uint32_t GLen() const { return FLen; }

 protected:
  static constexpr std::uint8_t kThrow = 0x01;
  static constexpr std::uint8_t kEof = 0x02;
  static constexpr std::uint8_t kErr = 0x04;
  static constexpr std::uint8_t kOpen = 0x10;
  void SetFlag(std::uint8_t bit, bool on) {
    Flags = on ? static_cast<std::uint8_t>(Flags | bit) : static_cast<std::uint8_t>(Flags & ~bit);
  }

  std::unique_ptr<platform::MappedRegion> hMap;  ///< the mapping, null when closed
  const std::uint8_t* pView = nullptr;           ///< the view, null when closed or empty
  std::uint32_t FLen = 0;                        ///< file size
  char FName[261] = {};                          ///< file name, zero-terminated
  std::uint8_t Flags = 0;
  int NumErr = 0;
};

}  // namespace qor::baselib
