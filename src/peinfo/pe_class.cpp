// TPE_Class: loading an image, the header steps, the three lists, sorting and lookups.
#include "peinfo/pe_class.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "baselib/bs_ksum.hpp"
#include "baselib/le_words.hpp"
#include "platform/env.hpp"

namespace qor::peinfo {
namespace {

using baselib::detail::LoadLe16;
using baselib::detail::LoadLe32;

// Layout of a PE32 image, offsets from the start of the new header (e_lfanew).
constexpr std::int64_t kDosSize = 64;
constexpr std::int64_t kDosMagicWordAt = 24;  // word that must be >= 64 for a new header
constexpr std::int64_t kDosNewHeaderAt = 60;  // e_lfanew
constexpr std::int64_t kFileHeaderAt = 4;
constexpr std::int64_t kOptHeaderAt = 24;
constexpr std::int64_t kDataDirAt = 120;
constexpr std::int64_t kSectTableAt = 248;
constexpr std::int64_t kFileHeaderSize = 20;
constexpr std::int64_t kOptHeaderSize = 224;
constexpr std::int64_t kDirEntrySize = 8;
constexpr std::int64_t kSectHeaderSize = 40;
constexpr std::int64_t kExportDirSize = 40;
constexpr std::uint64_t kNameEntrySize = 4;         // one entry of the export name table
constexpr std::uint64_t kOrdinalEntrySize = 2;      // one entry of the export ordinal table
constexpr std::size_t kNumberOfSectionsAt = 2;      // in the file header
constexpr std::size_t kNumberOfRvaAndSizesAt = 92;  // in the optional header
constexpr int kMaxName = 255;
constexpr std::int32_t kMinFunctionLength = 8;

constexpr std::uint32_t kSigWordPe = 0x00004550;
constexpr std::uint32_t kSigWordNe = 0x0000454E;
constexpr std::uint32_t kSigWordLe = 0x0000454C;

// Answers "the lowest directory index whose VirtualAddress lies in [lo, hi)" in O(log D)
// after an O(D log D) setup, so that walking many sections against many directories (both
// counts limited only by the image size) stays near-linear.
class FirstDirInRange {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;  // the directory count is a 32-bit field

  explicit FirstDirInRange(const std::vector<S_Dir>& dirs) : count_(dirs.size()) {
    byAddress_.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      byAddress_.emplace_back(dirs[i].VirtualAddress, static_cast<std::uint32_t>(i));
    }
    std::sort(byAddress_.begin(), byAddress_.end());
    // Minimum-index segment tree over the sorted order: leaves at [count_, 2·count_).
    tree_.assign(2 * count_, kNone);
    for (std::size_t i = 0; i < count_; ++i) tree_[count_ + i] = byAddress_[i].second;
    for (std::size_t i = count_; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
  }

  // The lowest index of a directory whose address v has lo <= v < hi, or kNone.
  std::uint32_t Find(std::uint64_t lo, std::uint64_t hi) const {
    if (hi <= lo) return kNone;
    const auto firstAtOrAbove = [this](std::uint64_t bound) {
      const auto it = std::partition_point(byAddress_.begin(), byAddress_.end(),
                                           [bound](const Entry& e) { return e.first < bound; });
      return static_cast<std::size_t>(it - byAddress_.begin());
    };
    std::uint32_t best = kNone;
    for (std::size_t l = firstAtOrAbove(lo) + count_, r = firstAtOrAbove(hi) + count_; l < r;
         l /= 2, r /= 2) {
      if (l & 1) best = std::min(best, tree_[l++]);
      if (r & 1) best = std::min(best, tree_[--r]);
    }
    return best;
  }

