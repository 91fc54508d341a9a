// MergeStd1: the corrections of "korstd" written into Base\std1 and "appstd" appended to it.
#include <string>

#include "baselib/bsrec.hpp"
#include "baselib/mi_file.hpp"
#include "messages/exept.hpp"
#include "messages/zmsg.hpp"
#include "patch/expatch210_1.hpp"
#include "recfile/dsfile.hpp"

namespace qor::patch {
namespace {

/// Catalogue entry "Ошибка при открытии файла $".
constexpr int kMsgOpenError = 2;

/// Bytes of a correction's body before the data: the 32-bit target offset.
constexpr std::uint16_t kOffsetSize = 4;

/// Maps `name` whole. The mapping layer shows its own message when that fails; the run
/// must not go on as if the file had been applied, so the failure is raised then.
void OpenMapped(baselib::TMIFile& file, std::string_view name) {
  const std::string path(name);
  if (!file.Open(path)) throw messages::ZError(messages::creat_msg(path, kMsgOpenError), 0);
}

}  // namespace

void MergeStd1(std::string_view target, std::string_view corrections, std::string_view appendix,
               InstallChanges& changes) {
  baselib::TMIFile korstd;
  OpenMapped(korstd, corrections);
  // The target is a plain byte file here; its record structure is not looked at.
  recfile::SFile std1(target, recfile::zfmReadWrite);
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
    std1.Seek(offset);
    std1.SWrite(body + kOffsetSize, count);
  }
  korstd.Close(true);

  baselib::TMIFile appstd;
  OpenMapped(appstd, appendix);
  const std::uint64_t end = std1.Size();
  changes.BeforeWrite(target, end, appstd.GLen());
  std1.Seek(static_cast<std::int64_t>(end));
  if (appstd.GLen() != 0) std1.SWrite(appstd.GView(), appstd.GLen());
  appstd.Close(true);
  std1.Close();
}

}  // namespace qor::patch
