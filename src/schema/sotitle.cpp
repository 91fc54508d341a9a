// Building a title from its fields, its run list, and its byte form.
#include "schema/sotitle.hpp"

#include <stdexcept>

#include "baselib/le_words.hpp"

namespace qor::schema {
namespace {

using baselib::detail::LoadLe16;
using baselib::detail::StoreLe16;

constexpr std::uint32_t kMaxWord = 0xFFFF;

}  // namespace

bool So_Title::SIsSoOps(So_Ops field) {
  const std::uint8_t fieldFlags = IsFlagPoleOpsField(field.type);
  const std::uint64_t elements = field.Elements();
  const std::uint64_t stru = IsSizeField(field.type, true) * elements;
  const std::uint64_t rec = IsSizeField(field.type, false) * elements;
  if (Ops.size() >= kMaxWord || LenStru + stru > kMaxWord || LenEmptyRec + rec > kMaxWord) {
    return false;
  }
  field.flags = fieldFlags;
  LenStru = static_cast<std::uint16_t>(LenStru + stru);
  LenEmptyRec = static_cast<std::uint16_t>(LenEmptyRec + rec);
  Flags = static_cast<std::uint16_t>(Flags | IsFlagTitleOpsField(field.type));
  Ops.push_back(field);
  return true;
}

int So_Title::CreateFastOps() {
  Fast.clear();
  bool open = false;
  char code = 0;
  std::uint32_t count = 0;
  for (const So_Ops& op : Ops) {
    const bool fixed = op.IsFixed();
    const char opCode = fixed ? kRunFixed : kRunAnsi;
    std::uint64_t add = fixed
                            ? static_cast<std::uint64_t>(IsSizeField(op.type, true)) * op.Elements()
                            : op.Elements();
    if (open && opCode != code) {
      Fast.push_back({code, static_cast<std::uint16_t>(count)});
      count = 0;
    }
    open = true;
    code = opCode;
    while (count + add > kMaxWord) {
      const std::uint32_t part = kMaxWord - count;
      Fast.push_back({code, static_cast<std::uint16_t>(kMaxWord)});
      add -= part;
      count = 0;
    }
    count += static_cast<std::uint32_t>(add);
  }
  if (open) Fast.push_back({code, static_cast<std::uint16_t>(count)});
  return static_cast<int>(Fast.size());
}

std::optional<std::uint32_t> So_Title::StruExtent() const {
  std::uint64_t extent = 0;
  for (const Sf_Ops& run : Fast) {
    switch (run.code) {
      case kRunFixed:
        extent += run.count;
        break;
      case kRunTitle:
        if (run.count < 2) return std::nullopt;
        extent += run.count;
        break;
      case kRunAnsi:
      case kRunRUStr:
        extent += 4u * run.count;
        break;
      default:
        return std::nullopt;
    }
  }
  if (extent > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(extent);
}

std::vector<std::uint8_t> So_Title::Pack() const {
  if (Ops.size() > kMaxWord || Fast.size() > kMaxWord) {
    throw std::length_error("title table above 65535 entries");
  }
  std::vector<std::uint8_t> out(PackedSize(), 0);
  std::uint8_t* p = out.data();
  StoreLe16(p + 0, NumOps);
  StoreLe16(p + 2, NextOps);
  StoreLe16(p + 4, static_cast<std::uint32_t>(Ops.size()));
  StoreLe16(p + 6, LenStru);
  StoreLe16(p + 8, LenEmptyRec);
  StoreLe16(p + 10, Flags);
  StoreLe16(p + 12, static_cast<std::uint32_t>(Fast.size()));
  p += kHeaderSize;
  for (const So_Ops& op : Ops) {
    p[0] = op.type;
    StoreLe16(p + 1, op.count);
    StoreLe16(p + 3, op.nameCode & 0xFFFF);
    StoreLe16(p + 5, op.nameCode >> 16);
    p[7] = op.flags;
    p += So_Ops::kSize;
  }
  for (const Sf_Ops& run : Fast) {
    p[0] = static_cast<std::uint8_t>(run.code);
    StoreLe16(p + 1, run.count);
    p += Sf_Ops::kSize;
  }
  return out;
}

std::optional<So_Title> So_Title::Unpack(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  const std::size_t countOps = LoadLe16(p + 4);
  const std::size_t countFast = LoadLe16(p + 12);
  if (bytes.size() < kHeaderSize + countOps * So_Ops::kSize + countFast * Sf_Ops::kSize) {
    return std::nullopt;
  }
  So_Title title;
  title.NumOps = static_cast<std::uint16_t>(LoadLe16(p + 0));
  title.NextOps = static_cast<std::uint16_t>(LoadLe16(p + 2));
  title.LenStru = static_cast<std::uint16_t>(LoadLe16(p + 6));
  title.LenEmptyRec = static_cast<std::uint16_t>(LoadLe16(p + 8));
  title.Flags = static_cast<std::uint16_t>(LoadLe16(p + 10));
  p += kHeaderSize;
  title.Ops.resize(countOps);
  for (So_Ops& op : title.Ops) {
    op.type = p[0];
    op.count = static_cast<std::uint16_t>(LoadLe16(p + 1));
    op.nameCode = LoadLe16(p + 3) | (LoadLe16(p + 5) << 16);
    op.flags = p[7];
    p += So_Ops::kSize;
  }
  title.Fast.resize(countFast);
  for (Sf_Ops& run : title.Fast) {
    run.code = static_cast<char>(p[0]);
    run.count = static_cast<std::uint16_t>(LoadLe16(p + 1));
    p += Sf_Ops::kSize;
  }
  return title;
}

}  // namespace qor::schema