 private:
  using Entry = std::pair<std::uint32_t, std::uint32_t>;  // (VirtualAddress, index)
  std::size_t count_;
  std::vector<Entry> byAddress_;
  std::vector<std::uint32_t> tree_;
};

// The name's bytes behind one leading commercial-at character.
std::string_view WithoutAt(std::string_view name) {
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  return name;
}

}  // namespace

TPE_Class::TPE_Class() {
  Init(false);
}

TPE_Class::~TPE_Class() = default;

void TPE_Class::Init(bool fileMode) {
  fileMode_ = fileMode;
  mapping_.reset();
  file_.reset();
  base_ = nullptr;
  size_ = 0;
  fileName_.clear();
  signKind_ = kSigOther;
  dosComplete_ = false;
  dosPtr_ = filePtr_ = optPtr_ = dirPtr_ = sectPtr_ = nullptr;
  dosHeader_.fill(0);
  fileHeader_.fill(0);
  optHeader_.fill(0);
  expDir_ = S_ExpDir{};
  sects_.clear();
  exps_.clear();
  dirs_.clear();
}

bool TPE_Class::Open(std::string_view name, int length) {
  Init(true);
  if (length > 0 && static_cast<std::size_t>(length) < name.size()) name = name.substr(0, length);
  if (name.empty()) return false;
  fileName_ = std::string(name);
  platform::Env& env = platform::CurrentEnv();
  file_ = env.Open(fileName_, platform::Access::kRead, platform::Share::kRead,
                   platform::Disposition::kOpenExisting);
  if (file_) mapping_ = env.MapFile(*file_, false, 0);
  if (!mapping_) {
    file_.reset();
    return true;
  }
  base_ = mapping_->Data();
  size_ = mapping_->Size();
  CreateLs();
  return true;
}

bool TPE_Class::WFNamePE(std::string_view name) {
  return Open(name, 0);
}

void TPE_Class::SFUPE(const void* image, std::size_t size) {
  Init(false);
  base_ = static_cast<const std::uint8_t*>(image);
  size_ = base_ ? size : 0;
  if (base_) CreateLs();
}

void TPE_Class::Close() {
  if (!fileMode_) return;
  mapping_.reset();
  file_.reset();
  base_ = nullptr;
  size_ = 0;
}

void TPE_Class::CreateLs() {
  GetSignature();
  FILE_Header();
  OPTION_Header();
  DATA_DIR_Header();
  SECT_Tabl();
  ExpList();
}

bool TPE_Class::InImage(std::int64_t offset, std::uint64_t count) const {
  if (!base_ || offset < 0) return false;
  const auto start = static_cast<std::uint64_t>(offset);
  return start <= size_ && count <= size_ - start;
}

bool TPE_Class::Read16(std::int64_t offset, std::uint16_t* out) const {
  if (!InImage(offset, 2)) return false;
  *out = static_cast<std::uint16_t>(LoadLe16(base_ + offset));
  return true;
}

bool TPE_Class::Read32(std::int64_t offset, std::uint32_t* out) const {
  if (!InImage(offset, 4)) return false;
  *out = LoadLe32(base_ + offset);
  return true;
}

std::int64_t TPE_Class::NewHeaderOffset() const {
  return dosComplete_ ? static_cast<std::int64_t>(LoadLe32(dosHeader_.data() + kDosNewHeaderAt))
                      : -1;
}

const std::uint8_t* TPE_Class::GetSignature() {
  signKind_ = kSigOther;
  dosHeader_.fill(0);
  dosComplete_ = false;
  dosPtr_ = nullptr;
  if (!base_) return nullptr;
  std::memcpy(dosHeader_.data(), base_, std::min<std::size_t>(size_, kDosSize));
  if (size_ >= 2 && LoadLe16(dosHeader_.data()) == 0x5A4D) signKind_ = kSigDos;
  if (size_ < static_cast<std::size_t>(kDosSize)) return nullptr;
  dosComplete_ = true;
  dosPtr_ = base_;
  if (LoadLe16(dosHeader_.data() + kDosMagicWordAt) >= 64) {
    std::uint32_t word = 0;
    if (Read32(NewHeaderOffset(), &word)) {
      signKind_ = word == kSigWordPe   ? kSigPe
                  : word == kSigWordNe ? kSigNe
                  : word == kSigWordLe ? kSigLe
                                       : kSigOther;
    }
  }
  return dosPtr_;
}

const std::uint8_t* TPE_Class::FILE_Header() {
  fileHeader_.fill(0);
  filePtr_ = nullptr;
  const std::int64_t at = dosComplete_ ? NewHeaderOffset() + kFileHeaderAt : -1;
  if (!InImage(at, kFileHeaderSize)) return nullptr;
  std::memcpy(fileHeader_.data(), base_ + at, kFileHeaderSize);
  filePtr_ = base_ + at;
  return filePtr_;
}

const std::uint8_t* TPE_Class::OPTION_Header() {
  optHeader_.fill(0);
  optPtr_ = nullptr;
  const std::int64_t at = dosComplete_ ? NewHeaderOffset() + kOptHeaderAt : -1;
  if (!InImage(at, kOptHeaderSize)) return nullptr;
  std::memcpy(optHeader_.data(), base_ + at, kOptHeaderSize);
  optPtr_ = base_ + at;
  return optPtr_;
}

const std::uint8_t* TPE_Class::DATA_DIR_Header() {
  dirs_.clear();
  dirPtr_ = nullptr;
  const std::int64_t at = dosComplete_ ? NewHeaderOffset() + kDataDirAt : -1;
  if (!InImage(at, kDirEntrySize)) return nullptr;
  dirPtr_ = base_ + at;
  const std::uint32_t count = LoadLe32(optHeader_.data() + kNumberOfRvaAndSizesAt);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::int64_t entry = at + static_cast<std::int64_t>(i) * kDirEntrySize;
    if (!InImage(entry, kDirEntrySize)) break;  // a count beyond the image
    S_Dir dir;
    dir.VirtualAddress = LoadLe32(base_ + entry);
    dir.Size = LoadLe32(base_ + entry + 4);
    dir.entryOffset = dir.entryOffsetMem = static_cast<std::uint32_t>(entry);
    dir.IndxSect = -1;
    dirs_.push_back(dir);
  }
  return dirPtr_;
}

