// WFile: opening and closing, positioning, logical-file selection and the shared helpers.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/kod.hpp"
#include "recfile/rtext.hpp"

namespace qor::recfile {

WFile::WFile(std::string_view name) {
  OpenComposite(name, zfmReadWrite);
}

WFile::WFile(std::string_view name, int s) {
  scramble = s;
  OpenComposite(name, zfmReadWrite);
}

WFile::WFile(std::string_view name, bool /*readOnly*/) {
  OpenComposite(name, zfmRead);
}

WFile::WFile(std::string_view name, ZFileMode m) {
  OpenSimple(name, m);
}

void WFile::OpenComposite(std::string_view name, ZFileMode m) {
  uncaught_ = std::uncaught_exceptions();
  version.ParserVersion(config::QORVER);
  composite = 1;
  mode = m;
  file = std::make_unique<SFile>(name, m);
  fileName = file->Name();
  const std::uint64_t size = file->Size();
  std::uint8_t head[8];
  if (size < 8 || size > 0xFFFFFFFFu || file->SRead(head, 8) != 8) {
    throw messages::ZError(fileName, 2);
  }
  if (scramble != 0) KodDekodXor(head, 8, HeaderKey(scramble));
  header.dataEnd = LoadU32(head);
  header.count = LoadU32(head + 4);
  const std::uint64_t tableEnd = 8 + 8 * std::uint64_t{header.count};
  // The table must fit the file, and new data (written at dataEnd) must not overlap it.
  if (tableEnd > size || header.dataEnd < tableEnd) throw messages::ZError(fileName, 2);
  // New data is written at dataEnd: past the end of the file it would leave a hole. Reading
  // such a file stays possible; its chains are bounded by the walk.
  if (m != zfmRead && header.dataEnd > size) throw messages::ZError(fileName, 2);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(tableEnd - 8));
  if (!raw.empty() &&
      file->SRead(raw.data(), static_cast<std::uint32_t>(raw.size())) != raw.size()) {
    throw messages::ZError(fileName, 2);
  }
  if (scramble != 0 && !raw.empty()) {
    KodDekodXor(raw.data(), static_cast<std::uint32_t>(raw.size()), LogInfoKey(scramble));
  }
  table.resize(header.count);
  for (std::uint32_t i = 0; i < header.count; ++i) {
    table[i].start = LoadU32(raw.data() + 8 * std::size_t{i});
    table[i].length = LoadU32(raw.data() + 8 * std::size_t{i} + 4);
  }
  created = file->CreationTime();
  creating = position = recordAddress = EmptyAdr;
}

void WFile::OpenSimple(std::string_view name, ZFileMode m) {
  uncaught_ = std::uncaught_exceptions();
  version.ParserVersion(config::QORVER);
  composite = 0;
  mode = m;
  if (m < zfmRead || m > zfmAppend) throw std::invalid_argument("WFile: invalid ZFileMode");
  file = std::make_unique<SFile>(name, m == zfmAppend ? zfmReadWrite : m);
  fileName = file->Name();
  header.count = 1;
  position = recordAddress = written = 0;
  if (m == zfmCreate || m == zfmRewrite) {
    header.dataEnd = 0;
    return;
  }
  const std::uint64_t size = file->Size();
  if (size > 0xFFFFFFFFu) throw messages::ZError(fileName, 2);
  header.dataEnd = static_cast<std::uint32_t>(size);
  if (m == zfmAppend) {
    // Appending overwrites the last 8 bytes: they must be the end marker, or records would
    // be lost.
    std::uint8_t tail[LenEof];
    if (size < LenEof) FailAddress(0);
    const auto marker = static_cast<std::uint32_t>(size - LenEof);
    file->Seek(marker);
    if (file->SRead(tail, LenEof) != LenEof ||
        !std::equal(tail, tail + LenEof, kEofRecord.begin())) {
      FailAddress(marker);
    }
    // As WSeekEnd, with the size already known.
    file->Seek(marker);
    position = marker;
    walkValid_ = false;
    header.dataEnd -= LenEof;
  }
}

WFile::~WFile() noexcept(false) {
  const bool unwinding = std::uncaught_exceptions() > uncaught_;
  std::exception_ptr error;
  try {
    Finish(unwinding);
  } catch (...) {
    error = std::current_exception();
  }
  ReleaseGetBuffer();
  ReleasePutBuffer();
  if (error && !unwinding) std::rethrow_exception(error);
}

void WFile::Close() {
  try {
    Finish(false);
  } catch (...) {
    file.reset();
    throw;
  }
  file.reset();
}

