// WFile: writing records (the WWrite family) and updating records and table entries in
// place.
#include <algorithm>
#include <string>

#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rtext.hpp"

namespace qor::recfile {
namespace {

bool IsWriteMode(ZFileMode m) {
  return m == zfmCreate || m == zfmRewrite || m == zfmAppend;
}

}  // namespace

SFile& WFile::WriteTarget(const char* wrongModeText) {
  if (composite) {
    if (!tmpFile) Fail(Cat("Невозможна запись в несуществующий файл TMP"_cp));
    return *tmpFile;
  }
  if (!IsWriteMode(mode)) Fail(Cat("Файл "_cp, fileName, wrongModeText));
  file->Seek(header.dataEnd);
  return *file;
}

std::uint32_t WFile::PutRecord(SFile& target, std::uint8_t type, std::uint32_t next,
                               std::uint16_t len, const void* data) {
  // A record of length 0 or above the limit would make the file unreadable.
  if (len == 0) throw messages::ZError(fileName, 9);
  if (len > UseLenRec) FailLength(len, UseLenRec);
  // Addresses are 32-bit: a record that would end past 4 GiB (in the file, in the count of
  // bytes written or in a simple file's dataEnd) is refused before anything is written.
  const std::uint64_t at = static_cast<std::uint64_t>(target.Tell());
  const std::uint64_t reach =
      std::max({at, std::uint64_t{written}, composite ? 0 : std::uint64_t{header.dataEnd}});
  if (reach + kPrefixLen + len > 0xFFFFFFFFu) FailAddress(at);
  std::uint8_t head[kPrefixLen];
  EncodePrefix(head, RecPrefix{type, next, len});
  target.SWrite(head, kPrefixLen);
  target.SWrite(data, len);
  const std::uint32_t before = written;
  written += kPrefixLen + len;
  if (!composite) header.dataEnd += kPrefixLen + len;
  return before;
}

std::uint32_t WFile::WWrite(const WRec& rec) {
  static constexpr auto kText = " не открыт для записи или дозаписи"_cp;
  SFile& target = WriteTarget(kText.c_str());
  return PutRecord(target, rec.type, EmptyAdr, rec.len, rec.data);
}

std::uint32_t WFile::WWrite(std::string_view text) {
  static constexpr auto kText = " не открыт для записи или дозаписи"_cp;
  SFile& target = WriteTarget(kText.c_str());
  if (text.size() + 2 > UseLenRec) FailLength(text.size() + 2, UseLenRec);
  std::string data(2 + text.size(), '\0');
  StoreU16(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::uint16_t>(text.size()));
  data.replace(2, text.size(), text);
  return PutRecord(target, 0, EmptyAdr, static_cast<std::uint16_t>(data.size()), data.data());
}

std::uint32_t WFile::WWrite(std::uint8_t type, std::uint16_t len, const void* data) {
  static constexpr auto kText = " не открыт только для записи или дозаписи"_cp;
  SFile& target = WriteTarget(kText.c_str());
  return PutRecord(target, type, EmptyAdr, len, data);
}

std::uint32_t WFile::WWriteEdit(const WRec& rec) {
  if (mode != zfmReadWrite) Fail(Cat("Файл "_cp, fileName, " не открыт только для записи"_cp));
  NeedPlain();
  return PutRecord(*file, rec.type, rec.next, rec.len, rec.data);
}

void WFile::WWriteAppend(const WRec& rec) {
  if (composite) Fail(Cat("Файл "_cp, fileName, " должен быть простым"_cp));
  file->Seek(0, platform::SeekFrom::kEnd);
  PutRecord(*file, rec.type, EmptyAdr, rec.len, rec.data);
}

void WFile::WUpdateTmp(std::uint32_t address, const WRec& rec, int count) {
  static constexpr auto kText = " не открыт для записи или дозаписи"_cp;
  SFile& target = WriteTarget(kText.c_str());
  // The write position: `written` in the temporary file, dataEnd in a simple file.
  const std::uint32_t back = composite ? written : header.dataEnd;
  const std::uint32_t origin = composite ? 0 : header.dataEnd - written;
  if (address < origin || std::uint64_t{address} + kPrefixLen + rec.len > back)
    FailAddress(address);
  if (rec.len == 0) throw messages::ZError(fileName, 9);
  const std::uint16_t n =
      (count <= 0 || count >= rec.len) ? rec.len : static_cast<std::uint16_t>(count);
  std::uint8_t head[kPrefixLen];
  EncodePrefix(head, RecPrefix{rec.type, EmptyAdr, rec.len});
  target.Seek(address);
  target.SWrite(head, kPrefixLen);
  target.SWrite(rec.data, n);
  target.Seek(back);
}

void WFile::NeedPlain() const {
  if (scramble != 0) Fail(Cat("Файл "_cp, fileName, " закодирован, запись в него невозможна"_cp));
}

void WFile::WUpdate(std::uint32_t address, const WRec& rec) {
  if (mode != zfmReadWrite)
    Fail(Cat("Файл "_cp, fileName, " не открыт только для чтения/записи"_cp));
  NeedPlain();
  const RecPrefix prefix = ReadPrefixAt(address);
  if (prefix.type == kDeletedBit) throw messages::ZError(fileName, 8);
  if (prefix.len != rec.len) throw messages::ZError(fileName, 16);
  file->Seek(std::int64_t{address} + kPrefixLen);
  file->SWrite(rec.data, rec.len);
  if (rec.next != EmptyAdr) WAbsSeek(rec.next);
}

std::uint16_t WFile::WUpdatePrefix(std::uint32_t address, std::uint8_t bits) {
  NeedPlain();
  const RecPrefix prefix = ReadPrefixAt(address);
  return RewritePrefix(address, prefix, prefix.next, bits);
}

std::uint16_t WFile::WUpdatePrefix(std::uint32_t address, std::uint32_t next, std::uint8_t bits) {
  NeedPlain();
  return RewritePrefix(address, ReadPrefixAt(address), next, bits);
}

std::uint16_t WFile::RewritePrefix(std::uint32_t address, RecPrefix prefix, std::uint32_t next,
                                   std::uint8_t bits) {
  prefix.type |= bits;
  prefix.next = next;
  std::uint8_t head[kPrefixLen];
  EncodePrefix(head, prefix);
  file->Seek(address);
  file->SWrite(head, 5);
  WCloseOpen();
  return prefix.len;
}

void WFile::WUpdateLogInfo(std::uint32_t n, std::uint32_t address) {
  if (!composite) Fail(Cat("Файл "_cp, fileName, " не является составным"_cp));
  NeedLogical(n);
  NeedPlain();
  table[n].start = address;
  WriteU32At(LogInfoOffset(n), address);
  WCloseOpen();
}

}  // namespace qor::recfile
