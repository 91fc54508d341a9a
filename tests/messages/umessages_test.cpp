// The message window model: sizing against a fixed-width metric, kinds, answers and the
// view button.
#include "messages/umessages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "messages/view_prt.hpp"
#include "messages/zmsg.hpp"
#include "msg_fixture.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/fake_drives.hpp"
#include "platform/ui/metrics.hpp"
#include "support/env_file.hpp"

namespace qor::messages {
namespace {

using platform::ui::Align;
using platform::ui::FixedMetrics;
using platform::ui::ShownItem;
using testing::MsgTest;

// 6 × 13 pixels per character and line, caption bars 18 high: the window is 24 pixels
// higher than its client area; the text area is 342 − 96 = 246 pixels (41 characters).
const FixedMetrics kMetric(6, 13, 8, 18);

// `n` lines of short text separated by "#".
std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "#line" : "line") + std::to_string(i);
  return s;
}

TEST(MessageWindow, ShortTextShrinksButNeverBelowThePicture) {
  TDMessages w(kWndError, true);
  w.text = "short";
  w.FormShow(kMetric);
  EXPECT_EQ(w.textHeight, 13 + 6);
  // 166 − (190 − 136) − 19 = 93 would leave 43 pixels above the button; 64 + 10 is the floor.
  EXPECT_EQ(w.shrink, 136 - 74);
  EXPECT_EQ(w.btWatchExit.Top, 74);
  EXPECT_EQ(w.Height, 190 - 62);
  EXPECT_EQ(w.ClientHeight, 166 - 62);
  EXPECT_EQ(w.Image.Top, (74 - 64) / 2);
}

TEST(MessageWindow, MediumTextShrinksByWhatItDoesNotNeed) {
  TDMessages w(kWndWarning, true);
  w.text = Lines(5);
  w.FormShow(kMetric);
  EXPECT_EQ(w.lineCount, 5);
  EXPECT_EQ(w.textHeight, 5 * 13 + 6);
  EXPECT_EQ(w.shrink, 166 - 54 - 71);
  EXPECT_EQ(w.btWatchExit.Top, 136 - 41);
}

TEST(MessageWindow, LongTextMakesTheWindowGrow) {
  TDMessages w(kWndQuestion, true);
  w.text = Lines(20);
  w.FormShow(kMetric);
  EXPECT_EQ(w.textHeight, 20 * 13 + 6);
  EXPECT_EQ(w.shrink, 112 - 266);
  EXPECT_LT(w.shrink, 0);
  EXPECT_EQ(w.btYes.Top, 136 + 154);
  EXPECT_EQ(w.btNoWatch.Top, 136 + 154);
  EXPECT_EQ(w.Height, 190 + 154);
  // The text rectangle stays above the buttons.
  const platform::ui::WindowView v = w.FormPaint();
  EXPECT_LE(v.textRect.top + v.textRect.height, w.btYes.Top);
  EXPECT_GE(v.textRect.top, 0);
}

TEST(MessageWindow, AskBoxKeepsThePictureAboveTheBox) {
  TDMessages w(kWndAskBox, true);
  w.text = "q";
  w.FormShow(kMetric);
  // The box is the lowest control: 112 − 38 = 74 = picture height + 10.
  EXPECT_EQ(w.shrink, 38);
  EXPECT_EQ(w.Ask.Top, 74);
  EXPECT_EQ(w.btYes.Top, 98);
  EXPECT_EQ(w.btNoWatch.Top, 98);
}

TEST(MessageWindow, TildeLeftAlignsAndIsNotShown) {
  TDMessages w(kWndError, true);
  w.text = "~abc#def";
  w.FormShow(kMetric);
  EXPECT_FALSE(w.centred);
  const platform::ui::WindowView v = w.FormPaint();
  ASSERT_EQ(v.lines.size(), 2u);
  EXPECT_EQ(v.lines[0].text, "abc");
  EXPECT_EQ(v.lines[0].align, Align::kLeft);
  EXPECT_EQ(v.lines[1].align, Align::kLeft);

  TDMessages c(kWndError, true);
  c.text = "abc";
  c.FormShow(kMetric);
  EXPECT_EQ(c.FormPaint().lines.at(0).align, Align::kCentre);
}

