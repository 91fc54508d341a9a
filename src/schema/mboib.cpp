// The description database: finding and mapping "boib.sfr", walking its descriptions and
// building titles from them.
#include "schema/mboib.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "baselib/bspath.hpp"
#include "baselib/bsrec.hpp"
#include "baselib/cashsum.hpp"
#include "baselib/flpath.hpp"
#include "baselib/le_words.hpp"
#include "baselib/mf_base.hpp"
#include "messages/exept.hpp"

namespace qor::schema {
namespace {

using baselib::detail::LoadLe16;
using baselib::detail::LoadLe32;

constexpr std::string_view kCfgFolder = "CFG";
constexpr std::string_view kFallbackFolder = "e:\\qor3\\cfg\\";
constexpr std::uint64_t kTableAt = 8;
constexpr std::uint64_t kEntrySize = 8;
constexpr std::uint64_t kRecHeader = 7;  // So_WRec: byte, 32-bit value, 16-bit length

struct Shared {
  std::mutex mu;
  int users = 0;
  std::unique_ptr<baselib::TMM_Base> file;
  std::string folder;  // set for the process
  std::string name;    // the name opened
};

Shared& Boib() {
  static Shared shared;
  return shared;
}

// Where the file is looked for.
std::string FindBoib(const std::string& folder) {
  if (!folder.empty()) return baselib::AddSlashDir(folder) + std::string(TMBoib::kFileName);
  try {
    baselib::SPath path;
    path = TMBoib::kFileName;
    if (path.FindDirTop(kCfgFolder.data(), static_cast<int>(kCfgFolder.size())) > 0) {
      return std::string(path.Text());
    }
  } catch (const messages::TZExcept&) {
    // The current directory cannot be read: fall back to the fixed folder.
  }
  return std::string(kFallbackFolder) + std::string(TMBoib::kFileName);
}

// The records of one description, walked inside `file` from `at`.
struct Walk {
  std::span<const std::uint8_t> file;
  std::uint64_t at = 0;
  bool broken = false;

  // The next record, or null at the end (end-of-file record, end of the file, or a record
  // that does not lie inside the file, which sets `broken`).
  const std::uint8_t* Next(const std::uint8_t** eof = nullptr) {
    if (at == file.size()) return nullptr;
    if (at > file.size() || file.size() - at < kRecHeader) {
      broken = true;
      return nullptr;
    }
    const baselib::So_CWRec rec(file.data() + at);
    if (file.size() - at < rec.GRecLen()) {
      broken = true;
      return nullptr;
    }
    if (rec.GIsEof()) {
      if (eof) *eof = rec.Ptr();
      return nullptr;
    }
    at += rec.GRecLen();
    return rec.Ptr();
  }
};

// Offset of the first record of description `n`, if its entry lies inside the file.
std::optional<std::uint64_t> FirstRecord(std::span<const std::uint8_t> file, std::uint64_t n) {
  if (file.size() < kTableAt) return std::nullopt;
  if (n >= LoadLe32(file.data() + 4)) return std::nullopt;
  const std::uint64_t entry = kTableAt + n * kEntrySize;
  if (entry + kEntrySize > file.size()) return std::nullopt;
  return LoadLe32(file.data() + entry);
}

}  // namespace

ETypeFields BoibFieldType(std::uint8_t code) {
  static constexpr ETypeFields kMap[] = {0, 1, 33, 34, 11, 5, 6, 7, 2, 3, 8, 14};
  return code < std::size(kMap) ? kMap[code] : 0;
}

TMBoib::TMBoib() {
  Shared& s = Boib();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.users++ == 0) {
    s.name = FindBoib(s.folder);
    s.file = std::make_unique<baselib::TMM_Base>();
    s.file->SIsThrow(false);
    s.file->bsOpen(s.name.c_str(), static_cast<std::uint32_t>(s.name.size()));
  }
  if (s.file->GIsOpen() && s.file->GView() != nullptr) {
    file_ = std::span<const std::uint8_t>(s.file->GView(), s.file->GLen());
  }
}

