// WFile: creating logical files through the temporary file, editing logical files in
// place, appending a simple file to a logical file.
#include <algorithm>
#include <string>

#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rtext.hpp"

namespace qor::recfile {

void WFile::NeedComposite() const {
  if (!composite) Fail(Cat("Файл "_cp, fileName, " не является составным"_cp));
}

void WFile::StartCreating(std::uint32_t n, bool items) {
  NeedComposite();
  NeedLogical(n);
  NeedPlain();
  if (creating != EmptyAdr) {
    const std::uint32_t m = creating;
    if (items) {
      WBCloseFile(m);
    } else {
      WClose_file(m, true);
    }
    if (strictClose) {
      Fail(Cat("Для файла "_cp, fileName, " не выполнено закрытие файла "_cp, std::to_string(m)));
    }
  }
  const std::string tmpName = fileName + "$$";
  auto& env = platform::CurrentEnv();
  if (FileExists(tmpName) && !env.DeleteFile(tmpName)) messages::OutSystemError(tmpName);
  tmpFile = std::make_unique<SFile>(tmpName, zfmCreate);
  written = 0;
  creating = n;
}

void WFile::WCreat_file(std::uint32_t n) {
  StartCreating(n, false);
}

void WFile::WClose_file(std::uint32_t n, bool keep) {
  NeedComposite();
  if (!tmpFile) Fail(Cat("Закрытие файла невозможно для несуществующего файла TMP$"_cp));
  if (creating == EmptyAdr) {
    Fail(Cat("Для файла "_cp, fileName, " не выполнено создание файла "_cp, std::to_string(n)));
  }
  if (n != creating) {
    const std::uint32_t m = creating;
    WClose_file(m, true);
    Fail(Cat("Для файла "_cp, fileName, " ошибочно задан номер файла "_cp, std::to_string(n),
             " вместо "_cp, std::to_string(m)));
  }
  const std::string tmpName = tmpFile->Name();
  auto& env = platform::CurrentEnv();
  // From here on the logical file is no longer being created, whatever happens: a failure
  // leaves the composite file's header and table as they were and the "$$" file on disk.
  creating = EmptyAdr;
  std::unique_ptr<SFile> tmp = std::move(tmpFile);
  tmp->SWrite(kEofRecord.data(), LenEof);
  tmp->Close();
  tmp.reset();
  if (!keep) {
    if (!env.DeleteFile(tmpName)) messages::OutSystemError(tmpName);
    return;
  }

  written = 0;
  const std::uint32_t oldEnd = header.dataEnd;
  {
    SFile source(tmpName, zfmRead);
    WRec rec;
    file->Seek(oldEnd);
    for (;;) {
      if (!ReadRawRecord(source, rec)) FailAddress(oldEnd + written);  // no end marker
      WWriteEdit(rec);
      if (IsEofRecord(rec.type, rec.len, rec.data[0])) break;
    }
  }
  // The records are on disk before the header points at them.
  file->Sync();
  header.dataEnd = oldEnd + written;
  table[n].start = oldEnd;
  table[n].length = written;
  WriteDataEnd();
  WriteLogInfo(n);
  WCloseOpen();
  if (!env.DeleteFile(tmpName)) messages::OutSystemError(tmpName);
}

std::uint32_t WFile::WriteAtEnd(const WRec& rec, std::uint32_t next) {
  if (mode != zfmReadWrite) Fail(Cat("Файл "_cp, fileName, " не открыт только для записи"_cp));
  const std::uint32_t address = header.dataEnd;
  file->Seek(address);
  PutRecord(*file, rec.type, next, rec.len, rec.data);
  header.dataEnd += kPrefixLen + rec.len;
  // The new record and the new dataEnd are on disk before anything points at them.
  file->Sync();
  WriteDataEnd();
  return address;
}

std::uint32_t WFile::WEditFile(int op, std::uint32_t n, std::uint32_t at, std::uint32_t follower,
                               WRec& rec) {
  if (op < weDelete || op > weReplace) return 0;
  NeedComposite();
  NeedLogical(n);
  NeedPlain();
  WLogInfo& info = table[n];
  switch (op) {
    case weDelete: {
      const std::uint16_t len = WUpdatePrefix(at, kDeletedBit);
      info.length -= kPrefixLen + len;
      WriteLength(n);
      WAbsSeek(at);
      file->Flush();
      return at;
    }
    case weUpdate:
      WUpdate(at, rec);
      file->Flush();
      return at;
    case weReplace: {
      const RecPrefix old = ReadPrefixAt(at);
      if (old.len == rec.len) {
        WUpdate(at, rec);
        file->Flush();
        return at;
      }
      follower = old.next != EmptyAdr ? old.next : at + kPrefixLen + old.len;
      [[fallthrough]];
    }
    case weReplaceMove: {
      // The old record is checked before anything is written.
      const RecPrefix old = ReadPrefixAt(at);
      const std::uint32_t address = WriteAtEnd(rec, follower);
      const std::uint16_t oldLen = RewritePrefix(at, old, address, kDeletedBit);
      info.length = info.length + kPrefixLen + rec.len - (kPrefixLen + oldLen);
      WriteLength(n);
      WCloseOpen();
      return address;
    }
    case weInsert: {
      // The record linked to the new one is checked before anything is written.
      RecPrefix before;
      if (at != EmptyAdr) before = ReadPrefixAt(at);
      const std::uint32_t address = WriteAtEnd(rec, follower);
      info.length += kPrefixLen + rec.len;
      if (at == EmptyAdr) {
        info.start = address;
      } else {
        RewritePrefix(at, before, address, 0);
      }
      WriteLogInfo(n);
      WCloseOpen();
      return address;
    }
    default:
      return 0;
  }
}

void WFile::WAppendGroup(std::uint32_t n, std::string_view simpleName) {
  NeedComposite();
  WFile simple(simpleName, zfmRead);
  WRec rec;
  std::uint32_t last = EmptyAdr;
  std::uint32_t tail = EmptyAdr;
  if (WOpen_file(n) == LenEof) {
    tail = position;
    // The new records are linked to this end marker: it must lie in the data area.
    if (!InData(tail, LenEof - kPrefixLen)) FailAddress(tail);
  } else {
    while (WRead(rec)) last = recordAddress;
    tail = position;
  }
  if (mode != zfmReadWrite) Fail(Cat("Файл "_cp, fileName, " не открыт только для записи"_cp));
  NeedPlain();
  const std::uint32_t oldEnd = header.dataEnd;
  std::uint32_t sum = 0;
  // Each record is written when the following one has been read, so the last one can be
  // written with its link to the old end marker straight away.
  WRec held;
  bool holding = false;
  const auto writeHeld = [&](std::uint32_t next) {
    file->Seek(std::int64_t{oldEnd} + sum);
    held.next = next;
    WWriteEdit(held);
    sum += kPrefixLen + held.len;
  };
  while (simple.WRead(rec)) {
    if (holding) writeHeld(EmptyAdr);
    held.type = rec.type;
    held.len = rec.len;
    std::copy(rec.data, rec.data + rec.len, held.data);
    holding = true;
  }
  if (!holding) return;  // an empty simple file leaves the logical file as it was
  writeHeld(tail);
  // The copied records lie beyond dataEnd and are unused until dataEnd grows; only then is
  // the chain linked to them.
  header.dataEnd = oldEnd + sum;
  WriteDataEnd();
  if (last == EmptyAdr) {
    table[n].start = oldEnd;
  } else {
    WUpdatePrefix(last, oldEnd, 0);
  }
  table[n].length += sum;
  WriteLogInfo(n);
  WCloseOpen();
}

}  // namespace qor::recfile
