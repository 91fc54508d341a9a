// WFile: item streams, many small items packed into physical records (delimited,
// length-prefixed or fixed-length items).
#include <cstring>
#include <string>

#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rtext.hpp"

namespace qor::recfile {
namespace {

constexpr int kDelimited = 0;
constexpr int kLengthPrefixed = 1;
constexpr int kFixed = 2;

int LayoutOf(std::string_view delimiter, int fixedLength) {
  if (fixedLength >= 0) return kFixed;
  return delimiter.empty() ? kLengthPrefixed : kDelimited;
}

}  // namespace

int WFile::WBOpenFile(std::uint32_t n, std::string_view delimiter, int fixedLength) {
  int result = 0;
  std::uint32_t start = 0;
  if (composite) {
    NeedLogical(n);
    start = table[n].start;
    result = static_cast<int>(table[n].length);
  } else {
    result = static_cast<int>(header.dataEnd);
  }
  Restart(start);
  getNext = start;
  getRecord = FullAdr{0, 0};
  getItem = FullAdr{0, 0};
  getLoaded_ = false;
  if (!getBuffer) getBuffer = GetBuf();
  getDelimiter = std::string(delimiter);
  getDelimiterLength = static_cast<std::uint32_t>(delimiter.size());
  getLayout = LayoutOf(delimiter, fixedLength);
  getFixedLength = fixedLength;
  return result;
}

int WFile::WBOpenFile(std::uint32_t n, std::string_view delimiter) {
  return WBOpenFile(n, delimiter, -1);
}

int WFile::WBOpenFile(std::uint32_t n, int fixedLength) {
  return WBOpenFile(n, std::string_view(), fixedLength);
}

bool WFile::WGet(const std::uint8_t*& item, int& len, const FullAdr* at) {
  if (!getBuffer) getBuffer = GetBuf();
  bool forced = false;
  if (at && (!getLoaded_ || at->record != getRecord.record)) {
    getItem.offset = 0;
    getNext = at->record;
    forced = true;
  }
  if ((getItem.offset == 0 && !at) || forced) {
    if (forced || (composite && getNext != position)) WSeek(getNext);
    if (!WRead(*getBuffer)) {
      len = 0;
      getLoaded_ = false;
      return false;
    }
    getRecord = getItem = FullAdr{recordAddress, 0};
    getBuffer->data[getBuffer->len] = 0;
    getNext = position;
    getLoaded_ = true;
  }
  if (at) getItem = *at;

  const std::uint32_t recLen = getBuffer->len;
  const std::uint8_t* data = getBuffer->data;
  const std::uint32_t offset = getItem.offset;
  const auto remainderError = [&] {
    Fail(Cat("Для файла "_cp, fileName, " длина записи превышает длину остатка буфера"_cp));
  };
  if (offset > recLen) remainderError();
  std::uint32_t itemLen = 0;
  std::uint32_t step = 0;
  const std::uint8_t* start = data + offset;
  switch (getLayout) {
    case kFixed:
      itemLen = static_cast<std::uint32_t>(getFixedLength);
      if (itemLen == 0 || itemLen > recLen - offset) remainderError();
      step = itemLen;
      break;
    case kLengthPrefixed:
      if (recLen - offset < 2) remainderError();
      itemLen = LoadU16(data + offset);
      if (itemLen > recLen - offset - 2) remainderError();
      start += 2;
      step = itemLen + 2;
      break;
    default: {
      // The data is taken as a zero-terminated text from the item on.
      const std::uint8_t* zero =
          static_cast<const std::uint8_t*>(std::memchr(start, 0, recLen - offset));
      const std::string_view text(reinterpret_cast<const char*>(start),
                                  zero ? static_cast<std::size_t>(zero - start) : recLen - offset);
      const auto found = text.find(getDelimiter);
      if (found == std::string_view::npos) {
        Fail(Cat("Для файла "_cp, fileName, " не найден конец логической записи"_cp));
      }
      itemLen = static_cast<std::uint32_t>(found);
      step = itemLen + getDelimiterLength;
      break;
    }
  }
  getRecord = getItem;
  getItem.offset += step;
  if (getItem.offset >= recLen) getItem = FullAdr{position, 0};
  item = start;
  len = static_cast<int>(itemLen);
  return true;
}

bool WFile::WGet(void* dst, int& len) {
  const std::uint8_t* item = nullptr;
  if (!WGet(item, len, nullptr)) return false;
  if (len > 0) std::memcpy(dst, item, static_cast<std::size_t>(len));
  return true;
}

int WFile::WGet(void* dst) {
  int len = 0;
  WGet(dst, len);
  return len;
}

int WFile::WGet(const std::uint8_t*& item) {
  int len = 0;
  WGet(item, len, nullptr);
  return len;
}

int WFile::WGet(const std::uint8_t*& item, const FullAdr& at) {
  int len = 0;
  WGet(item, len, &at);
  return len;
}

int WFile::WBCreatFile(std::uint32_t n, std::string_view delimiter, int fixedLength) {
  if (composite) StartCreating(n, true);
  written = 0;
  if (!putBuffer) putBuffer = GetBuf();
  putDelimiter = std::string(delimiter);
  putUsed = 0;
  putLayout = LayoutOf(delimiter, fixedLength);
  putExtra = putLayout == kDelimited ? static_cast<std::uint32_t>(delimiter.size())
                                     : (putLayout == kLengthPrefixed ? 2u : 0u);
  return putLayout == kDelimited ? static_cast<int>(delimiter.size()) : 0;
}

int WFile::WBCreatFile(std::uint32_t n, std::string_view delimiter) {
  return WBCreatFile(n, delimiter, -1);
}

int WFile::WBCreatFile(std::uint32_t n, int fixedLength) {
  return WBCreatFile(n, std::string_view(), fixedLength);
}

void WFile::WPut(const void* data, int len) {
  if (len <= 0) {
    Fail(Cat("Для файла "_cp, fileName, " задана нулевая длина логической записи"_cp,
             std::to_string(creating)));
  }
  const std::uint32_t limit = UseLenRec - 1u;
  const std::uint32_t need = static_cast<std::uint32_t>(len) + putExtra;
  if (need > limit) {
    Fail(Cat("Для файла "_cp, fileName, " длина записи превышает длину остатка буфера"_cp));
  }
  if (!putBuffer) putBuffer = GetBuf();
  if (putUsed + need > limit) WCommit();
  std::uint8_t* out = putBuffer->data + putUsed;
  if (putLayout == kLengthPrefixed) {
    StoreU16(out, static_cast<std::uint16_t>(len));
    out += 2;
  }
  std::memcpy(out, data, static_cast<std::size_t>(len));
  out += len;
  if (putLayout == kDelimited) std::memcpy(out, putDelimiter.data(), putDelimiter.size());
  putUsed += need;
}

void WFile::WCommit() {
  if (putUsed == 0 || !putBuffer) return;
  const std::uint32_t used = putUsed;
  putUsed = 0;
  WWrite(std::uint8_t{0}, static_cast<std::uint16_t>(used), putBuffer->data);
}

void WFile::WBCloseFile(std::uint32_t n) {
  WCommit();
  if (composite) WClose_file(n, true);
  ReleasePutBuffer();
}

}  // namespace qor::recfile
