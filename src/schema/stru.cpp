// The structure form: bytes and the texts owned by their slots.
#include "schema/stru.hpp"

#include <algorithm>
#include <stdexcept>

#include "schema/sotitle.hpp"

namespace qor::schema {

TStru::TStru(const So_Title& title) : bytes_(title.LenStru, 0) {}

std::string_view TStru::GAnsi(std::uint32_t ofs) const {
  const auto it = ansi_.find(ofs);
  return it == ansi_.end() ? std::string_view() : std::string_view(it->second);
}

void TStru::SAnsi(std::uint32_t ofs, std::string_view text) {
  CheckSlot(ofs);
  ZeroSlot(ofs);
  if (text.empty()) {
    ansi_.erase(ofs);
    return;
  }
  ru_.erase(ofs);
  ansi_[ofs].assign(text);
}

const messages::URString& TStru::GRUStr(std::uint32_t ofs) const {
  static const messages::URString kEmpty;
  const auto it = ru_.find(ofs);
  return it == ru_.end() ? kEmpty : it->second;
}

void TStru::SRUStr(std::uint32_t ofs, const messages::URString& text) {
  CheckSlot(ofs);
  ZeroSlot(ofs);
  if (text.GIsEmpty(messages::kLangBoth)) {
    ru_.erase(ofs);
    return;
  }
  ansi_.erase(ofs);
  ru_[ofs] = text;
}

void TStru::ClearSlot(std::uint32_t ofs) {
  ZeroSlot(ofs);
  ansi_.erase(ofs);
  ru_.erase(ofs);
}

bool TStru::operator==(const TStru& other) const {
  return bytes_ == other.bytes_ && ansi_ == other.ansi_ &&
         std::equal(ru_.begin(), ru_.end(), other.ru_.begin(), other.ru_.end(),
                    [](const auto& a, const auto& b) {
                      return a.first == b.first && a.second.Compare(b.second);
                    });
}

void TStru::ZeroSlot(std::uint32_t ofs) {
  if (ofs >= bytes_.size()) return;
  const std::size_t n = std::min<std::size_t>(kSlotSize, bytes_.size() - ofs);
  std::fill_n(bytes_.begin() + ofs, n, std::uint8_t{0});
}

void TStru::CheckSlot(std::uint32_t ofs) const {
  if (static_cast<std::uint64_t>(ofs) + kSlotSize > bytes_.size()) {
    throw std::out_of_range("text slot outside the structure");
  }
}

}  // namespace qor::schema
