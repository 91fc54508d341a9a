// Language globals, extraction of one language from a packed text, lookup tables, TSLang.
#include "messages/tslang.hpp"

#include <cstring>

#include "config/cfg.hpp"

namespace qor::messages {

const std::string LangRa(1, LangRh);
const std::string LangUa(1, LangUh);
TAGELangType LangIF = kLangUkr;
TAGELangType LangDocCur = kLangRus;
TAGELangType LangDocDef = kLangRus;
ELang IFaceLang = elg_Ukr;

TAGELangType MsgLang() {
  return config::Cfg[config::kCfgMsgLang];
}

std::string_view GetTextLangView(TAGELangType lang, std::string_view text, bool visible) {
  if (text.empty() || lang >= kLangBoth) return text;
  const char rusMark = visible ? LangRc : LangRh;
  const char ukrMark = visible ? LangUc : LangUh;
  const std::size_t r = text.find(rusMark);
  const std::size_t u = text.find(ukrMark);
  const bool hasR = r != std::string_view::npos;
  const bool hasU = u != std::string_view::npos;
  if (!hasR && !hasU) return text;  // language-neutral: used whole
  if (lang == kLangRus) {
    if (!hasR || (hasU && u == r + 1)) return {};
    const std::size_t end = (hasU && u > r) ? u : text.size();
    return text.substr(r + 1, end - r - 1);
  }
  if (!hasU) return {};
  const std::size_t end = (hasR && r > u) ? r : text.size();
  return text.substr(u + 1, end - u - 1);
}

int GetTextLang(TAGELangType lang, const char* text, int len, bool visible, const char** out) {
  if (text == nullptr || len < 0) return 0;
  const std::size_t size = len == 0 ? std::strlen(text) : static_cast<std::size_t>(len);
  if (size == 0) return 0;
  const std::string_view part = GetTextLangView(lang, std::string_view(text, size), visible);
  if (out) *out = part.empty() ? "" : part.data();
  return static_cast<int>(part.size());
}

std::string GetTextLang(TAGELangType lang, const char* text, int len) {
  const char* part = nullptr;
  const int n = GetTextLang(lang, text, len, false, &part);
  return n > 0 ? std::string(part, static_cast<std::size_t>(n)) : std::string();
}

const S_LangTxt* S_LangTxt::Find(std::span<const S_LangTxt> table, std::int32_t id,
                                 std::int32_t end) {
  for (const S_LangTxt& entry : table) {
    if (entry.id == end) return nullptr;
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

const char* S_LangTxt::Find(std::span<const S_LangTxt> table, std::int32_t id, std::int32_t end,
                            TAGELangType lang) {
  const S_LangTxt* entry = Find(table, id, end);
  if (!entry) return nullptr;
  if (lang == kLangUkr) return entry->ukr;
  if (lang == kLangRus) return entry->rus;
  return reinterpret_cast<const char*>(entry);
}

void TSLang::SAText(std::string_view text) {
  text_.assign(text);
  len_ = text_.size();
}

void TSLang::SCText(const char* text) {
  SAText(text ? std::string_view(text) : std::string_view());
}

void TSLang::SLenText(std::size_t len) {
  len_ = len < text_.size() ? len : text_.size();
}

std::string TSLang::GALang(TAGELangType lang) {
  return std::string(GCLang(lang));
}

std::string_view TSLang::GCLang(TAGELangType lang) {
  const std::string_view part = GetTextLangView(lang, text_, false);
  len_ = part.size();
  return part;
}

}  // namespace qor::messages
