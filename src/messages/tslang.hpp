// Language selectors, language markers, extraction of one language from a packed
// bilingual text, bilingual lookup tables and the packed-text holder TSLang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qor::messages {

/// Text language selector: 0 Ukrainian, 1 Russian, 2 (or more) both parts, markers included.
using TAGELangType = std::uint8_t;
inline constexpr TAGELangType kLangUkr = 0;   ///< Ukrainian
inline constexpr TAGELangType kLangRus = 1;   ///< Russian
inline constexpr TAGELangType kLangBoth = 2;  ///< the text whole

/// Control language selector; numbers Russian and Ukrainian the other way round.
enum ELang : std::uint8_t { elg_Rus = 0, elg_Ukr = 1, elg_End = 2 };

/// Hidden marker opening the Russian part of a packed text.
inline constexpr char LangRh = '\x04';
/// Hidden marker opening the Ukrainian part of a packed text.
inline constexpr char LangUh = '\x05';
/// Visible marker opening the Russian part of a text typed by hand.
inline constexpr char LangRc = '^';
/// Visible marker opening the Ukrainian part of a text typed by hand.
inline constexpr char LangUc = '&';
/// The two hidden markers as one-character texts.
extern const std::string LangRa;
extern const std::string LangUa;

/// Language of the base file classes' error texts (Ukrainian).
extern TAGELangType LangIF;
/// Current document language (Russian); not read by the message layer.
extern TAGELangType LangDocCur;
/// Default document language (Russian); not read by the message layer.
extern TAGELangType LangDocDef;
/// Starting language of every bilingual control caption (Ukrainian).
extern ELang IFaceLang;

/// The control selector for a text selector (0 and 1 swapped; 2 and above give elg_End).
constexpr ELang ToELang(TAGELangType lang) {
  return lang == kLangUkr ? elg_Ukr : lang == kLangRus ? elg_Rus : elg_End;
}
/// The text selector for a control selector (0 and 1 swapped; elg_End gives 2).
constexpr TAGELangType ToTextLang(ELang lang) {
  return lang == elg_Rus ? kLangRus : lang == elg_Ukr ? kLangUkr : kLangBoth;
}

/// The interface language of messages: byte 23 of the configuration record `Cfg`.
TAGELangType MsgLang();

/// The part of `text` in language `lang` (see GetTextLang); a view into `text`, empty
/// when the part is empty. `visible` selects the markers "^"/"&" instead of 0x04/0x05.
std::string_view GetTextLangView(TAGELangType lang, std::string_view text, bool visible);

/// Pointer form: the part of the `len` bytes at `text` (`len` 0: up to the terminating
/// zero) in language `lang`. Returns the part's length and points `*out` at its first
/// byte (at an empty string for an empty part). Returns 0 and leaves `*out` unset when the
/// text is empty, `text` is null or `len` is negative. Never reads outside the `len` bytes.
int GetTextLang(TAGELangType lang, const char* text, int len, bool visible, const char** out);

/// Text form with the hidden markers: the part in language `lang` as a string.
std::string GetTextLang(TAGELangType lang, const char* text, int len);

/// One entry of a bilingual lookup table.
struct S_LangTxt {
  std::int32_t id;  ///< identifier; the table ends with an entry holding the end value
  const char* ukr;  ///< Ukrainian text (1251, zero-terminated)
  const char* rus;  ///< Russian text (1251, zero-terminated)

  /// The entry with identifier `id`, or null when the end entry (identifier `end`) or the
  /// end of `table` comes first.
  static const S_LangTxt* Find(std::span<const S_LangTxt> table, std::int32_t id, std::int32_t end);
  /// The text of the entry with identifier `id`: the Ukrainian text for `lang` 0, the
  /// Russian text for 1, for any other selector the entry's own address; null when the
  /// entry is missing (see the two-argument form).
  static const char* Find(std::span<const S_LangTxt> table, std::int32_t id, std::int32_t end,
                          TAGELangType lang);
};

/// A growable holder of one packed text (hidden markers), remembering the length of the
/// part last extracted.
class TSLang {
 public:
  TSLang() = default;
  /// A holder of `text`.
  explicit TSLang(std::string_view text) { SAText(text); }

  /// The whole packed text.
  const std::string& GAText() const { return text_; }
  /// Replaces the whole text; the recorded length becomes its length.
  void SAText(std::string_view text);
  /// The whole text, zero-terminated.
  const char* GCText() const { return text_.c_str(); }
  /// Replaces the whole text from a zero-terminated string (null: empty).
  void SCText(const char* text);
  /// The length recorded by the last extraction (or by the last SAText/SCText).
  std::size_t GLenText() const { return len_; }
  /// Sets the recorded length, at most the text's length.
  void SLenText(std::size_t len);
  /// The part for language `lang` (2 and above: the whole text); records its length.
  std::string GALang(TAGELangType lang);
  /// The part for language `lang` as a view into the holder (valid until the next change);
  /// records its length.
  std::string_view GCLang(TAGELangType lang);
  /// "U" for 0, "R" for 1, the zero byte otherwise.
  static char GcUpp(TAGELangType lang) { return lang == 0 ? 'U' : lang == 1 ? 'R' : '\0'; }
  /// "u" for 0, "r" for 1, the zero byte otherwise.
  static char GcLow(TAGELangType lang) { return lang == 0 ? 'u' : lang == 1 ? 'r' : '\0'; }

 private:
  std::string text_;
  std::size_t len_ = 0;
};

}  // namespace qor::messages