void WFile::Finish(bool unwinding) {
  if (!file) return;
  if (composite && creating != EmptyAdr) {
    const std::uint32_t m = creating;
    if (unwinding) {
      // Destroyed by an exception: the logical file is incomplete; keeping it would
      // replace good data with a fragment.
      putUsed = 0;
      WClose_file(m, false);
    } else {
      WCommit();
      WClose_file(m, true);
      ReleasePutBuffer();
      if (strictClose) {
        Fail(Cat("Для файла "_cp, fileName, " не выполнено закрытие файла "_cp, std::to_string(m)));
      }
    }
  } else if (!composite && (mode == zfmCreate || mode == zfmRewrite || mode == zfmAppend)) {
    WCommit();
    file->Seek(header.dataEnd);
    file->SWrite(kEofRecord.data(), LenEof);
  }
  file->Close();
}

void WFile::ReleaseGetBuffer() noexcept {
  if (!getBuffer) return;
  try {
    FreeBuf(getBuffer);
  } catch (...) {
    // The pool was destroyed before this file: nothing left to release.
  }
  getBuffer = nullptr;
  getLoaded_ = false;
}

void WFile::ReleasePutBuffer() noexcept {
  if (!putBuffer) return;
  try {
    FreeBuf(putBuffer);
  } catch (...) {
  }
  putBuffer = nullptr;
  putUsed = 0;
}

void WFile::Fail(std::string text) const {
  throw messages::ZError(std::move(text), 0);
}

void WFile::FailAddress(std::uint64_t address) const {
  throw messages::ZError(fileName + "|" + std::to_string(address), 10);
}

void WFile::FailLength(std::uint64_t len, std::uint64_t limit) const {
  throw messages::ZError(fileName + "|( " + std::to_string(len) + ")|" + std::to_string(limit), 11);
}

void WFile::NeedLogical(std::uint32_t n) const {
  if (n >= header.count) {
    Fail(Cat("Для файла "_cp, fileName, " неверен номер лог. файла "_cp, std::to_string(n)));
  }
}

std::uint32_t WFile::ReadLimit() const {
  if (!composite && mode == zfmAppend) return header.dataEnd + LenEof;
  return header.dataEnd;
}

std::uint64_t WFile::DataStart() const {
  return composite ? LogInfoOffset(header.count) : 0;
}

bool WFile::InData(std::uint64_t address, std::uint64_t len) const {
  return DataStart() <= address && address + kPrefixLen + len <= ReadLimit();
}

bool WFile::NextInData(std::uint32_t next) const {
  return DataStart() <= next && next <= header.dataEnd;
}

void WFile::Reposition(std::uint32_t address) {
  if (!walkValid_ || address != walkEnd_) {
    walked_ = 0;
    walkValid_ = false;
  }
  position = address;
  file->Seek(address);
}

void WFile::Restart(std::uint32_t address) {
  walkValid_ = false;
  walked_ = 0;
  position = recordAddress = address;
  file->Seek(address);
}

void WFile::WSeek(std::uint32_t address) {
  if (address > header.dataEnd) FailAddress(address);
  Reposition(address);
}

void WFile::WAbsSeek(std::uint32_t address) {
  Reposition(address);
}

void WFile::WSeekEnd() {
  const std::uint64_t size = file->Size();
  const std::uint64_t target = size >= LenEof ? size - LenEof : 0;
  file->Seek(static_cast<std::int64_t>(target));
  position = static_cast<std::uint32_t>(target);
  walkValid_ = false;
}

std::uint32_t WFile::WOpen_file(std::uint32_t n) {
  if (!composite) {
    Fail(Cat("Для файла "_cp, fileName, " невозможна открытие логического файла"_cp));
  }
  NeedLogical(n);
  Restart(table[n].start);
  return table[n].length;
}

std::uint32_t WFile::WOpen_file(std::uint32_t n, std::uint32_t& address) {
  const std::uint32_t length = WOpen_file(n);
  address = table[n].start;
  return length;
}

void WFile::WClear_file(std::uint32_t n) {
  if (!composite) {
    Fail(Cat("Для файла "_cp, fileName, " невозможна очистка логического файла"_cp));
  }
  NeedLogical(n);
  NeedPlain();
  const std::uint32_t start = table[n].start;
  if (!InData(start, LenEof - kPrefixLen)) FailAddress(start);
  table[n].length = LenEof;
  WriteLength(n);
  file->Seek(start);
  file->SWrite(kEofRecord.data(), LenEof);
  file->Flush();
}

void WFile::WriteU32At(std::uint64_t offset, std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreU32(bytes, value);
  file->Seek(static_cast<std::int64_t>(offset));
  file->SWrite(bytes, 4);
}

void WFile::WriteDataEnd() {
  WriteU32At(0, header.dataEnd);
}

void WFile::WriteLength(std::uint32_t n) {
  WriteU32At(LogInfoOffset(n) + 4, table[n].length);
}

void WFile::WriteLogInfo(std::uint32_t n) {
  std::uint8_t bytes[8];
  StoreU32(bytes, table[n].start);
  StoreU32(bytes + 4, table[n].length);
  file->Seek(static_cast<std::int64_t>(LogInfoOffset(n)));
  file->SWrite(bytes, 8);
}

void WFile::WCloseOpen() {
  file->Sync();
}

}  // namespace qor::recfile
