// The terminal frontend: text boxes in UTF-8, answers from the keyboard or without input,
// the progress bar only when asked for.
#include "platform/ui/console.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/cp1251.hpp"

namespace qor::platform::ui {
namespace {

WindowView Question() {
  WindowView v;
  v.kind = 1;
  v.caption = "     З а п и т  !"_cp;
  v.picture = Picture::kQuestion;
  v.question = true;
  v.textRect = {96, 10, 240, 19};
  TextLine line;
  line.text = "Файл a.dat вже існує"_cp;
  v.lines.push_back(line);
  v.buttons = {{"&Так"_cp, 1, {}}, {"&Ні"_cp, 3, {}}};
  return v;
}

WindowView Box() {
  WindowView v = Question();
  v.question = false;
  v.picture = Picture::kError;
  v.buttons = {{"&Вихід"_cp, 2, {}}, {"&Перегляд"_cp, 3, {}}};
  return v;
}

struct Console {
  explicit Console(bool interactive, std::string input = {}, bool progress = false)
      : in(std::move(input)), ui(in, out, err, interactive, progress) {}
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  ConsoleFrontend ui;
};

TEST(ConsoleFrontend, WithoutATerminalQuestionsAreAnsweredNo) {
  Console c(false);
  const WindowAnswer a = c.ui.ShowWindow(Question());
  EXPECT_EQ(a.button, kWindowClosed);
  const std::string shown = c.out.str();
  EXPECT_NE(shown.find("З а п и т  !"), std::string::npos);          // UTF-8 caption
  EXPECT_NE(shown.find("Файл a.dat вже існує"), std::string::npos);  // UTF-8 text
  EXPECT_NE(shown.find("(?)"), std::string::npos);
  EXPECT_NE(shown.find("< Так >"), std::string::npos);  // accelerator mark dropped
  EXPECT_EQ(shown.find('\xC0'), std::string::npos);     // no raw 1251 bytes
}

TEST(ConsoleFrontend, WithoutATerminalBoxesAreAnsweredWithTheirFirstButton) {
  Console c(false);
  EXPECT_EQ(c.ui.ShowWindow(Box()).button, 2);
  EXPECT_NE(c.out.str().find("(X)"), std::string::npos);
}

TEST(ConsoleFrontend, ReadsTheChosenButton) {
  Console c(true, "7\nxyz\n2\n");
  EXPECT_EQ(c.ui.ShowWindow(Question()).button, 3);  // 7 and xyz are asked again
}

TEST(ConsoleFrontend, EscAndEndOfInputClose) {
  Console esc(true, "q\n");
  EXPECT_EQ(esc.ui.ShowWindow(Box()).button, kWindowClosed);
  Console eof(true, "");
  EXPECT_EQ(eof.ui.ShowWindow(Box()).button, kWindowClosed);
}

TEST(ConsoleFrontend, AsksTheCheckBoxFirst) {
  WindowView v = Question();
  v.checkBox.visible = true;
  v.checkBox.caption = "&Не задавати більше це питання"_cp;
  Console c(true, "y\n1\n");
  const WindowAnswer a = c.ui.ShowWindow(v);
  EXPECT_TRUE(a.checked);
  EXPECT_EQ(a.button, 1);
  Console n(false);
  EXPECT_FALSE(n.ui.ShowWindow(v).checked);
}

TEST(ConsoleFrontend, MessageAndExceptionGoToStandardOutputAsUtf8) {
  Console c(false);
  c.ui.ShowMessage("Изменения выполнены"_cp);
  c.ui.ShowException("Ошибка"_cp);
  EXPECT_EQ(c.out.str(), "Изменения выполнены\nОшибка\n");
  EXPECT_EQ(c.err.str(), "");
}

TEST(ConsoleFrontend, ProgressIsDrawnOnlyWhenAskedFor) {
  Console quiet(false, "", false);
  quiet.ui.SetProgressMax(10);
  quiet.ui.SetProgressVisible(true);
  quiet.ui.SetProgressPosition(5);
  EXPECT_EQ(quiet.err.str(), "");
  EXPECT_EQ(quiet.out.str(), "");

  Console drawn(false, "", true);
  drawn.ui.SetProgressMax(10);
  drawn.ui.SetProgressVisible(true);
  drawn.ui.SetProgressPosition(5);
  drawn.ui.SetProgressPosition(10);
  EXPECT_NE(drawn.err.str().find("50%"), std::string::npos);
  EXPECT_NE(drawn.err.str().find("100%"), std::string::npos);
  EXPECT_EQ(drawn.out.str(), "");
}

TEST(ConsoleFrontend, ViewerPrintsTheTextAndClosesWithoutATerminal) {
  Console c(false);
  ViewerView v;
  v.caption = "QOR-5 (5-2.10.0)       Перегляд файла C:\\e.prt"_cp;
  v.text = "QOR-5\r\nрядок 1\r\n"_cp;
  v.buttons = {{"Вихід"_cp, 3, {}}};
  EXPECT_EQ(c.ui.ShowViewer(v), kWindowClosed);
  EXPECT_NE(c.out.str().find("Перегляд файла C:\\e.prt"), std::string::npos);
  EXPECT_NE(c.out.str().find("рядок 1\n"), std::string::npos);
  EXPECT_EQ(c.out.str().find('\r'), std::string::npos);
}

TEST(Frontends, ScopedFrontendInstallsAndRestores) {
  Console a(false);
  Console b(false);
  Frontend& before = CurrentFrontend();
  {
    ScopedFrontend sa(a.ui);
    EXPECT_EQ(&CurrentFrontend(), &a.ui);
    {
      ScopedFrontend sb(b.ui);
      EXPECT_EQ(&CurrentFrontend(), &b.ui);
    }
    EXPECT_EQ(&CurrentFrontend(), &a.ui);
  }
  EXPECT_EQ(&CurrentFrontend(), &before);
  EXPECT_EQ(&before, &ConsoleFrontend::Default());
}

}  // namespace
}  // namespace qor::platform::ui