const std::uint8_t* TPE_Class::SECT_Tabl() {
  sects_.clear();
  sectPtr_ = nullptr;
  const std::int64_t at = dosComplete_ ? NewHeaderOffset() + kSectTableAt : -1;
  if (InImage(at, kSectHeaderSize)) sectPtr_ = base_ + at;
  const FirstDirInRange firstDir(dirs_);
  for (std::int64_t h = at; InImage(h, kSectHeaderSize); h += kSectHeaderSize) {
    const std::uint8_t* p = base_ + h;
    S_Sect s;
    s.PointerToRelocations = LoadLe32(p + 24);
    s.PointerToLinenumbers = LoadLe32(p + 28);
    s.NumberOfRelocations = static_cast<std::uint16_t>(LoadLe16(p + 32));
    s.NumberOfLinenumbers = static_cast<std::uint16_t>(LoadLe16(p + 34));
    s.Characteristics = LoadLe32(p + 36);
    if (s.PointerToRelocations != 0 || s.PointerToLinenumbers != 0 || s.NumberOfRelocations != 0 ||
        s.NumberOfLinenumbers != 0 || s.Characteristics == 0) {
      break;
    }
    s.name = PE_Name(p, 8);
    s.nameLen = static_cast<std::int32_t>(s.name.size());
    s.VirtualSize = LoadLe32(p + 8);
    s.VirtualAddress = LoadLe32(p + 12);
    s.SizeOfRawData = LoadLe32(p + 16);
    s.PointerToRawData = LoadLe32(p + 20);
    s.headerOffset = s.headerOffsetMem = static_cast<std::uint32_t>(h);
    s.IndxDir = -1;
    s.fileDelta = static_cast<std::int32_t>(s.PointerToRawData - s.VirtualAddress);
    s.memDelta = 0;
    const std::uint64_t lo = s.VirtualAddress;
    const std::uint64_t hi = lo + s.SizeOfRawData;
    const std::uint32_t d = firstDir.Find(lo, hi);
    if (d != FirstDirInRange::kNone) {
      const std::uint32_t v = dirs_[d].VirtualAddress;
      s.IndxDir = static_cast<std::int32_t>(d);
      dirs_[d].IndxSect = static_cast<std::int32_t>(sects_.size());
      s.dirDataOffset = v + static_cast<std::uint32_t>(s.fileDelta);
      s.dirRva = v;
    }
    sects_.push_back(std::move(s));
  }
  const auto walked = static_cast<std::uint16_t>(sects_.size());
  fileHeader_[kNumberOfSectionsAt] = static_cast<std::uint8_t>(walked & 0xFF);
  fileHeader_[kNumberOfSectionsAt + 1] = static_cast<std::uint8_t>(walked >> 8);
  return sectPtr_;
}

std::string TPE_Class::PE_Name(const std::uint8_t* source, int maximum) const {
  if (!base_ || !source || source < base_ || source >= base_ + size_) return {};
  return NameAt(source - base_, maximum);
}

