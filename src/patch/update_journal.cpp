// The update journal's encoding, decoding and path checks.
#include "patch/update_journal.hpp"

#include <lzma.h>

#include <algorithm>

#include "patch/le_bytes.hpp"
#include "platform/cp1251.hpp"

namespace qor::patch {
namespace {

using detail::GetLe;
using detail::PutLe;
using qor::operator""_cp;

constexpr std::string_view kMagic = "QORUPDJ1";
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntryHead = 12;
constexpr std::size_t kSumSize = 4;

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
  return lzma_crc32(bytes.data(), bytes.size(), 0);
}

bool KnownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(ChangeKind::kReplace) &&
         kind <= static_cast<std::uint8_t>(ChangeKind::kEdit);
}

}  // namespace

std::vector<std::uint8_t> EncodeJournal(const std::vector<JournalEntry>& entries) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  PutLe(out, entries.size(), 4);
  for (const JournalEntry& entry : entries) {
    out.push_back(static_cast<std::uint8_t>(entry.kind));
    out.push_back(entry.existed ? 1 : 0);
    PutLe(out, entry.path.size(), 2);
    PutLe(out, entry.size, 8);
    out.insert(out.end(), entry.path.begin(), entry.path.end());
  }
  PutLe(out, Crc(out), 4);
  return out;
}

bool DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries,
                   std::string& why) {
  entries.clear();
  if (bytes.size() < kHeaderSize + kSumSize ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    why = "не журнал этой программы"_cp;
    return false;
  }
  const std::size_t body = bytes.size() - kSumSize;
  if (Crc(bytes.first(body)) != GetLe(bytes, body, 4)) {
    why = "контрольная сумма не совпадает"_cp;
    return false;
  }
  const std::uint64_t count = GetLe(bytes, 8, 4);
  std::size_t at = kHeaderSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (body - at < kEntryHead) {
      why = std::string("запись "_cp) + std::to_string(i) + std::string(" обрезана"_cp);
      return false;
    }
    JournalEntry entry;
    const std::uint8_t kind = bytes[at];
    const std::uint8_t flags = bytes[at + 1];
    const std::size_t length = static_cast<std::size_t>(GetLe(bytes, at + 2, 2));
    entry.size = GetLe(bytes, at + 4, 8);
    at += kEntryHead;
    if (!KnownKind(kind) || flags > 1 || body - at < length) {
      why = std::string("запись "_cp) + std::to_string(i) + std::string(" искажена"_cp);
      return false;
    }
    entry.kind = static_cast<ChangeKind>(kind);
    entry.existed = flags != 0;
    entry.path.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
    if (!IsConfinedPath(entry.path)) {
      why = std::string("запись "_cp) + std::to_string(i) +
            std::string(" указывает вне папки установки"_cp);
      return false;
    }
    entries.push_back(std::move(entry));
  }
  if (at != body) {
    why = "данные после последней записи"_cp;
    return false;
  }
  return true;
}

bool IsConfinedPath(std::string_view relative) {
  if (relative.empty() || relative.size() > kMaxEntryPath) return false;
  std::size_t start = 0;
  bool first = true;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (const char c : part) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || c == ':' || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' ||
          c == '>' || c == '|') {
        return false;
      }
    }
    if (first && (platform::Cp1251EqualNoCase(part, kJournalName) ||
                  platform::Cp1251EqualNoCase(part, kJournalTempName) ||
                  platform::Cp1251EqualNoCase(part, kBackupFolderName))) {
      return false;
    }
    first = false;
    start = end + 1;
  }
  return true;
}

std::string BackupName(std::size_t index) {
  return std::to_string(index);
}

}  // namespace qor::patch
