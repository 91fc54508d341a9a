// Language selectors, extraction of one language, lookup tables and TSLang.
#include "messages/tslang.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/cp1251.hpp"

namespace qor::messages {
namespace {

struct ExtractCase {
  const char* name;
  std::string text;
  TAGELangType lang;
  bool visible;
  std::string expected;
};

class Extraction : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extraction, TakesThePartOfTheLanguage) {
  const ExtractCase& c = GetParam();
  EXPECT_EQ(GetTextLangView(c.lang, c.text, c.visible), c.expected) << c.name;
  const char* out = nullptr;
  const int n =
      GetTextLang(c.lang, c.text.data(), static_cast<int>(c.text.size()), c.visible, &out);
  ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.name;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.expected) << c.name;
}

const std::string kDaTak = "\x04Да\x05Так"_cp;
const std::string kTakDa = "\x05Так\x04Да"_cp;

INSTANTIATE_TEST_SUITE_P(
    Cases, Extraction,
    ::testing::Values(
        ExtractCase{"rus", kDaTak, 1, false, "Да"_cp},
        ExtractCase{"ukr", kDaTak, 0, false, "Так"_cp},
        ExtractCase{"both", kDaTak, 2, false, kDaTak},
        ExtractCase{"above_two_is_both", kDaTak, 9, false, kDaTak},
        ExtractCase{"rus_other_order", kTakDa, 1, false, "Да"_cp},
        ExtractCase{"ukr_other_order", kTakDa, 0, false, "Так"_cp},
        ExtractCase{"neutral_rus", "plain", 1, false, "plain"},
        ExtractCase{"neutral_ukr", "plain", 0, false, "plain"},
        ExtractCase{"only_rus_marker_ukr_empty", "\x04ru", 0, false, ""},
        ExtractCase{"only_rus_marker_rus", "\x04ru", 1, false, "ru"},
        ExtractCase{"prefix_belongs_to_neither_rus", "pre\x04ru\x05uk", 1, false, "ru"},
        ExtractCase{"prefix_belongs_to_neither_ukr", "pre\x04ru\x05uk", 0, false, "uk"},
        ExtractCase{"ukr_marker_right_after_rus", "\x04\x05uk", 1, false, ""},
        ExtractCase{"visible_markers", "^ru&uk", 0, true, "uk"},
        ExtractCase{"visible_flag_ignores_hidden", "\x04ru\x05uk", 1, true, "\x04ru\x05uk"},
        ExtractCase{"hidden_flag_ignores_visible", "^ru&uk", 1, false, "^ru&uk"}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

TEST(GetTextLang, ZeroLengthMeansUpToTheTerminator) {
  const char* out = nullptr;
  EXPECT_EQ(GetTextLang(kLangUkr, "\x04ru\x05uk", 0, false, &out), 2);
  EXPECT_STREQ(out, "uk");
  EXPECT_EQ(GetTextLang(kLangRus, "\x04ru\x05uk", 0), "ru");
}

TEST(GetTextLang, EmptyTextReturnsZeroAndLeavesTheOutputAlone) {
  const char* out = "untouched";
  EXPECT_EQ(GetTextLang(kLangRus, "", 0, false, &out), 0);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(GetTextLang(kLangRus, nullptr, 5, false, &out), 0);
  EXPECT_EQ(GetTextLang(kLangRus, "abc", -1, false, &out), 0);
  EXPECT_STREQ(out, "untouched");
}

TEST(GetTextLang, EmptyPartPointsAtAnEmptyString) {
  const char* out = nullptr;
  EXPECT_EQ(GetTextLang(kLangUkr, "\x04ru", 3, false, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(GetTextLang, NeverLooksPastTheGivenLength) {
  // The Ukrainian marker lies beyond the given length and must not be seen.
  const char text[] = "\x04ru\x05uk";
  const char* out = nullptr;
  EXPECT_EQ(GetTextLang(kLangRus, text, 3, false, &out), 2);
  EXPECT_EQ(GetTextLang(kLangUkr, text, 3, false, &out), 0);
  // A buffer without a terminator, read with its exact length.
  const char raw[4] = {'\x05', 'a', 'b', 'c'};
  EXPECT_EQ(GetTextLang(kLangUkr, raw, 4, false, &out), 3);
  EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(Selectors, ControlAndTextLanguagesSwapRussianAndUkrainian) {
  EXPECT_EQ(ToELang(kLangUkr), elg_Ukr);
  EXPECT_EQ(ToELang(kLangRus), elg_Rus);
  EXPECT_EQ(ToTextLang(elg_Rus), kLangRus);
  EXPECT_EQ(ToTextLang(elg_Ukr), kLangUkr);
  EXPECT_EQ(LangRa, "\x04");
  EXPECT_EQ(LangUa, "\x05");
  EXPECT_EQ(LangIF, kLangUkr);
  EXPECT_EQ(IFaceLang, elg_Ukr);
}

const S_LangTxt kTable[] = {
    {10, "uk10", "ru10"},
    {20, "uk20", "ru20"},
    {-1, "???", "???"},
    {30, "uk30", "ru30"},
};

TEST(LangTxt, FindsByIdentifierUpToTheEndEntry) {
  EXPECT_STREQ(S_LangTxt::Find(kTable, 20, -1, kLangUkr), "uk20");
  EXPECT_STREQ(S_LangTxt::Find(kTable, 20, -1, kLangRus), "ru20");
  EXPECT_EQ(S_LangTxt::Find(kTable, 20, -1, 2), reinterpret_cast<const char*>(&kTable[1]));
  EXPECT_EQ(S_LangTxt::Find(kTable, 30, -1, kLangRus), nullptr);  // behind the end entry
  EXPECT_EQ(S_LangTxt::Find(kTable, 10, -1), &kTable[0]);
  EXPECT_EQ(S_LangTxt::Find(kTable, 99, -1), nullptr);
  // A table without its end entry is searched only as far as it reaches.
  EXPECT_EQ(S_LangTxt::Find(std::span(kTable, 2), 99, -1), nullptr);
}

TEST(TSLangHolder, ExtractsPartsAndRemembersTheirLength) {
  TSLang s("\x04ru-text\x05uk");
  EXPECT_EQ(s.GLenText(), 11u);
  EXPECT_EQ(s.GALang(kLangRus), "ru-text");
  EXPECT_EQ(s.GLenText(), 7u);
  EXPECT_EQ(s.GCLang(kLangUkr), "uk");
  EXPECT_EQ(s.GLenText(), 2u);
  EXPECT_EQ(s.GALang(kLangBoth), s.GAText());
  s.SCText(nullptr);
  EXPECT_STREQ(s.GCText(), "");
  s.SLenText(50);
  EXPECT_EQ(s.GLenText(), 0u);
  EXPECT_EQ(TSLang::GcUpp(0), 'U');
  EXPECT_EQ(TSLang::GcUpp(1), 'R');
  EXPECT_EQ(TSLang::GcUpp(2), '\0');
  EXPECT_EQ(TSLang::GcLow(0), 'u');
  EXPECT_EQ(TSLang::GcLow(1), 'r');
}

}  // namespace
}  // namespace qor::messages