std::string TPE_Class::NameAt(std::int64_t offset, int maximum) const {
  if (!InImage(offset, 0)) return {};
  const auto start = static_cast<std::size_t>(offset);
  std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, kMaxName));
  limit = std::min(limit, size_ - start);
  const auto* p = reinterpret_cast<const char*>(base_ + start);
  std::size_t n = 0;
  while (n < limit && p[n] != '\0') ++n;
  return std::string(p, n);
}

S_Dir* TPE_Class::GSHDir(int i) {
  return i >= 0 && i < CountDirs() ? &dirs_[static_cast<std::size_t>(i)] : nullptr;
}

S_Exp* TPE_Class::GSExp(int i) {
  return i >= 0 && i < CountExps() ? &exps_[static_cast<std::size_t>(i)] : nullptr;
}

S_Sect* TPE_Class::GSSect(int i) {
  return i >= 0 && i < CountSects() ? &sects_[static_cast<std::size_t>(i)] : nullptr;
}

S_Sect* TPE_Class::FindSect(int dirIndex, int* outIndex) {
  if (outIndex) *outIndex = -1;
  if (!base_) return nullptr;
  for (std::size_t i = 0; i < sects_.size(); ++i) {
    if (sects_[i].IndxDir == dirIndex) {
      if (outIndex) *outIndex = static_cast<int>(i);
      return &sects_[i];
    }
  }
  return nullptr;
}

S_Sect* TPE_Class::FindEXECSect() {
  for (auto& s : sects_) {
    if ((s.Characteristics & kSectExecute) && (s.Characteristics & kSectRead)) return &s;
  }
  return nullptr;
}

void TPE_Class::ExpList() {
  exps_.clear();
  expDir_ = S_ExpDir{};
  if (!base_) return;
  int index = -1;
  const S_Sect* sect = FindSect(0, &index);
  if (!sect) return;
  const std::int64_t delta = fileMode_ ? sect->fileDelta : 0;
  const std::int64_t dirAt = std::int64_t{sect->dirRva} + delta;
  expDir_.dirOffset = fileMode_ ? sect->dirDataOffset : sect->dirRva;
  expDir_.dirRva = sect->dirRva;
  expDir_.sectRawSize = sect->SizeOfRawData;
  expDir_.sectVirtualSize = sect->VirtualSize;
  expDir_.sectIndex = index;
  expDir_.delta = static_cast<std::int32_t>(delta);
  if (!InImage(dirAt, kExportDirSize)) return;

  const std::uint8_t* d = base_ + dirAt;
  S_ExpDir& e = expDir_;
  e.Characteristics = LoadLe32(d);
  e.TimeDateStamp = LoadLe32(d + 4);
  e.MajorVersion = static_cast<std::uint16_t>(LoadLe16(d + 8));
  e.MinorVersion = static_cast<std::uint16_t>(LoadLe16(d + 10));
  e.Name = LoadLe32(d + 12);
  e.Base = LoadLe32(d + 16);
  e.NumberOfFunctions = LoadLe32(d + 20);
  e.NumberOfNames = LoadLe32(d + 24);
  e.AddressOfFunctions = LoadLe32(d + 28);
  e.AddressOfNames = LoadLe32(d + 32);
  e.AddressOfNameOrdinals = LoadLe32(d + 36);
  const auto offsetOf = [delta](std::uint32_t rva) { return std::int64_t{rva} + delta; };
  const auto wrapped = [delta](std::uint32_t rva) {
    return static_cast<std::uint32_t>(rva + static_cast<std::uint32_t>(delta));
  };
  e.name = NameAt(offsetOf(e.Name), kMaxName);
  e.nameLen = static_cast<std::int32_t>(e.name.size());
  e.nameOffset = wrapped(e.Name);
  e.functionsOffset = wrapped(e.AddressOfFunctions);
  e.namesOffset = wrapped(e.AddressOfNames);
  e.ordinalsOffset = wrapped(e.AddressOfNameOrdinals);

  // In a sound table every name has a name-table entry, an ordinal-table entry and a
  // terminated string of its own, all inside the image; a walk that would need more bytes
  // than the image holds is reading entries that share their bytes, and ends there (this
  // keeps a crafted count of names pointing at one long name from growing the list
  // beyond a small multiple of the image size).
  std::uint64_t budget = size_;
  for (std::uint64_t i = 0; i < e.NumberOfNames; ++i) {
    const std::uint64_t nameEntryRva = e.AddressOfNames + i * 4;
    const std::uint64_t ordEntryRva = e.AddressOfNameOrdinals + i * 2;
    std::uint32_t nameRva = 0;
    std::uint16_t ordIndex = 0;
    if (!Read32(static_cast<std::int64_t>(nameEntryRva) + delta, &nameRva)) break;
    if (!Read16(static_cast<std::int64_t>(ordEntryRva) + delta, &ordIndex)) break;
    const std::uint64_t addrEntryRva = e.AddressOfFunctions + std::uint64_t{ordIndex} * 4;
    std::uint32_t funcRva = 0;
    if (!Read32(static_cast<std::int64_t>(addrEntryRva) + delta, &funcRva)) break;
    S_Exp x;
    x.name = NameAt(offsetOf(nameRva), kMaxName);
    const std::uint64_t needed = kNameEntrySize + kOrdinalEntrySize + x.name.size() + 1;
    if (needed > budget) break;
    budget -= needed;
    x.nameLen = static_cast<std::int32_t>(x.name.size());
    x.ordinal = static_cast<std::uint16_t>(e.Base + ordIndex);
    x.funcRva = funcRva;
    x.nameRva = nameRva;
    x.addrEntryRva = static_cast<std::uint32_t>(addrEntryRva);
    x.ordEntryRva = static_cast<std::uint32_t>(ordEntryRva);
    x.funcOffset = funcRva;
    x.nameOffset = wrapped(nameRva);
    x.addrEntryOffset = wrapped(x.addrEntryRva);
    x.ordEntryOffset = wrapped(x.ordEntryRva);
    exps_.push_back(std::move(x));
  }
}