TMBoib::~TMBoib() {
  Shared& s = Boib();
  std::lock_guard<std::mutex> lock(s.mu);
  if (--s.users == 0) {
    s.file.reset();
    s.name.clear();
  }
}

void TMBoib::SetBoibFolder(std::string_view folder) {
  Shared& s = Boib();
  std::lock_guard<std::mutex> lock(s.mu);
  s.folder.assign(folder);
}

std::string TMBoib::GFileName() {
  Shared& s = Boib();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.name;
}

std::uint32_t TMBoib::GCount() const {
  return file_.size() < kTableAt ? 0 : LoadLe32(file_.data() + 4);
}

bool TMBoib::WNumFile(std::uint32_t n) {
  cur_ = -1;
  done_ = true;
  const auto first = FirstRecord(file_, n);
  if (!first) return false;
  cur_ = n;
  next_ = *first;
  done_ = false;
  return true;
}

bool TMBoib::Read(const std::uint8_t*& rec) {
  rec = nullptr;
  if (done_) return false;
  Walk walk{file_, next_};
  const std::uint8_t* eof = nullptr;
  rec = walk.Next(&eof);
  if (!rec) {
    rec = eof;
    done_ = true;
    return false;
  }
  next_ = walk.at;
  return true;
}

int TMBoib::LoadOpsRec(std::uint32_t n, So_Title& title) {
  if (n > 0xFFFF) return 0;
  const auto first = FirstRecord(file_, n);
  if (!first) return 0;
  Walk walk{file_, *first};
  std::vector<const std::uint8_t*> fields;
  for (int skipped = 0; const std::uint8_t* rec = walk.Next(); ++skipped) {
    if (skipped >= 2) fields.push_back(rec);
  }
  if (walk.broken) return 0;

  So_Title built;
  built.NumOps = static_cast<std::uint16_t>(n);
  for (const std::uint8_t* p : fields) {
    const baselib::So_CWRec rec(p);
    const std::uint8_t* data = p + kRecHeader;
    const std::uint32_t len = rec.GiLen();
    if (len < 3) return 0;
    const std::uint32_t nameLen = LoadLe16(data);
    if (nameLen > len - 3) return 0;
    So_Ops op;
    op.type = BoibFieldType(data[2 + nameLen]);
    op.nameCode = nameLen == 0 ? 0
                               : baselib::fmCalcCash(reinterpret_cast<const char*>(data + 2),
                                                     static_cast<int>(nameLen));
    if (!built.SIsSoOps(op)) return 0;
  }
  built.CreateFastOps();
  title = std::move(built);
  return title.CountOps();
}

int TMBoib::LoadOpsRec(std::uint32_t n) {
  if (n > 0xFFFF) return -1;
  if (ops_.RIsOps(static_cast<std::uint16_t>(n))) return 0;
  So_Title title;
  if (LoadOpsRec(n, title) == 0) return -1;
  return ops_.Create(title) ? 1 : 0;
}

int TMBoib::LoadOpsRec(std::span<const std::uint32_t> numbers) {
  int loaded = 0;
  for (const std::uint32_t n : numbers) {
    if (n == 0) break;
    if (LoadOpsRec(n) == 1) ++loaded;
  }
  return loaded;
}

int TMBoib::LoadOpsRec(std::string_view numbers) {
  int loaded = 0;
  std::uint64_t value = 0;
  bool digits = false;
  const auto flush = [&]() -> bool {
    if (!digits) return true;
    const int r = value > 0xFFFF ? -1 : LoadOpsRec(static_cast<std::uint32_t>(value));
    value = 0;
    digits = false;
    if (r < 0) return false;
    if (r == 1) ++loaded;
    return true;
  };
  for (const char c : numbers) {
    if (c >= '0' && c <= '9') {
      value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0x10000);
      digits = true;
    } else if (c == '#') {
      if (!flush()) return -1;
    }
  }
  return flush() ? loaded : -1;
}

}  // namespace qor::schema
