// The message windows' formatter: line breaking and format-command blocks.
#include "messages/textlayout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1251.hpp"

namespace qor::messages {
namespace {

const platform::ui::FixedMetrics kMetric(1, 10);  // one pixel per character

std::vector<std::string> Texts(const TextLayoutResult& r) {
  std::vector<std::string> out;
  for (const auto& l : r.lines) out.push_back(l.text);
  return out;
}

struct BreakCase {
  const char* name;
  std::string text;
  int width;
  std::vector<std::string> lines;
};

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, BreaksAsTheRulesSay) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(Texts(LayoutText(c.text, c.width, kMetric, {})), c.lines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreaking,
    ::testing::Values(BreakCase{"fits", "abc def", 7, {"abc def"}},
                      BreakCase{"at_last_blank", "aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
                      BreakCase{"blank_just_past_the_width", "aaaa bbbb", 4, {"aaaa", "bbbb"}},
                      BreakCase{"after_comma", "aaa,bbbbbb", 6, {"aaa,", "bbbbbb"}},
                      BreakCase{"comma_between_digits_is_no_break", "12,5abc", 4, {"12,5", "abc"}},
                      BreakCase{"comma_before_a_digit_breaks", "a,5bc", 3, {"a,", "5bc"}},
                      BreakCase{"comma_later_than_blank_wins", "a bb,ccccc", 6, {"a bb,", "ccccc"}},
                      BreakCase{"long_word_is_cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
                      BreakCase{"hash_breaks", "ab#cd", 10, {"ab", "cd"}},
                      BreakCase{"double_hash_empty_line", "ab##cd", 10, {"ab", "", "cd"}},
                      BreakCase{"final_hash_no_line", "ab#", 10, {"ab"}},
                      BreakCase{"leading_hash_empty_line", "#ab", 10, {"", "ab"}},
                      BreakCase{"blanks_after_break_skipped", "aaa   bbb", 4, {"aaa", "bbb"}},
                      BreakCase{"empty", "", 10, {}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

TEST(FormatBlocks, StickyFormatHoldsUntilReplaced) {
  const std::string text =
      "\x01ЦЖF\x01"
      "a#b#\x01П\x01"
      "c#d#\x01ЛF\x01"
      "e#f"_cp;
  const TextLayoutResult r = LayoutText(text, 50, kMetric, {});
  ASSERT_EQ(Texts(r), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(r.lines[0].format, 2 | kFmtBold);
  EXPECT_EQ(r.lines[1].format, 2 | kFmtBold);  // no block: the sticky one
  EXPECT_EQ(r.lines[2].format, 3);             // own block, this line only
  EXPECT_EQ(r.lines[3].format, 2 | kFmtBold);
  EXPECT_EQ(r.lines[4].format, 1);
  EXPECT_EQ(r.lines[5].format, 1);
}

TEST(FormatBlocks, OneLineBlockHoldsForItsWrappedLines) {
  const TextLayoutResult r = LayoutText(
      "\x01К\x01"
      "aaa bbb#c"_cp,
      4, kMetric, {});
  ASSERT_EQ(Texts(r), (std::vector<std::string>{"aaa", "bbb", "c"}));
  EXPECT_EQ(r.lines[0].format, kFmtItalic);
  EXPECT_EQ(r.lines[1].format, kFmtItalic);
  EXPECT_EQ(r.lines[2].format, 0);
}

TEST(FormatBlocks, ColourUnderlineStrikeAndSize) {
  const TextLayoutResult r = LayoutText("\x01ЧZД0000FFS14\x01x"_cp, 50, kMetric, {});
  ASSERT_EQ(r.lines.size(), 1u);
  const int f = r.lines[0].format;
  EXPECT_NE(f & kFmtUnderline, 0);
  EXPECT_NE(f & kFmtStrike, 0);
  EXPECT_NE(f & kFmtColour, 0);
  EXPECT_EQ(r.lines[0].colour, 0x0000FFu);
  EXPECT_EQ(ColourToRgb(r.lines[0].colour), 0xFF0000u);
  EXPECT_EQ(f >> kFmtSizeShift, 14);
  EXPECT_EQ(r.lines[0].height, 10 * 14 / 8);
  const platform::ui::FontSpec font = LineFont(f, {});
  EXPECT_TRUE(font.underline);
  EXPECT_TRUE(font.strikeOut);
  EXPECT_EQ(font.size, 14);
}

TEST(FormatBlocks, UnknownLetterDropsTheFormatAndShowsTheRest) {
  const TextLayoutResult r = LayoutText("\x01ЖQx\x01y#z"_cp, 50, kMetric, {});
  ASSERT_EQ(Texts(r), (std::vector<std::string>{"Qxy", "z"}));
  EXPECT_EQ(r.lines[0].format, 0);
  // The lines' places in the source step over the dropped byte.
  EXPECT_EQ(r.lines[0].start, 2u);
  EXPECT_EQ(r.lines[0].length, 4u);
  EXPECT_EQ(r.lines[1].start, 7u);
  EXPECT_EQ(r.lines[1].length, 1u);
}

TEST(FormatBlocks, BlockOnlyAtTheStartOfALine) {
  const TextLayoutResult r = LayoutText("a\x01Ж\x01"_cp, 50, kMetric, {});
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].format, 0);
  EXPECT_EQ(r.lines[0].text, "a\x01\xC6\x01");
}

TEST(Layout, StopsAtTheLineCapAndSumsHeights) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "w ";
  const TextLayoutResult r = LayoutText(text, 1, kMetric, {}, 7);
  EXPECT_EQ(r.lines.size(), 7u);
  EXPECT_EQ(r.height, 70);
}

}  // namespace
}  // namespace qor::messages