void TPE_Class::SortExpList() {
  if (exps_.empty()) return;
  const S_Sect* exec = FindEXECSect();
  std::stable_sort(exps_.begin(), exps_.end(),
                   [](const S_Exp& a, const S_Exp& b) { return a.funcRva < b.funcRva; });
  if (!exec) return;
  const auto delta = static_cast<std::uint32_t>(exec->fileDelta);
  const std::uint64_t lo = exec->VirtualAddress;
  const std::uint64_t hi = lo + exec->SizeOfRawData;
  for (auto& x : exps_) {
    x.funcOffset = x.funcRva + delta;
    x.length = 0;
    x.checksum = 0;
  }
  for (std::size_t i = 0; i + 1 < exps_.size(); ++i) {
    S_Exp& x = exps_[i];
    const std::uint64_t start = x.funcRva;
    const std::uint64_t length = exps_[i + 1].funcRva - start;  // sorted: never negative
    if (length < static_cast<std::uint64_t>(kMinFunctionLength) || start < lo ||
        start + length > hi || length > 0x7FFFFFFF) {
      continue;
    }
    const std::int64_t at = fileMode_ ? std::int64_t{x.funcOffset} : std::int64_t{x.funcRva};
    if (!InImage(at, length)) continue;  // section data cut off: nothing to stamp
    x.length = static_cast<std::int32_t>(length);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    baselib::SumKsC(x.length, base_ + at, &low, &high);
    x.checksum = low + high;
  }
}

void TPE_Class::IteratorExpList(const Iterator<S_Exp>& callback, void* userData) {
  if (!callback) return;
  for (std::size_t i = 0; i < exps_.size(); ++i) callback(static_cast<int>(i), exps_[i], userData);
}

void TPE_Class::IteratorDataDir(const Iterator<S_Dir>& callback, void* userData) {
  if (!callback) return;
  for (std::size_t i = 0; i < dirs_.size(); ++i) callback(static_cast<int>(i), dirs_[i], userData);
}

void TPE_Class::IteratorSect(const Iterator<S_Sect>& callback, void* userData) {
  if (!callback) return;
  for (std::size_t i = 0; i < sects_.size(); ++i)
    callback(static_cast<int>(i), sects_[i], userData);
}

S_Exp* TPE_Class::FindNameInExpList(std::string_view name, int length) {
  if (length > 0 && static_cast<std::size_t>(length) < name.size()) name = name.substr(0, length);
  for (auto& x : exps_) {
    if (WithoutAt(x.name).starts_with(name)) return &x;
  }
  return nullptr;
}

}  // namespace qor::peinfo