TEST(MessageWindow, FormatBlocksSetTheLineTable) {
  TDMessages w(kWndError, true);
  w.text = "\x01Л\x01left#plain#\x01ПЖS12\x01right"_cp;
  w.FormShow(kMetric);
  ASSERT_EQ(w.lineCount, 3);
  EXPECT_EQ(w.lineFormat[0] & kFmtAlignMask, 1);
  EXPECT_EQ(w.lineFormat[1], 0);
  EXPECT_EQ(w.lineFormat[2] & kFmtAlignMask, 3);
  EXPECT_NE(w.lineFormat[2] & kFmtBold, 0);
  EXPECT_EQ(w.lineFormat[2] >> kFmtSizeShift, 12);
  const platform::ui::WindowView v = w.FormPaint();
  EXPECT_EQ(v.lines[0].text, "left");
  EXPECT_EQ(v.lines[0].align, Align::kLeft);
  EXPECT_EQ(v.lines[1].align, Align::kCentre);
  EXPECT_EQ(v.lines[2].text, "right");
  EXPECT_EQ(v.lines[2].align, Align::kRight);
  EXPECT_TRUE(v.lines[2].font.bold);
  EXPECT_EQ(v.lines[2].font.size, 12);
  // A 12-point line is 13 * 12 / 8 = 19 pixels high.
  EXPECT_EQ(w.textHeight, 13 + 13 + 19 + 6);
  // Line starts point into the text after the blocks.
  EXPECT_EQ(w.lineStart[0], 3);
  EXPECT_EQ(w.lineLength[0], 4);
}

TEST(MessageWindow, AtMostHundredLinesAreLaidOut) {
  TDMessages w(kWndError, true);
  w.text = Lines(150);
  w.FormShow(kMetric);
  EXPECT_EQ(w.lineCount, 100);
  EXPECT_EQ(w.textHeight, 100 * 13 + 6);
  EXPECT_EQ(w.FormPaint().lines.back().text, "line99");
}

TEST(MessageWindow, RedQuestionWindow) {
  TDMessages w(kWndQuestion, false);
  w.text = "sure?";
  w.FormShow(kMetric);
  const platform::ui::WindowView v = w.FormPaint();
  EXPECT_TRUE(v.red);
  EXPECT_EQ(v.background, TDMessages::kPureRed);
  EXPECT_EQ(v.textColour, 0xFFFFFFu);
  EXPECT_EQ(v.pictureIndex, 4);
  EXPECT_EQ(v.picture, platform::ui::Picture::kQuestion);
  EXPECT_TRUE(v.lines.at(0).font.bold);

  TDMessages n(kWndQuestion, true);
  n.FormShow(kMetric);
  EXPECT_EQ(n.FormPaint().background, TDMessages::kSkyBlue);
  EXPECT_EQ(n.PictureIndex, 1);
}

TEST(MessageWindow, PicturesAndButtonsByKind) {
  struct Case {
    std::uint8_t kind;
    int picture;
    std::vector<int> ids;  // visible buttons, left to right
  };
  const Case cases[] = {
      {kWndError, 0, {TDMessages::kIdWatchExit}},
      {kWndQuestion, 1, {TDMessages::kIdYes, TDMessages::kIdNoWatch}},
      {kWndWarning, 2, {TDMessages::kIdWatchExit}},
      {kWndChoice, 1, {TDMessages::kIdYes, TDMessages::kIdWatchExit, TDMessages::kIdNoWatch}},
      {kWndAskBox, 1, {TDMessages::kIdYes, TDMessages::kIdNoWatch}},
  };
  for (const Case& c : cases) {
    TDMessages w(c.kind, true);
    w.text = "t";
    w.FormShow(kMetric);
    const platform::ui::WindowView v = w.FormPaint();
    EXPECT_EQ(v.pictureIndex, c.picture) << int(c.kind);
    std::vector<int> ids;
    for (const auto& b : v.buttons) ids.push_back(b.id);
    EXPECT_EQ(ids, c.ids) << int(c.kind);
    EXPECT_EQ(v.checkBox.visible, c.kind == kWndAskBox);
  }
  // The three-way buttons: 50 wide, the middle one around its old centre.
  TDMessages w(kWndChoice, true);
  EXPECT_EQ(w.btYes.Width, 50);
  EXPECT_EQ(w.btWatchExit.Width, 50);
  EXPECT_EQ(w.btWatchExit.Left, 145);
  EXPECT_EQ(w.btNoWatch.Left, 276);
}

