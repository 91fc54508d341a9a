// Bilingual string records, buffers and the URString value class.
#include "messages/turstring.hpp"

#include <algorithm>
#include <cstring>

namespace qor::messages {
namespace {

std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void Put16(std::uint8_t* p, std::size_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::string_view Cut(std::string_view text) {
  return text.size() > S_URStr::kMaxPart ? text.substr(0, S_URStr::kMaxPart) : text;
}

}  // namespace

std::size_t S_URStr::Size(std::span<const std::uint8_t> record) {
  if (record.size() < kHeader) return 0;
  const std::size_t size = kHeader + Get16(record, 0) + Get16(record, 2);
  return size <= record.size() ? size : 0;
}

std::string S_URStr::GText(std::span<const std::uint8_t> record) {
  if (Size(record) == 0) return {};
  const std::size_t rus = Get16(record, 0);
  const std::size_t ukr = Get16(record, 2);
  const auto* text = reinterpret_cast<const char*>(record.data() + kHeader);
  std::string out;
  out.reserve(rus + ukr + 2);
  out += LangRh;
  out.append(text, rus);
  out += LangUh;
  out.append(text + rus, ukr);
  return out;
}

std::size_t S_URStr::SText(std::string_view text, std::span<std::uint8_t> record) {
  const std::string_view rus = GetTextLangView(kLangRus, text, false);
  const std::string_view ukr = GetTextLangView(kLangUkr, text, false);
  if (rus.size() > kMaxPart || ukr.size() > kMaxPart) return 0;
  const std::size_t size = kHeader + rus.size() + ukr.size();
  if (record.size() < size) return 0;
  Put16(record.data(), rus.size());
  Put16(record.data() + 2, ukr.size());
  if (!rus.empty()) std::memcpy(record.data() + kHeader, rus.data(), rus.size());
  if (!ukr.empty()) std::memcpy(record.data() + kHeader + rus.size(), ukr.data(), ukr.size());
  return size;
}

URString::URString(const URString& other) {
  if (!other.buf_.empty()) SetBoth(other.GURStr(), other.GUKStr());
}

URString& URString::operator=(const URString& other) {
  if (this != &other) {
    if (other.buf_.empty()) {
      buf_.clear();
    } else {
      SetBoth(other.GURStr(), other.GUKStr());
    }
  }
  return *this;
}

std::string_view URString::Part(TAGELangType lang) const {
  if (buf_.empty() || lang > kLangRus) return {};
  const std::size_t rus = Get16(buf_, 2);
  const std::size_t ukr = Get16(buf_, 4);
  const auto* text = reinterpret_cast<const char*>(buf_.data() + S_URString::kHeader);
  return lang == kLangRus ? std::string_view(text, rus) : std::string_view(text + rus, ukr);
}

void URString::Reserve(std::size_t n) {
  if (!buf_.empty() && n + S_URString::kHeader < buf_.size()) return;
  // The caller rewrites both parts into the new buffer.
  std::vector<std::uint8_t> fresh(SizeFor(n), 0);
  Put16(fresh.data(), std::min<std::size_t>(fresh.size(), 0xFFFF));
  buf_.swap(fresh);
}

void URString::SetBoth(std::string_view rus, std::string_view ukr) {
  rus = Cut(rus);
  ukr = Cut(ukr);
  // The sources may lie in our own buffer: copy them out first.
  const std::string r(rus), u(ukr);
  Reserve(r.size() + u.size());
  Put16(buf_.data() + 2, r.size());
  Put16(buf_.data() + 4, u.size());
  std::uint8_t* text = buf_.data() + S_URString::kHeader;
  if (!r.empty()) std::memcpy(text, r.data(), r.size());
  if (!u.empty()) std::memcpy(text + r.size(), u.data(), u.size());
}

void URString::SetPart(TAGELangType lang, std::string_view text) {
  const std::string other(Part(lang == kLangRus ? kLangUkr : kLangRus));
  const std::string mine(Cut(text));
  if (lang == kLangRus) {
    SetBoth(mine, other);
  } else {
    SetBoth(other, mine);
  }
}

void URString::Unpack(std::string_view text, bool visible) {
  SetBoth(GetTextLangView(kLangRus, text, visible), GetTextLangView(kLangUkr, text, visible));
}

std::string URString::GText(TAGELangType lang) const {
  return lang <= kLangRus ? std::string(Part(lang)) : GxText();
}

void URString::SText(TAGELangType lang, std::string_view text) {
  if (lang <= kLangRus) {
    SetPart(lang, text);
  } else {
    Unpack(text, false);
  }
}

std::string URString::GcxText(bool visible) const {
  const std::string_view rus = Part(kLangRus);
  const std::string_view ukr = Part(kLangUkr);
  std::string out;
  out.reserve(rus.size() + ukr.size() + 2);
  out += visible ? LangRc : LangRh;
  out += rus;
  out += visible ? LangUc : LangUh;
  out += ukr;
  return out;
}

std::size_t URString::GLen(TAGELangType lang) const {
  if (lang <= kLangRus) return Part(lang).size();
  return Part(kLangRus).size() + Part(kLangUkr).size();
}

void URString::SIsEmpty(TAGELangType lang, bool empty) {
  if (!empty) return;
  if (lang <= kLangRus) {
    if (!buf_.empty()) SetPart(lang, {});
  } else {
    buf_.clear();
    buf_.shrink_to_fit();
  }
}

std::size_t URString::Push(std::span<const std::uint8_t> record) {
  if (record.empty()) {
    SIsEmpty(kLangBoth, true);
    return S_URStr::kHeader;
  }
  const std::size_t size = S_URStr::Size(record);
  if (size == 0) {
    SIsEmpty(kLangBoth, true);
    return 0;
  }
  const std::size_t rus = Get16(record, 0);
  const std::size_t ukr = Get16(record, 2);
  const auto* text = reinterpret_cast<const char*>(record.data() + S_URStr::kHeader);
  SetBoth(std::string_view(text, rus), std::string_view(text + rus, ukr));
  return size;
}

std::size_t URString::Pop(std::span<std::uint8_t> record) const {
  const std::string_view rus = Part(kLangRus);
  const std::string_view ukr = Part(kLangUkr);
  const std::size_t size = S_URStr::kHeader + rus.size() + ukr.size();
  if (record.size() < size) return 0;
  Put16(record.data(), rus.size());
  Put16(record.data() + 2, ukr.size());
  if (!rus.empty()) std::memcpy(record.data() + S_URStr::kHeader, rus.data(), rus.size());
  if (!ukr.empty()) {
    std::memcpy(record.data() + S_URStr::kHeader + rus.size(), ukr.data(), ukr.size());
  }
  return size;
}

URString& URString::AssignBuffer(std::span<const std::uint8_t> buffer) {
  if (buffer.size() < S_URString::kHeader) {
    SIsEmpty(kLangBoth, true);
    return *this;
  }
  const std::size_t limit = std::min<std::size_t>(buffer.size(), Get16(buffer, 0));
  const std::size_t room = limit > S_URString::kHeader ? limit - S_URString::kHeader : 0;
  const std::size_t rus = std::min<std::size_t>(Get16(buffer, 2), room);
  const std::size_t ukr = std::min<std::size_t>(Get16(buffer, 4), room - rus);
  const auto* text = reinterpret_cast<const char*>(buffer.data() + S_URString::kHeader);
  SetBoth(std::string_view(text, rus), std::string_view(text + rus, ukr));
  return *this;
}

bool URString::Compare(const URString& other) const {
  return Part(kLangRus) == other.Part(kLangRus) && Part(kLangUkr) == other.Part(kLangUkr);
}

}  // namespace qor::messages
