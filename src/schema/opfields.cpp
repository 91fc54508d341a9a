// The field type table and the queries over it.
#include "schema/opfields.hpp"

#include "baselib/le_words.hpp"
#include "messages/exept.hpp"
#include "schema/stru.hpp"

namespace qor::schema {
namespace {

using baselib::detail::LoadLe16;

// How the record form of a field is measured.
enum class RecKind : std::uint8_t {
  kNone,   // not known to the size queries
  kFixed,  // a constant size
  kAnsi,   // 16-bit length, then the characters
  kRU,     // S_URStr: two 16-bit lengths, then both parts
  kCount,  // a 16-bit count at byte 2, plus a constant
};

struct TypeInfo {
  RecKind rec = RecKind::kNone;
  std::uint32_t recSize = 0;   // kFixed: the size; kCount: the constant added
  std::uint32_t struSize = 0;  // the structure slot
  signed char fixed = -1;      // 1 fixed, 0 not, -1 rejected
  std::uint16_t titleFlags = 0;
  signed char fieldFlags = -1;  // -1 rejected
};

constexpr TypeInfo Fixed(std::uint32_t rec, std::uint32_t stru, std::uint16_t title = 0,
                         signed char field = 1) {
  return {RecKind::kFixed, rec, stru, 1, title, field};
}
constexpr TypeInfo Ansi(std::uint16_t title) {
  return {RecKind::kAnsi, 0, 4, 0, title, 0};
}
constexpr TypeInfo Count(std::uint32_t add) {
  return {RecKind::kCount, add, 4, 0, 0, 0};
}

constexpr TypeInfo Info(ETypeFields type) {
  switch (type) {
    case 1:
      return Ansi(kIsAnsiStr);
    case 2:
    case 4:
    case 7:
    case 12:
    case 15:
      return Fixed(4, 4);
    case 3:
      return Fixed(8, 8);
    case 5:
    case 11:
      return Fixed(1, 1);
    case 6:
    case 8:
    case 9:
      return Fixed(2, 2);
    case 10:
      return {RecKind::kRU, 0, 4, 0, kIsRUStr, kFieldIsRUStr};
    case 13:
      return {RecKind::kNone, 0, 0, 1, 0, 1};
    case 14:
      return Fixed(0, 4);
    case 18:
      return {RecKind::kFixed, 0, 0, -1, 0, -1};
    case 19:
      return Fixed(0, 2, kIsTitle, kFieldFixed);
    case 31:
      return Ansi(kIsAnsiStr | kIsStuct);
    case 32:
      return Ansi(kIsAnsiStr | kIsAStuct);
    case 33:
    case 34:
      return Ansi(0);
    case 40:
      return Count(2);
    case 41:
      return Count(8);
    case 42:
      return Count(12);
    case 43:
      return Count(4);
    default:
      return {};
  }
}

[[noreturn]] void Unknown(const char* query) {
  throw messages::TZExcept(static_cast<int>(kErrUnknownField), query);
}

// Record size (`size`) or content length of a field from its length words.
std::uint32_t RecordMeasure(const TypeInfo& info, std::span<const std::uint8_t> data, bool size) {
  const bool empty = data.data() == nullptr;
  switch (info.rec) {
    case RecKind::kFixed:
      return info.recSize;
    case RecKind::kAnsi: {
      if (empty) return size ? 2 : 0;
      if (data.size() < 2) return kFieldRunsOut;
      const std::uint32_t len = LoadLe16(data.data());
      return size ? len + 2 : len;
    }
    case RecKind::kRU: {
      if (empty) return size ? 4 : 0;
      if (data.size() < 4) return kFieldRunsOut;
      const std::uint32_t len = LoadLe16(data.data()) + LoadLe16(data.data() + 2);
      return size ? len + 4 : len;
    }
    case RecKind::kCount: {
      if (empty) return size ? info.recSize : 0;
      if (data.size() < 4) return kFieldRunsOut;
      const std::uint32_t count = LoadLe16(data.data() + 2);
      return size ? count + info.recSize : count;
    }
    case RecKind::kNone:
      break;
  }
  return 0;
}

}  // namespace

bool IsFixedField(ETypeFields type) {
  const TypeInfo info = Info(type);
  if (info.fixed < 0) Unknown("IsFixedField");
  return info.fixed == 1;
}

std::uint32_t IsSizeField(ETypeFields type, bool isStru, std::span<const std::uint8_t> data) {
  const TypeInfo info = Info(type);
  if (info.rec == RecKind::kNone) Unknown("IsSizeField");
  return isStru ? info.struSize : RecordMeasure(info, data, true);
}

std::uint32_t IsLenField(ETypeFields type, std::span<const std::uint8_t> data) {
  const TypeInfo info = Info(type);
  if (info.rec == RecKind::kNone) Unknown("IsLenField");
  return RecordMeasure(info, data, false);
}

std::uint32_t IsLenField(ETypeFields type, const TStru& stru, std::uint32_t ofs) {
  const TypeInfo info = Info(type);
  if (info.rec == RecKind::kNone) Unknown("IsLenField");
  if (info.rec == RecKind::kRU) return static_cast<std::uint32_t>(stru.GRUStr(ofs).GLen(2));
  if (info.rec == RecKind::kFixed) return info.struSize;
  return static_cast<std::uint32_t>(stru.GAnsi(ofs).size());
}

std::uint16_t IsFlagTitleOpsField(ETypeFields type) {
  return Info(type).titleFlags;
}

std::uint8_t IsFlagPoleOpsField(ETypeFields type) {
  const TypeInfo info = Info(type);
  if (info.fieldFlags < 0) Unknown("IsFlagPoleOpsField");
  return static_cast<std::uint8_t>(info.fieldFlags);
}

}  // namespace qor::schema
