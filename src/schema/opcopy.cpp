// The copiers of texts, bilingual strings and fixed bytes.
#include "schema/opcopy.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "baselib/le_words.hpp"
#include "messages/turstring.hpp"
#include "schema/stru.hpp"

namespace qor::schema {
namespace {

using baselib::detail::LoadLe16;
using baselib::detail::StoreLe16;

constexpr std::uint32_t kSlot = 4;

// True when `need` more bytes fit at `at` in a span of `size` bytes.
bool Fits(std::size_t size, std::uint64_t at, std::uint64_t need) {
  return at <= size && need <= size - at;
}

bool SlotFits(const TStru& stru, std::uint32_t ofs) {
  return Fits(stru.Size(), ofs, kSlot);
}

// The text of a slot as the record form holds it: at most kMaxRecText characters.
std::string_view RecText(const TStru& stru, std::uint32_t ofs) {
  const std::string_view text = stru.GAnsi(ofs);
  return text.substr(0, kMaxRecText);
}

bool Measuring(const Sp_FCopy& c) {
  return c.struTo == nullptr && c.recTo.data() == nullptr;
}

}  // namespace

bool CopyAnsi_R_S(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const std::uint32_t slot = c.struToOfs + c.lenTo;
    if (!Fits(c.recFrom.size(), c.lenFrom, 2) || !SlotFits(*c.struTo, slot)) return false;
    const std::uint32_t len = LoadLe16(c.recFrom.data() + c.lenFrom);
    if (!Fits(c.recFrom.size(), c.lenFrom + 2, len)) return false;
    const auto* text = reinterpret_cast<const char*>(c.recFrom.data() + c.lenFrom + 2);
    c.struTo->SAnsi(slot, std::string_view(text, len));
    c.lenFrom += 2 + len;
    c.lenTo += kSlot;
  }
  return true;
}

bool CopyAnsi_S_R(Sp_FCopy& c) {
  const bool measure = Measuring(c);
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const std::string_view text = RecText(*c.struFrom, c.struFromOfs + c.lenFrom);
    const std::uint32_t need = 2 + static_cast<std::uint32_t>(text.size());
    if (!measure) {
      if (!Fits(c.recTo.size(), c.lenTo, need)) return false;
      std::uint8_t* out = c.recTo.data() + c.lenTo;
      StoreLe16(out, static_cast<std::uint32_t>(text.size()));
      if (!text.empty()) std::memcpy(out + 2, text.data(), text.size());
    }
    c.lenFrom += kSlot;
    c.lenTo += need;
  }
  return true;
}

bool CopyAnsi_S_S(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const std::uint32_t to = c.struToOfs + c.lenTo;
    if (!SlotFits(*c.struTo, to)) return false;
    if (c.struTo == c.struFrom && to == c.struFromOfs + c.lenFrom) {
      // The same slot: nothing to duplicate.
    } else {
      const std::string copy(c.struFrom->GAnsi(c.struFromOfs + c.lenFrom));
      c.struTo->SAnsi(to, copy);
    }
    c.lenFrom += kSlot;
    c.lenTo += kSlot;
  }
  return true;
}

std::uint32_t LenAnsi_S_R(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    c.lenTo +=
        2 + static_cast<std::uint32_t>(RecText(*c.struFrom, c.struFromOfs + c.lenFrom).size());
    c.lenFrom += kSlot;
  }
  return c.lenTo;
}

void ClearAnsi_S(Sp_FCopy& c) {
  c.lenFrom = 0;
  c.lenTo = c.run.count * kSlot;
  for (std::uint32_t i = 0; i < c.run.count; ++i) c.struTo->ClearSlot(c.struToOfs + i * kSlot);
}

