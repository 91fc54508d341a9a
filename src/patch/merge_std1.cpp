// MergeStd1: the corrections of "korstd" written into Base\std1 and "appstd" appended to it.
#include <string>

#include "baselib/bsrec.hpp"
#include "baselib/mi_file.hpp"
#include "baselib/tsfile.hpp"
#include "messages/exept.hpp"
#include "messages/zmsg.hpp"
#include "patch/expatch210_1.hpp"

namespace qor::patch {
namespace {

/// Catalogue entries "Ошибка при открытии файла $" and "Ошибка при записи в файл $".
constexpr int kMsgOpenError = 2;
constexpr int kMsgWriteError = 5;

/// Bytes of a correction's body before the data: the 32-bit target offset.
constexpr std::uint16_t kOffsetSize = 4;

// The file classes show their own message when an operation fails and carry on; the run
// must not go on as if the file had been merged, so each failure is raised after that.
[[noreturn]] void Fail(std::string_view name, int number) {
  throw messages::ZError(messages::creat_msg(name, number), 0);
}

/// Maps `name` whole.
void OpenMapped(baselib::TMIFile& file, std::string_view name) {
  if (!file.Open(std::string(name))) Fail(name, kMsgOpenError);
}

/// Writes `count` bytes at `position` (TFLBase::kAtEnd: at the end) of `file`.
void WriteAt(baselib::TSFile& file, std::uint32_t position, const std::uint8_t* bytes,
             std::uint32_t count) {
  if (count != 0 && file.Write(position, bytes, count) != count)
    Fail(file.GFName(), kMsgWriteError);
}

}  // namespace

void MergeStd1(std::string_view target, std::string_view corrections, std::string_view appendix,
               InstallChanges& changes) {
  baselib::TMIFile korstd;
  OpenMapped(korstd, corrections);
  // The target is a plain byte file here; its record structure is not looked at.
  baselib::TSFile std1;
  if (!std1.Open(target, baselib::efmReadWrite)) Fail(target, kMsgOpenError);
  const std::uint8_t* record = nullptr;
  while (korstd.Read(record)) {
    const baselib::S_CIRec correction(record);
    const std::uint16_t length = correction.GLen();
    if (length < kOffsetSize) continue;  // no room for an offset: nothing to write
    const std::uint8_t* body = record + baselib::S_CIRec::kHeaderSize;
    const std::uint32_t offset = static_cast<std::uint32_t>(body[0]) |
                                 (std::uint32_t{body[1]} << 8) | (std::uint32_t{body[2]} << 16) |
                                 (std::uint32_t{body[3]} << 24);
    const std::uint32_t count = length - kOffsetSize;
    changes.BeforeWrite(target, offset, count);
    WriteAt(std1, offset, body + kOffsetSize, count);
  }
  korstd.Close(true);

  baselib::TMIFile appstd;
  OpenMapped(appstd, appendix);
  changes.BeforeWrite(target, std1.GetLen(), appstd.GLen());
  WriteAt(std1, baselib::TFLBase::kAtEnd, appstd.GView(), appstd.GLen());
  appstd.Close(true);
  std1.Close();
}

}  // namespace qor::patch
