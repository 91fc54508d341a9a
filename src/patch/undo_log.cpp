// The undo log's record encoding and its tolerant reader.
#include "patch/undo_log.hpp"

#include <lzma.h>

#include <algorithm>
#include <array>

#include "patch/le_bytes.hpp"
#include "platform/cp1251.hpp"

namespace qor::patch {
namespace {

using detail::GetLe;
using detail::PutLe;
using qor::operator""_cp;

constexpr std::array<std::uint8_t, 8> kMagic = {'Q', 'O', 'R', 'U', 'N', 'D', 'O', '1'};
constexpr std::size_t kRecordHead = 12;
constexpr std::size_t kSumSize = 4;

}  // namespace

std::span<const std::uint8_t> UndoLogMagic() {
  return kMagic;
}

void AppendUndoRecord(std::vector<std::uint8_t>& out, std::uint64_t offset,
                      std::span<const std::uint8_t> original) {
  const std::size_t start = out.size();
  PutLe(out, offset, 8);
  PutLe(out, original.size(), 4);
  out.insert(out.end(), original.begin(), original.end());
  const std::uint32_t sum = lzma_crc32(out.data() + start, out.size() - start, 0);
  PutLe(out, sum, 4);
}

bool DecodeUndoLog(std::span<const std::uint8_t> bytes, std::uint64_t limit,
                   std::vector<UndoRecord>& records, std::string& why) {
  records.clear();
  if (bytes.size() < kMagic.size()) {
    // Cut short while the magic was written: nothing was logged, nothing was written.
    if (std::equal(bytes.begin(), bytes.end(), kMagic.begin())) return true;
    why = "не журнал отмены записей этой программы"_cp;
    return false;
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    why = "не журнал отмены записей этой программы"_cp;
    return false;
  }
  std::size_t at = kMagic.size();
  while (bytes.size() - at >= kRecordHead + kSumSize) {
    const std::uint64_t offset = GetLe(bytes, at, 8);
    const std::uint64_t length = GetLe(bytes, at + 8, 4);
    if (bytes.size() - at - kRecordHead - kSumSize < length) break;  // cut short
    const std::size_t sumAt = at + kRecordHead + static_cast<std::size_t>(length);
    if (lzma_crc32(bytes.data() + at, sumAt - at, 0) != GetLe(bytes, sumAt, 4)) break;
    if (offset > limit || length > limit - offset) {
      why = "запись журнала отмены выходит за исходный размер файла"_cp;
      return false;
    }
    UndoRecord record;
    record.offset = offset;
    record.original.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + kRecordHead),
                           bytes.begin() + static_cast<std::ptrdiff_t>(sumAt));
    records.push_back(std::move(record));
    at = sumAt + kSumSize;
  }
  return true;
}

}  // namespace qor::patch
