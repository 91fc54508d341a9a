// WFile: reading record chains (the bounded chain walk), prefixes and raw records.
#include "messages/exept.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/kod.hpp"

namespace qor::recfile {

bool WFile::Walk(WRec& rec, bool prefixOnly) {
  const std::uint32_t limit = ReadLimit();
  if (!walkValid_ || position != walkEnd_) walked_ = 0;
  walkValid_ = false;
  for (;;) {
    const std::uint32_t p = position;
    recordAddress = p;
    std::uint8_t head[kPrefixLen];
    if (!InData(p, 0)) FailAddress(p);
    file->Seek(p);
    if (file->SRead(head, kPrefixLen) != kPrefixLen) FailAddress(p);
    if (scramble != 0) KodDekodXor(head, kPrefixLen, RecordKey(p, scramble));
    const RecPrefix prefix = DecodePrefix(head);
    if (prefix.len == 0) throw messages::ZError(fileName, 9);
    if (prefix.len > UseLenRec) FailLength(prefix.len, UseLenRec);
    const std::uint64_t end = std::uint64_t{p} + kPrefixLen + prefix.len;
    if (end > limit) FailLength(prefix.len, limit - (std::uint64_t{p} + kPrefixLen));
    // A chain visits each byte of the file at most once; more means it loops.
    walked_ += kPrefixLen + prefix.len;
    if (walked_ > limit) FailAddress(prefix.next == EmptyAdr ? end : prefix.next);

    if (prefix.type & kDeletedBit) {
      if (prefix.next == EmptyAdr) {
        position = static_cast<std::uint32_t>(end);
      } else {
        if (!NextInData(prefix.next) || prefix.next == p) FailAddress(prefix.next);
        position = prefix.next;
      }
      continue;
    }

    const std::uint32_t want = prefixOnly ? 1 : prefix.len;
    if (want > rec.Capacity()) FailLength(prefix.len, rec.Capacity());
    if (file->SRead(rec.data, want) != want)
      FailLength(prefix.len, limit - (std::uint64_t{p} + kPrefixLen));
    if (scramble != 0) KodDekodXor(rec.data, want, RecordKey(p, scramble));
    if (IsEofRecord(prefix.type, prefix.len, rec.data[0])) {
      // No chain passes the end marker, so a walk that starts from it again starts afresh.
      position = p;
      walkValid_ = false;
      return false;
    }
    rec.type = prefix.type;
    rec.next = prefix.next;
    rec.len = prefix.len;
    if (prefix.next == EmptyAdr) {
      position = static_cast<std::uint32_t>(end);
    } else {
      if (!NextInData(prefix.next)) FailAddress(prefix.next);
      position = prefix.next;
    }
    if (prefixOnly) file->Seek(position);
    walkEnd_ = position;
    walkValid_ = true;
    return true;
  }
}

bool WFile::WRead(WRec& rec) {
  return Walk(rec, false);
}

bool WFile::WRead(std::uint32_t address, WRec& rec) {
  WSeek(address);
  return Walk(rec, false);
}

bool WFile::WRead(WRec& rec, std::uint32_t& address) {
  WSeek(address);
  if (!Walk(rec, false)) return false;
  address = position;
  return true;
}

bool WFile::WRead(WRec& rec, bool /*raw*/) {
  return ReadRawRecord(*file, rec);
}

bool WFile::WReadPrefix(WRec& rec) {
  return Walk(rec, true);
}

bool WFile::WReadPrefix(std::uint32_t address, WRec& rec) {
  WSeek(address);
  return Walk(rec, true);
}

RecPrefix WFile::ReadPrefixAt(std::uint32_t address) {
  std::uint8_t head[kPrefixLen];
  if (!InData(address, 0)) FailAddress(address);
  file->Seek(address);
  if (file->SRead(head, kPrefixLen) != kPrefixLen) FailAddress(address);
  if (scramble != 0) KodDekodXor(head, kPrefixLen, RecordKey(address, scramble));
  const RecPrefix prefix = DecodePrefix(head);
  // The same checks as the chain walk: a record that is read here is then rewritten.
  if (prefix.len == 0) throw messages::ZError(fileName, 9);
  if (prefix.len > UseLenRec) FailLength(prefix.len, UseLenRec);
  if (!InData(address, prefix.len)) {
    FailLength(prefix.len, ReadLimit() - (std::uint64_t{address} + kPrefixLen));
  }
  return prefix;
}

bool ReadRawRecord(SFile& file, WRec& rec) {
  std::uint8_t head[kPrefixLen];
  const std::int64_t at = file.Tell();
  const std::uint32_t got = file.SRead(head, kPrefixLen);
  if (got == 0) return false;
  if (got != kPrefixLen) {
    throw messages::ZError(file.Name() + "|" + std::to_string(at), 10);
  }
  const RecPrefix prefix = DecodePrefix(head);
  if (prefix.len > rec.Capacity()) {
    throw messages::ZError(
        file.Name() + "|( " + std::to_string(prefix.len) + ")|" + std::to_string(rec.Capacity()),
        11);
  }
  const std::uint32_t data = file.SRead(rec.data, prefix.len);
  if (data != prefix.len) {
    throw messages::ZError(
        file.Name() + "|( " + std::to_string(prefix.len) + ")|" + std::to_string(data), 11);
  }
  rec.type = prefix.type;
  rec.next = prefix.next;
  rec.len = prefix.len;
  return true;
}

}  // namespace qor::recfile
