// The message catalogue, creat_msg, the system-error exception and the reporting
// functions shown through a scripted frontend.
#include "messages/zmsg.hpp"

#include <gtest/gtest.h>

#include <string>

#include "messages/tslang.hpp"
#include "messages/umessages.hpp"
#include "msg_fixture.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"

namespace qor::messages {
namespace {

using platform::ui::ShownItem;
using testing::MsgTest;

TEST(Catalogue, HoldsFortyEntriesInPackedForm) {
  EXPECT_EQ(CatalogueEntry(0), "$");
  EXPECT_EQ(CatalogueEntry(15), "");
  EXPECT_EQ(CatalogueEntry(20), "");
  EXPECT_EQ(CatalogueEntry(40), "");
  EXPECT_EQ(CatalogueEntry(-1), "");
  for (int i = 1; i < 40; ++i) {
    if (i == 15 || i == 20) continue;
    const std::string_view e = CatalogueEntry(i);
    ASSERT_FALSE(e.empty()) << i;
    EXPECT_EQ(e[0], '\x04') << i;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\x05'), 1) << i;
  }
  EXPECT_EQ(CatalogueEntry(1),
            "\x04"
            "Файл $ не существует"
            "\x05"
            "Файл $ не iснує"_cp.str());
}

TEST(Catalogue, KeepsTheLatinLettersAndTrailingBlanksOfItsData) {
  // Entry 8: two blanks end the Russian text, none the Ukrainian.
  const std::string_view e8 = CatalogueEntry(8);
  EXPECT_EQ(
      GetTextLangView(kLangRus, e8, false).substr(GetTextLangView(kLangRus, e8, false).size() - 3),
      "$  ");
  EXPECT_EQ(GetTextLangView(kLangUkr, e8, false).back(), '$');
  // Latin "i" (0x69) in Ukrainian words, Latin "p" (0x70) in "pедакции", Latin "I".
  EXPECT_EQ(GetTextLangView(kLangUkr, CatalogueEntry(1), false), "Файл $ не \x69снує"_cp.str());
  EXPECT_NE(GetTextLangView(kLangRus, CatalogueEntry(33), false)
                .find("\x70"
                      "едакции"_cp),
            std::string_view::npos);
  EXPECT_EQ(GetTextLangView(kLangUkr, CatalogueEntry(36), false).substr(0, 2), "\x49\xE4");
  EXPECT_EQ(GetTextLangView(kLangRus, CatalogueEntry(13), false),
            "На Вашем компьютере экран настроен на $ dpi. Необходимо установить 96 dpi"_cp.str());
}

struct ComposeCase {
  const char* name;
  std::uint8_t lang;
  int number;
  std::string text;
  std::string expected;
};

class CreatMsgTable : public MsgTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(CreatMsgTable, ComposesTheText) {
  const ComposeCase& c = GetParam();
  SetLang(c.lang);
  EXPECT_EQ(creat_msg(c.text, c.number), c.expected) << c.name;
}

const std::string kFallback = "Ошибка. Текст сообщения №"_cp;
const std::string kFallbackEnd = " отсутствует в ресурсах программы"_cp;

INSTANTIATE_TEST_SUITE_P(
    Cases, CreatMsgTable,
    ::testing::Values(
        ComposeCase{"entry1_rus", 1, 1, "a.dat", "Файл a.dat не существует"_cp},
        ComposeCase{"entry1_ukr", 0, 1, "a.dat", "Файл a.dat не iснує"_cp},
        // Both parts: the single parameter fills the Russian "$" only.
        ComposeCase{"entry1_both", 2, 1, "a",
                    "\x04"
                    "Файл a не существует"
                    "\x05"
                    "Файл   не iснує"_cp},
        ComposeCase{"lang_above_2_is_both", 7, 4, "",
                    "\x04"
                    "Буфер отсутствует в списке"
                    "\x05"
                    "Буфер вiдсутнiй у списку"_cp},
        ComposeCase{"three_params_in_order", 1, 11, "f|10|5",
                    "В файле f длина записи ( 10 ) превышает допустимую 5"_cp},
        ComposeCase{"line_breaks_separate_params", 1, 11, "f\r\n10\n5",
                    "В файле f длина записи ( 10 ) превышает допустимую 5"_cp},
        ComposeCase{"own_text_first_param_only", 1, 99, "first|second", "first"},
        ComposeCase{"dollar_in_param_taken_first", 1, 99, "a$b|X", "aXb"},
        ComposeCase{"dollar_in_param_before_placeholder", 1, 11, "f$|10|5",
                    "В файле f10 длина записи ( 5 ) превышает допустимую  "_cp},
        ComposeCase{"dollar_left_in_param_becomes_blank", 1, 1, "a$", "Файл a  не существует"_cp},
        ComposeCase{"fewer_params_blank", 1, 10, "f",
                    "В файле f неверно задан адрес следующей записи  "_cp},
        ComposeCase{"more_params_dropped", 1, 1, "a|b|c", "Файл a не существует"_cp},
        ComposeCase{"own_text_no_params", 1, 99, "", " "},
        ComposeCase{"own_text_empty_first_param", 1, 99, "|b", ""},
        ComposeCase{"final_separator_adds_no_param", 1, 99, "a|", "a"},
        ComposeCase{"number_0_unchanged", 1, 0, "x|y$#", "x|y$#"},
        ComposeCase{"warning_own_text", 1, 1099, "msg", "msg"},
        ComposeCase{"question_own_text", 0, 2099, "msg|z", "msg"},
        ComposeCase{"entry8_trailing_blanks", 1, 8, "f",
                    "Попытка обновления удаленой записи в файле f  "_cp},
        ComposeCase{"entry15_fallback", 1, 15, "p", kFallback + "15" + kFallbackEnd + "## p"},
        ComposeCase{"entry20_fallback_no_params", 1, 20, "", kFallback + "20" + kFallbackEnd},
        ComposeCase{"entry40_fallback_russian_only", 0, 40, "a|b",
                    kFallback + "40" + kFallbackEnd + "## a b"},
        ComposeCase{"entry98_fallback", 1, 98, "a", kFallback + "98" + kFallbackEnd + "## a"},
        ComposeCase{"negative_fallback", 1, -5, "a", kFallback + "-5" + kFallbackEnd + "## a"},
        ComposeCase{"unknown_fallback", 1, 12345, "x|y",
                    kFallback + "12345" + kFallbackEnd + "## x y"},
        ComposeCase{"warning_offset_not_catalogue", 1, 1001, "a.dat",
                    kFallback + "1001" + kFallbackEnd + "## a.dat"},
        ComposeCase{"question_offset_not_catalogue", 1, 2001, "a.dat",
                    kFallback + "2001" + kFallbackEnd + "## a.dat"},
        ComposeCase{"fallback_dollar_in_param", 1, 500, "a$|b",
                    kFallback + "500" + kFallbackEnd + "## ab  "}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

TEST_F(MsgTest, HookSuppliesTemplatesOutsideTheCatalogue) {
  SetLang(1);
  int calls = 0;
  cLoadMsg = [&](unsigned short number, bool russian, int maxLen) {
    ++calls;
    EXPECT_EQ(number, 1001);
    EXPECT_TRUE(russian);
    EXPECT_EQ(maxLen, 800);
    return std::string("hook $ text");
  };
  EXPECT_EQ(creat_msg("p", 1001), "hook p text");
  // The catalogue range and the own-text numbers never ask the hook.
  EXPECT_EQ(creat_msg("p", 99), "p");
  EXPECT_EQ(creat_msg("p", 40), kFallback + "40" + kFallbackEnd + "## p");
  EXPECT_EQ(calls, 1);
  cLoadMsg = nullptr;
}

TEST(SetError, ThrowsZErrorWithTextAndNumber) {
  try {
    SetError("abc", 12);
    FAIL();
  } catch (const ZError& e) {
    EXPECT_EQ(e.Message(), "abc");
    EXPECT_EQ(e.Number(), 12);
    EXPECT_EQ(e.HelpContext(), 12);
  }
}

class SystemErrorTest : public MsgTest {
 protected:
  SystemErrorTest()
      : drives_(std::vector<platform::FakeDriveOptions>{platform::FakeDriveOptions{'C', {}}}),
        env_(drives_.env()) {}
  // Fails a real Env call: opening a missing file.
  void FailAnOpen() {
    auto file =
        platform::CurrentEnv().Open("C:\\missing.dat", platform::Access::kRead,
                                    platform::Share::kRead, platform::Disposition::kOpenExisting);
    ASSERT_EQ(file, nullptr);
    ASSERT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  }
  std::string SystemText() {
    std::string text = platform::CurrentEnv().ErrorText(platform::kErrorFileNotFound);
    EXPECT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    return text.substr(0, text.size() - 2);
  }
  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
};

TEST_F(SystemErrorTest, WrapsTheSystemTextAndCodeAfterTheCallersText) {
  FailAnOpen();
  try {
    OutSystemError("C:\\missing.dat");
    FAIL();
  } catch (const ZError& e) {
    EXPECT_EQ(e.Number(), 99);
    EXPECT_EQ(e.Message(), "C:\\missing.dat#(" + SystemText() + "[Win=00000002])");
    EXPECT_EQ(e.Message().find('\r'), std::string::npos);
  }
}

TEST_F(SystemErrorTest, WithoutTextHasNoWrapping) {
  FailAnOpen();
  try {
    OutSystemError("");
    FAIL();
  } catch (const ZError& e) {
    EXPECT_EQ(e.Message(), SystemText() + "[Win=00000002]");
  }
}

TEST_F(SystemErrorTest, CodeWithoutSystemTextGivesUpperCaseHexOnly) {
  platform::SetLastError(0xDEADBEEFu);
  try {
    OutSystemError("x");
    FAIL();
  } catch (const ZError& e) {
    EXPECT_EQ(e.Message(), "x#([Win=DEADBEEF])");
  }
}

TEST_F(SystemErrorTest, UnDefErrorShowsTheSystemTextWithoutCode) {
  SetLang(1);
  FailAnOpen();
  OutUnDefError("ctx");
  platform::SetLastError(0);
  OutUnDefError("plain");
  ASSERT_EQ(ui_.Shown().size(), 2u);
  EXPECT_EQ(ui_.Shown()[0].window.kind, kWndError);
  // The window lays the text out; joined back it is the composed message.
  const platform::ui::WindowView& v = ui_.Shown()[0].window;
  std::string joined;
  for (const auto& l : v.lines) joined += l.text + "#";
  joined.pop_back();
  EXPECT_EQ(joined.find("[Win="), std::string::npos);
  EXPECT_EQ(joined.substr(0, 5), "ctx#(");
  EXPECT_EQ(ui_.Shown()[1].text, "plain");
}

// The composed message as the window received it: lines joined without their breaks.
std::string Flat(const ShownItem& item) {
  std::string s;
  for (const auto& l : item.window.lines) s += l.text;
  return s;
}

TEST_F(MsgTest, OutErrShowsAnErrorWindowAndNothingFor999) {
  SetLang(1);
  OutErr("a.dat", 1);
  OutErr("hidden", 999);
  OutErr(ZError("own", 99));
  OutErr(ZError("silent", 999));
  ASSERT_EQ(ui_.Shown().size(), 2u);
  const ShownItem& first = ui_.Shown()[0];
  EXPECT_EQ(first.type, ShownItem::Type::kWindow);
  EXPECT_EQ(first.kind, kWndError);
  EXPECT_EQ(first.caption, "     О ш и б к а  !"_cp.str());
  EXPECT_EQ(first.text, "Файл a.dat не существует"_cp.str());
  EXPECT_EQ(first.buttons, std::vector<std::string>{"&Вихід"_cp});
  EXPECT_EQ(first.window.picture, platform::ui::Picture::kError);
  EXPECT_EQ(ui_.Shown()[1].text, "own");
}

TEST_F(MsgTest, WarningsAddThousandQuestionsTwoThousand) {
  SetLang(1);
  OutWar("mine", 99);
  OutWar("a.dat", 1);
  OutSel("a.dat", 1);
  ASSERT_EQ(ui_.Shown().size(), 3u);
  EXPECT_EQ(ui_.Shown()[0].kind, kWndWarning);
  EXPECT_EQ(ui_.Shown()[0].caption, "     П р е д у п р е ж д е н и е  !"_cp.str());
  EXPECT_EQ(ui_.Shown()[0].text, "mine");
  EXPECT_EQ(Flat(ui_.Shown()[1]).find(kFallback + "1001"), 0u);
  // The question: Russian fallback for 2001, then the file name on a line of its own.
  const ShownItem& q = ui_.Shown()[2];
  EXPECT_EQ(q.kind, kWndQuestion);
  EXPECT_EQ(Flat(q).find(kFallback + "2001"), 0u);
  ASSERT_GE(q.window.lines.size(), 3u);
  EXPECT_EQ(q.window.lines[q.window.lines.size() - 2].text, "");
  EXPECT_EQ(q.window.lines.back().text, " a.dat");
}

TEST_F(MsgTest, OutSelIsTrueOnlyForYes) {
  SetLang(0);
  ui_.QueueButton(TDMessages::kIdYes);
  EXPECT_TRUE(OutSel("q", 99));
  ui_.QueueButton(TDMessages::kIdNoWatch);
  EXPECT_FALSE(OutSel("q", 99));
  EXPECT_FALSE(OutSel("q", 99));  // closed (Esc)
  ASSERT_EQ(ui_.Shown().size(), 3u);
  EXPECT_EQ(ui_.Shown()[0].caption, "     З а п и т  !"_cp.str());
  EXPECT_EQ(ui_.Shown()[0].buttons, (std::vector<std::string>{"&Так"_cp, "&Ні"_cp}));
  EXPECT_TRUE(ui_.Shown()[0].window.question);
}

TEST_F(MsgTest, OutSelRepeatAsksInTheRedWindow) {
  ui_.QueueButton(TDMessages::kIdYes);
  EXPECT_TRUE(OutSelRepeat("again?", 99));
  const platform::ui::WindowView& v = ui_.Shown().at(0).window;
  EXPECT_TRUE(v.red);
  EXPECT_EQ(v.background, 0xFF0000u);
  EXPECT_EQ(v.textColour, 0xFFFFFFu);
  EXPECT_EQ(v.pictureIndex, 4);
  ASSERT_FALSE(v.lines.empty());
  EXPECT_TRUE(v.lines[0].font.bold);
}

TEST_F(MsgTest, SelVarAnswerGivesTheButtonAndThreeWhenClosed) {
  ui_.QueueButton(TDMessages::kIdYes);
  EXPECT_EQ(SelVarAnswer("which?", 99), 1);
  ui_.QueueButton(TDMessages::kIdWatchExit);
  EXPECT_EQ(SelVarAnswer("which?", 99), 2);
  ui_.QueueButton(TDMessages::kIdNoWatch);
  EXPECT_EQ(SelVarAnswer("which?", 99), 3);
  EXPECT_EQ(SelVarAnswer("which?", 99), 3);  // Esc
  EXPECT_EQ(ui_.Shown()[0].buttons, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(MsgTest, MRestNoReportsYesAndTheBoxSeparately) {
  ui_.QueueButton(TDMessages::kIdYes, true);
  EXPECT_EQ(MRestNo("a|b$"), 3);
  ui_.QueueButton(TDMessages::kIdNoWatch, true);
  EXPECT_EQ(MRestNo("a|b$"), 2);
  ui_.QueueButton(TDMessages::kIdYes, false);
  EXPECT_EQ(MRestNo("a|b$"), 1);
  EXPECT_EQ(MRestNo("a|b$"), 0);
  const ShownItem& first = ui_.Shown().at(0);
  EXPECT_EQ(first.text, "a|b$");  // shown exactly as passed
  EXPECT_TRUE(first.window.checkBox.visible);
  EXPECT_EQ(first.window.checkBox.caption, "&Не задавати більше це питання"_cp.str());
}

}  // namespace
}  // namespace qor::messages
