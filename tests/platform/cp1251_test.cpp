// Code page 1251: compile-time literals, conversions at the edges, letter case.
#include "platform/cp1251.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qor::platform {
namespace {

struct Letter {
  const char* utf8;
  unsigned char cp;
};

// Every letter of the Russian and Ukrainian alphabets with its 1251 byte.
const Letter kLetters[] = {
    {"А", 0xC0}, {"Б", 0xC1}, {"В", 0xC2}, {"Г", 0xC3}, {"Д", 0xC4}, {"Е", 0xC5}, {"Ж", 0xC6},
    {"З", 0xC7}, {"И", 0xC8}, {"Й", 0xC9}, {"К", 0xCA}, {"Л", 0xCB}, {"М", 0xCC}, {"Н", 0xCD},
    {"О", 0xCE}, {"П", 0xCF}, {"Р", 0xD0}, {"С", 0xD1}, {"Т", 0xD2}, {"У", 0xD3}, {"Ф", 0xD4},
    {"Х", 0xD5}, {"Ц", 0xD6}, {"Ч", 0xD7}, {"Ш", 0xD8}, {"Щ", 0xD9}, {"Ъ", 0xDA}, {"Ы", 0xDB},
    {"Ь", 0xDC}, {"Э", 0xDD}, {"Ю", 0xDE}, {"Я", 0xDF}, {"а", 0xE0}, {"б", 0xE1}, {"в", 0xE2},
    {"г", 0xE3}, {"д", 0xE4}, {"е", 0xE5}, {"ж", 0xE6}, {"з", 0xE7}, {"и", 0xE8}, {"й", 0xE9},
    {"к", 0xEA}, {"л", 0xEB}, {"м", 0xEC}, {"н", 0xED}, {"о", 0xEE}, {"п", 0xEF}, {"р", 0xF0},
    {"с", 0xF1}, {"т", 0xF2}, {"у", 0xF3}, {"ф", 0xF4}, {"х", 0xF5}, {"ц", 0xF6}, {"ч", 0xF7},
    {"ш", 0xF8}, {"щ", 0xF9}, {"ъ", 0xFA}, {"ы", 0xFB}, {"ь", 0xFC}, {"э", 0xFD}, {"ю", 0xFE},
    {"я", 0xFF}, {"Ё", 0xA8}, {"ё", 0xB8}, {"Є", 0xAA}, {"є", 0xBA}, {"І", 0xB2}, {"і", 0xB3},
    {"Ї", 0xAF}, {"ї", 0xBF}, {"Ґ", 0xA5}, {"ґ", 0xB4},
};

TEST(Cp1251, EveryRussianAndUkrainianLetterConvertsBothWays) {
  for (const Letter& l : kLetters) {
    const std::string cp(1, static_cast<char>(l.cp));
    EXPECT_EQ(Utf8ToCp1251(l.utf8), cp) << l.utf8;
    EXPECT_EQ(Cp1251ToUtf8(cp), l.utf8) << l.utf8;
  }
}

TEST(Cp1251, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, UnmappableCharactersAndBadBytesBecomeQuestionMarksKeepingTheRest) {
  // U+4E2D (CJK), a lone continuation byte, a truncated sequence at the end.
  EXPECT_EQ(Utf8ToCp1251("а\xE4\xB8\xAD"
                         "б"),
            "\xE0?\xE1");
  EXPECT_EQ(Utf8ToCp1251("x\x80y"), "x?y");
  EXPECT_EQ(Utf8ToCp1251("z\xD0"), "z?");
  EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), "??");  // over-long "/"
}

TEST(Cp1251, LiteralIsConvertedAtCompileTime) {
  constexpr std::string_view text = "Файл $ не существует"_cp;
  static_assert(text.size() == 20);
  static_assert(static_cast<unsigned char>(text[0]) == 0xD4);
  EXPECT_EQ(std::string(text), Utf8ToCp1251("Файл $ не существует"));
  // Latin letters inside Cyrillic words stay Latin.
  constexpr std::string_view mixed = "iснує"_cp;
  static_assert(mixed[0] == 'i');
  EXPECT_EQ(mixed.size(), 5u);
}

TEST(Cp1251, UpperAndLowerCaseCoverUkrainianLetters) {
  for (const Letter& l : kLetters) {
    const unsigned char up = Cp1251Upper(l.cp);
    EXPECT_EQ(Cp1251Upper(up), up);
    EXPECT_EQ(Cp1251Lower(up), Cp1251Lower(l.cp));
  }
  EXPECT_EQ(Cp1251Upper(0xB3), 0xB2);  // і → І
  EXPECT_EQ(Cp1251Upper(0xB4), 0xA5);  // ґ → Ґ
  EXPECT_EQ(Cp1251Lower(0xAF), 0xBF);  // Ї → ї
  EXPECT_TRUE(Cp1251EqualNoCase("QOR.EXE", "qor.exe"));
  EXPECT_TRUE(Cp1251EqualNoCase("Ф320.STD"_cp, "ф320.std"_cp));
  EXPECT_FALSE(Cp1251EqualNoCase("a", "ab"));
}

}  // namespace
}  // namespace qor::platform
