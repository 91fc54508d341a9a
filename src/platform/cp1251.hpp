// Windows Cyrillic code page 1251: compile-time literals and conversions at the edges.
//
// Every text inside the program is a string of 1251 bytes. Source files are UTF-8; a
// non-ASCII literal is written as "Текст"_cp and converted to 1251 by the compiler. Runtime
// conversion to and from UTF-8 happens only where text leaves or enters the program: host
// file names and terminal output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::platform {

/// Unicode code point of a 1251 byte. Byte 0x98, which has no character in the code
/// page, maps to U+0098 so that it survives a round trip (as the Windows tables do).
constexpr char32_t Cp1251ToUnicode(unsigned char byte) {
  constexpr std::array<char16_t, 128> kHigh = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
      0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
      0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
      0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
      0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
      0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
      0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
      0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
      0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
      0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
      0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
      0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
      0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
      0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
      0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
      0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
  };
  return byte < 0x80 ? char32_t{byte} : char32_t{kHigh[byte - 0x80]};
}

/// The 1251 byte of a code point, or -1 when the code page has no such character.
constexpr int UnicodeToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (int b = 0x80; b < 0xC0; ++b) {
    if (Cp1251ToUnicode(static_cast<unsigned char>(b)) == cp) return b;
  }
  return -1;
}

/// Upper case of a 1251 byte: Latin a-z and every Cyrillic small letter of the code page
/// (Russian, Ukrainian, Belarusian and Serbian/Macedonian ones); other bytes unchanged.
constexpr unsigned char Cp1251Upper(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 0x20);
  if (b >= 0xE0) return static_cast<unsigned char>(b - 0x20);
  switch (b) {
    case 0x83:
      return 0x81;  // ѓ
    case 0x90:
      return 0x80;  // ђ
    case 0x9A:
      return 0x8A;  // љ
    case 0x9C:
      return 0x8C;  // њ
    case 0x9D:
      return 0x8D;  // ќ
    case 0x9E:
      return 0x8E;  // ћ
    case 0x9F:
      return 0x8F;  // џ
    case 0xA2:
      return 0xA1;  // ў
    case 0xB3:
      return 0xB2;  // і
    case 0xB4:
      return 0xA5;  // ґ
    case 0xB8:
      return 0xA8;  // ё
    case 0xBA:
      return 0xAA;  // є
    case 0xBC:
      return 0xA3;  // ј
    case 0xBE:
      return 0xBD;  // ѕ
    case 0xBF:
      return 0xAF;  // ї
    default:
      return b;
  }
}

/// Cp1251Upper of a char.
constexpr char Cp1251UpperChar(char c) {
  return static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
}

/// Lower case of a 1251 byte, the inverse of Cp1251Upper.
constexpr unsigned char Cp1251Lower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0xC0 && b <= 0xDF) return static_cast<unsigned char>(b + 0x20);
  for (int l = 0x80; l < 0xC0; ++l) {
    if (l != b && Cp1251Upper(static_cast<unsigned char>(l)) == b) {
      return static_cast<unsigned char>(l);
    }
  }
  return b;
}

/// True when two 1251 texts are equal ignoring letter case.
bool Cp1251EqualNoCase(std::string_view a, std::string_view b);

/// UTF-8 form of a 1251 text. Never fails: every byte has a code point.
std::string Cp1251ToUtf8(std::string_view text);

/// 1251 form of a UTF-8 text. A character the code page lacks becomes "?"; a byte that is
/// not valid UTF-8 becomes "?" on its own, so the rest of the text is kept.
std::string Utf8ToCp1251(std::string_view text);

namespace detail {

/// A UTF-8 string literal as a structural template argument.
template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::size_t size() const { return N - 1; }
};

/// Decodes one UTF-8 sequence at s[i]; advances i. Throws (a compile error in a constant
/// expression) on malformed input.
constexpr char32_t DecodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    throw "invalid UTF-8 in a _cp literal";
  }
  if (i + extra >= n + 1) throw "truncated UTF-8 in a _cp literal";
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) throw "invalid UTF-8 in a _cp literal";
    cp = (cp << 6) | (b & 0x3F);
  }
  i += 1 + extra;
  return cp;
}

template <Utf8Literal S>
constexpr std::size_t Cp1251Length() {
  std::size_t i = 0, n = 0;
  while (i < S.size()) {
    DecodeUtf8(S.chars, S.size(), i);
    ++n;
  }
  return n;
}

/// The 1251 bytes of a literal, zero-terminated, in static storage.
template <std::size_t N>
struct Cp1251Text {
  char bytes[N + 1]{};
  constexpr std::string_view view() const { return {bytes, N}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(bytes, N); }
  operator std::string() const { return str(); }  // NOLINT
  constexpr const char* c_str() const { return bytes; }
  constexpr std::size_t size() const { return N; }
};

template <Utf8Literal S>
constexpr auto ConvertLiteral() {
  Cp1251Text<Cp1251Length<S>()> out{};
  std::size_t i = 0, n = 0;
  while (i < S.size()) {
    const int b = UnicodeToCp1251(DecodeUtf8(S.chars, S.size(), i));
    if (b < 0) throw "character not in code page 1251 in a _cp literal";
    out.bytes[n++] = static_cast<char>(b);
  }
  return out;
}

template <Utf8Literal S>
struct LiteralStorage {
  static constexpr auto value = ConvertLiteral<S>();
};

}  // namespace detail
}  // namespace qor::platform

namespace qor {

/// "Текст"_cp: the 1251 bytes of a UTF-8 source literal, converted at compile time. The
/// result lives in static storage; it converts to std::string_view and std::string.
template <platform::detail::Utf8Literal S>
constexpr const auto& operator""_cp() {
  return platform::detail::LiteralStorage<S>::value;
}

}  // namespace qor
