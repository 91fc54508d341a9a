// The coded dialog: text merging, table texts, the system text and the window by kind.
#include "messages/bsmssg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/zmsg.hpp"
#include "msg_fixture.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"

namespace qor::messages {
namespace {

using testing::MsgTest;

struct MergeCase {
  std::string tmpl;
  std::string param;
  std::string expected;
};

TEST(BsMssgText, MergesTemplateAndParameterPiecesAlternately) {
  const MergeCase cases[] = {
      {"File $ missing", "a.dat", "File a.dat missing"},
      {"no placeholder ", "name", "no placeholder name"},
      {"$ and $ and $", "1$2", "1 and 2 and "},
      {"a$b", "1$2$3", "a1b23"},
      {"", "p", "p"},
      {"t", "", "t"},
      {"$", "", ""},
  };
  for (const MergeCase& c : cases) {
    TBsMssg m;
    m.CreateText(c.tmpl, c.param);
    EXPECT_EQ(m.Text(), c.expected) << c.tmpl << " / " << c.param;
  }
}

TEST(BsMssgText, WholeParameterKeepsItsDollars) {
  TBsMssg m;
  m.CreateTextWhole("File $ missing", "std1$$");
  EXPECT_EQ(m.Text(), "File std1$$ missing");
  m.CreateTextWhole("no placeholder ", "x$");
  EXPECT_EQ(m.Text(), "no placeholder x$");
  // Without a "$" in the parameter it is the same as the merge.
  TBsMssg a, b;
  a.CreateText("A $ B", "p");
  b.CreateTextWhole("A $ B", "p");
  EXPECT_EQ(a.Text(), b.Text());
}

const S_LangTxt kTable[] = {
    {7, "укр $"_cp.c_str(), "рус $"_cp.c_str()},
    {0, "???", "???"},
};

TEST(BsMssgText, TableTextsAndTheMissingText) {
  TBsMssg m;
  m.CreateTextArr(kLangUkr, 7, kTable, "p");
  EXPECT_EQ(m.Text(), "укр p"_cp.str());
  m.CreateTextArr(kLangRus, 7, kTable, "p");
  EXPECT_EQ(m.Text(), "рус p"_cp.str());
  m.CreateTextArr(kLangRus, 8, kTable, "dropped");
  EXPECT_EQ(m.Text(), "Отсутствует текст сообщения.#Номер =8"_cp.str());
  m.CreateTextArr(kLangUkr, 8, kTable, "dropped");
  EXPECT_EQ(m.Text(), "Відсутній текст повідомлення.#Номер =8"_cp.str());
  m.CreateTextRes(kLangRus, 100, "only");
  EXPECT_EQ(m.Text(), "only");
}

TEST(BsMssgText, SystemTextWithCodeAndParameter) {
  TBsMssg m;
  m.CreateTextSys(kLangRus, platform::kErrorAccessDenied, " x");
  std::string system = SystemErrorText(platform::kErrorAccessDenied);
  ASSERT_GT(system.size(), 2u);
  system.resize(system.size() - 2);
  EXPECT_EQ(m.Text(), "Номер системного сообщения=5#"_cp.str() + system + " x");
  // A file name follows whole, "$" and all.
  m.CreateTextSys(kLangRus, platform::kErrorAccessDenied, " std1$$");
  EXPECT_EQ(m.Text(), "Номер системного сообщения=5#"_cp.str() + system + " std1$$");
  m.CreateTextSys(kLangUkr, 0xABCDEF, "dropped");
  EXPECT_EQ(m.Text(), "Відсутній текст повідомлення."_cp.str());
}

TEST_F(MsgTest, DialogKindsTitlesButtonsAndResults) {
  struct Case {
    std::uint8_t kind;
    const char* title;  // Russian
    std::vector<std::string> buttons;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {etmInfo, "Информация"_cp.c_str(), {"Закрыть"_cp}, 0x80FF80},
      {etmWarning, "Предупреждение"_cp.c_str(), {"Закрыть"_cp}, 0xFFFF00},
      {etmError, "Ошибка"_cp.c_str(), {"Закрыть"_cp}, 0xFF8080},
      {etmSelect, "Выбор"_cp.c_str(), {"Да"_cp, "Нет"_cp}, 0x80FFFF},
      {etmErrorView, "Ошибка"_cp.c_str(), {"Закрыть"_cp, "Просмотр"_cp}, 0xFF8080},
      {etmSelectView, "Выбор"_cp.c_str(), {"Да"_cp, "Просмотр"_cp, "Нет"_cp}, 0x80FFFF},
  };
  for (const Case& c : cases) {
    TBsMssg m;
    m.CreateText("msg", "");
    EXPECT_EQ(m.OutMssgWnd(c.kind), 0);
    const auto& shown = ui_.Shown().back();
    EXPECT_EQ(shown.caption, c.title) << int(c.kind);
    EXPECT_EQ(shown.buttons, c.buttons) << int(c.kind);
    EXPECT_EQ(shown.window.background, c.colour) << int(c.kind);
    EXPECT_EQ(shown.text, "msg");
  }
  // Unknown kinds show nothing.
  const std::size_t before = ui_.Shown().size();
  TBsMssg m;
  EXPECT_EQ(m.OutMssgWnd(etmEnd), 0);
  EXPECT_EQ(m.OutMssgWnd(200), 0);
  EXPECT_EQ(ui_.Shown().size(), before);
}

TEST_F(MsgTest, DialogAnswers) {
  TBsMssg m;
  m.Lang = kLangUkr;
  m.CreateText("delete?", "");
  ui_.QueueButton(kBtnYes);
  EXPECT_TRUE(m.IsDeleteFile());
  EXPECT_EQ(ui_.Shown().back().buttons, (std::vector<std::string>{"Да"_cp, "Нi"_cp}));
  EXPECT_EQ(ui_.Shown().back().caption, "Вибір"_cp.str());
  ui_.QueueButton(kBtnNo);
  EXPECT_FALSE(m.IsDeleteFile());
  EXPECT_FALSE(m.IsDeleteFile());  // Esc
  ui_.QueueButton(kBtnView);
  EXPECT_EQ(m.OutMssgWnd(etmSelectView), 0);
  ui_.QueueButton(kBtnYes);
  EXPECT_EQ(m.OutMssgWnd(etmSelectView), kBtnYes);
  EXPECT_EQ(m.Result, kBtnYes);
  EXPECT_EQ(m.Window, nullptr);
  // The Ukrainian "no" keeps its Latin letter.
  EXPECT_EQ(std::string(S_LangTxt::Find(MsgWndButtons(), kBtnNo, 4, kLangUkr)), "\xCDi");
}

TEST(BsMssgLayout, ButtonsAndHeightFollowTheCaptionBar) {
  const platform::ui::FixedMetrics metric(6, 13, 8, 20);  // m = 20
  TBsMssg m;
  const platform::ui::WindowView empty = m.BuildView(etmSelectView, metric);
  ASSERT_EQ(empty.buttons.size(), 3u);
  EXPECT_EQ(empty.buttons[0].rect.left, 20);
  EXPECT_EQ(empty.buttons[1].rect.left, TBsMssg::kWindowWidth / 2 - 37);
  EXPECT_EQ(empty.buttons[2].rect.left, TBsMssg::kWindowWidth - 20 - 75);
  EXPECT_EQ(empty.buttons[0].rect.top, 40);  // no label: 2m
  EXPECT_TRUE(empty.lines.empty());

  m.CreateText("one#two", "");
  const platform::ui::WindowView two = m.BuildView(etmInfo, metric);
  ASSERT_EQ(two.buttons.size(), 1u);
  EXPECT_EQ(two.buttons[0].rect.left, TBsMssg::kWindowWidth / 2 - 37);
  EXPECT_EQ(two.buttons[0].rect.top, 40 + 26 + 20);  // label of two lines + m
  EXPECT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.textRect.left, 20);
  EXPECT_EQ(two.textRect.width, TBsMssg::kWindowWidth - 40);
  EXPECT_EQ(two.clientHeight + 20, 86 + 40 + 25);  // window height = top + 2m + 25
}

}  // namespace
}  // namespace qor::messages