bool CopyRUStr_R_S(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  messages::URString text;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const std::uint32_t slot = c.struToOfs + c.lenTo;
    if (!Fits(c.recFrom.size(), c.lenFrom, messages::S_URStr::kHeader) ||
        !SlotFits(*c.struTo, slot)) {
      return false;
    }
    const std::size_t used = text.Push(c.recFrom.subspan(c.lenFrom));
    if (used == 0) return false;
    c.struTo->SRUStr(slot, text);
    c.lenFrom += static_cast<std::uint32_t>(used);
    c.lenTo += kSlot;
  }
  return true;
}

bool CopyRUStr_S_R(Sp_FCopy& c) {
  const bool measure = Measuring(c);
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const messages::URString& text = c.struFrom->GRUStr(c.struFromOfs + c.lenFrom);
    std::uint32_t used = 0;
    if (measure) {
      used =
          static_cast<std::uint32_t>(messages::S_URStr::kHeader + text.GLen(messages::kLangBoth));
    } else {
      if (c.lenTo > c.recTo.size()) return false;
      used = static_cast<std::uint32_t>(text.Pop(c.recTo.subspan(c.lenTo)));
      if (used == 0) return false;
    }
    c.lenFrom += kSlot;
    c.lenTo += used;
  }
  return true;
}

bool CopyRUStr_S_S(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const std::uint32_t to = c.struToOfs + c.lenTo;
    if (!SlotFits(*c.struTo, to)) return false;
    if (!(c.struTo == c.struFrom && to == c.struFromOfs + c.lenFrom)) {
      const messages::URString copy = c.struFrom->GRUStr(c.struFromOfs + c.lenFrom);
      c.struTo->SRUStr(to, copy);
    }
    c.lenFrom += kSlot;
    c.lenTo += kSlot;
  }
  return true;
}

std::uint32_t LenRUStr_S_R(Sp_FCopy& c) {
  c.lenFrom = c.lenTo = 0;
  for (std::uint32_t i = 0; i < c.run.count; ++i) {
    const messages::URString& text = c.struFrom->GRUStr(c.struFromOfs + c.lenFrom);
    c.lenTo +=
        static_cast<std::uint32_t>(messages::S_URStr::kHeader + text.GLen(messages::kLangBoth));
    c.lenFrom += kSlot;
  }
  return c.lenTo;
}

void ClearRUStr_S(Sp_FCopy& c) {
  c.lenFrom = 0;
  c.lenTo = c.run.count * kSlot;
  for (std::uint32_t i = 0; i < c.run.count; ++i) c.struTo->ClearSlot(c.struToOfs + i * kSlot);
}

bool CopyFixedData(Sp_FCopy& c) {
  const std::uint32_t n = c.run.count;
  c.lenFrom = c.lenTo = 0;
  const std::uint8_t* from = nullptr;
  if (c.struFrom) {
    if (!Fits(c.struFrom->Size(), c.struFromOfs, n)) return false;
    from = c.struFrom->Bytes().data() + c.struFromOfs;
  } else {
    if (!Fits(c.recFrom.size(), 0, n)) return false;
    from = c.recFrom.data();
  }
  std::uint8_t* to = nullptr;
  if (c.struTo) {
    if (!Fits(c.struTo->Size(), c.struToOfs, n)) return false;
    to = c.struTo->Bytes().data() + c.struToOfs;
  } else if (c.recTo.data() != nullptr) {
    if (!Fits(c.recTo.size(), 0, n)) return false;
    to = c.recTo.data();
  }
  if (to != nullptr && n != 0) std::memmove(to, from, n);
  c.lenFrom = c.lenTo = n;
  return true;
}

bool ClearFixedData(Sp_FCopy& c) {
  const std::uint32_t n = c.run.count;
  c.lenFrom = 0;
  c.lenTo = 0;
  std::uint8_t* to = nullptr;
  if (c.struTo) {
    if (!Fits(c.struTo->Size(), c.struToOfs, n)) return false;
    to = c.struTo->Bytes().data() + c.struToOfs;
  } else {
    if (!Fits(c.recTo.size(), 0, n)) return false;
    to = c.recTo.data();
  }
  if (n != 0) std::memset(to, 0, n);
  c.lenTo = n;
  return true;
}

}  // namespace qor::schema