TEST_F(MsgTest, CaptionsFollowTheMessageLanguage) {
  SetLang(0);
  TDMessages u(kWndWarning, true);
  u.FormShow(kMetric);
  EXPECT_EQ(u.Caption, "     П о п е р е д ж е н н я  !"_cp.str());
  SetLang(1);
  TDMessages r(kWndChoice, true);
  r.FormShow(kMetric);
  EXPECT_EQ(r.Caption, "     З а п р о с  !"_cp.str());
  TDMessages other(9, true);
  other.FormShow(kMetric);
  EXPECT_EQ(other.Caption, "DMessages");
}

TEST_F(MsgTest, ChoiceClosedWithEscLeavesAnswerThree) {
  TDMessages w(kWndChoice, true);
  w.text = "pick";
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_EQ(w.answer, 3);
}

TEST_F(MsgTest, AskBoxReturnsTheBoxWhateverTheAnswer) {
  ui_.QueueButton(TDMessages::kIdNoWatch, true);
  TDMessages w(kWndAskBox, true);
  w.text = "again?";
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_TRUE(w.Ask.Checked);
}

class ViewButtonTest : public MsgTest {
 protected:
  ViewButtonTest()
      : drives_(std::vector<platform::FakeDriveOptions>{platform::FakeDriveOptions{'C', {}}}),
        env_(drives_.env()) {}
  void Write(std::string_view name, std::string_view content) {
    ASSERT_TRUE(qor::testing::WriteEnvFile(name, content));
  }
  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
};

TEST_F(ViewButtonTest, MissingProtocolShowsThePlainBoxAndKeepsTheWindow) {
  TDMessages w(kWndError, true);
  w.text = "failed";
  w.hasProtocol = true;
  w.errLog = "C:\\err.prt";
  ui_.QueueButton(TDMessages::kIdNoWatch);  // the view button of an error window
  EXPECT_EQ(w.ShowModal(), mrCancel);
  ASSERT_EQ(ui_.Shown().size(), 3u);
  EXPECT_EQ(ui_.Shown()[0].buttons.size(), 2u);
  EXPECT_EQ(ui_.Shown()[1].type, ShownItem::Type::kMessage);
  EXPECT_EQ(ui_.Shown()[1].text, "Нема ішформації для перегляду !"_cp.str());
  EXPECT_EQ(ui_.Shown()[2].type, ShownItem::Type::kWindow);
  EXPECT_FALSE(w.TimerEnabled);
  EXPECT_EQ(ViewPrt, nullptr);
}

TEST_F(ViewButtonTest, ViewerShowsTheErrorFileFirstAndSwitches) {
  SetLang(1);
  Write("C:\\err.prt", "E1\r\nE2\r\n");
  Write("C:\\war.prt", "W1\r\n");
  // Question window: the view button is the middle one.
  ui_.QueueButton(TDMessages::kIdWatchExit);
  ui_.QueueButton(TViewPrt::kIdWar);
  ui_.QueueButton(TViewPrt::kIdExit);
  ui_.QueueButton(TDMessages::kIdYes);
  EXPECT_TRUE(OutSelLog("q", 99, "C:\\err.prt", "C:\\war.prt"));
  EXPECT_EQ(ui_.Shown()[0].buttons.size(), 3u);
  ASSERT_EQ(ui_.Shown().size(), 4u);
  const ShownItem& first = ui_.Shown()[1];
  EXPECT_EQ(first.type, ShownItem::Type::kViewer);
  EXPECT_EQ(first.text, TViewPrt::Title("C:\\err.prt") + "\r\nE1\r\nE2\r\n");
  EXPECT_EQ(first.caption, TViewPrt::Title("C:\\err.prt"));
  EXPECT_EQ(first.buttons.size(), 3u);
  EXPECT_EQ(ui_.Shown()[2].caption, TViewPrt::Title("C:\\war.prt"));
  EXPECT_EQ(ui_.Shown()[2].text, TViewPrt::Title("C:\\war.prt") + "\r\nW1\r\n");
  EXPECT_EQ(ui_.Shown()[3].type, ShownItem::Type::kWindow);
  EXPECT_EQ(ViewPrt, nullptr);
}

}  // namespace
}  // namespace qor::messages
