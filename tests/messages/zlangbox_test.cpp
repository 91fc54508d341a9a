// Bilingual captions: property boxes, switching, the change handler and "#" captions.
#include "messages/zlangbox.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1251.hpp"

namespace qor::messages {
namespace {

TEST(LangBox, StartsInTheInterfaceLanguageAndKeepsTheOtherText) {
  TZMLButton b;
  EXPECT_EQ(b.CaptionL.Lang(), elg_Ukr);
  b.CaptionL.SetLUkr("Вихід"_cp);
  b.CaptionL.SetLRus("Выход"_cp);
  EXPECT_EQ(b.Caption(), "Вихід"_cp.str());  // the current language goes to the property
  EXPECT_EQ(b.CaptionL.LRus(), "Выход"_cp.str());
  EXPECT_EQ(b.CaptionL.CurText(), "Вихід"_cp.str());
  EXPECT_EQ(b.CaptionL.RText(elg_End), "Вихід"_cp.str());
}

TEST(LangBox, SwitchingExchangesTheTexts) {
  TZMLButton b;
  b.SetCaptions("Да"_cp, "Так"_cp);
  b.CaptionL.WLang(elg_Rus);
  EXPECT_EQ(b.CaptionL.Lang(), elg_Rus);
  EXPECT_EQ(b.Caption(), "Да"_cp.str());
  EXPECT_EQ(b.CaptionL.LUkr(), "Так"_cp.str());
  b.CaptionL.WLang(elg_End);  // read as Russian: nothing changes
  EXPECT_EQ(b.Caption(), "Да"_cp.str());
  b.CaptionL.SetLang(elg_Ukr);
  EXPECT_EQ(b.Caption(), "Так"_cp.str());
}

TEST(LangBox, HandlerSeesSwitchesAndMayRefuse) {
  TZMLButton b;
  b.SetCaptions("Да"_cp, "Так"_cp);
  std::vector<int> seen;
  bool refuse = true;
  b.OnLangChange = [&](TZLangBox& box, ELang lang, bool& no, std::string& text) {
    seen.push_back(lang);
    EXPECT_EQ(&box, &b.CaptionL);
    if (lang == elg_Rus) {
      EXPECT_EQ(text, "Да"_cp.str());
    }
    no = refuse;
  };
  b.CaptionL.WLang(elg_Rus);
  EXPECT_EQ(b.CaptionL.Lang(), elg_Ukr);  // refused
  EXPECT_EQ(b.Caption(), "Так"_cp.str());
  refuse = false;
  b.CaptionL.WLang(elg_Rus);
  EXPECT_EQ(b.Caption(), "Да"_cp.str());
  EXPECT_EQ(seen, (std::vector<int>{elg_Rus, elg_Rus}));
}

TEST(LangBox, NoHandlerCallWhileLoadingOrOnTheFirstSwitchAfterInit) {
  TZMLButton b;
  b.SetCaptions("Да"_cp, "Так"_cp);
  int calls = 0;
  b.OnLangChange = [&](TZLangBox&, ELang, bool&, std::string&) { ++calls; };
  b.CaptionL.Init();
  EXPECT_EQ(calls, 1);  // Init shows the current text to the handler
  b.CaptionL.WLang(elg_Rus);
  EXPECT_EQ(calls, 1);  // first switch after Init
  EXPECT_EQ(b.Caption(), "Да"_cp.str());
  b.CaptionL.WLang(elg_Ukr);
  EXPECT_EQ(calls, 2);
  b.Loading_ = true;
  b.CaptionL.WLang(elg_Rus);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(b.Caption(), "Да"_cp.str());
}

TEST(LangBox, InitWritesBackUnlessRefused) {
  TZCheckBox c;
  c.SetCaptions("ру"_cp, "ук"_cp);
  c.OnLangChange = [](TZLangBox&, ELang, bool& no, std::string& text) {
    text = "changed";
    no = false;
  };
  c.CaptionL.Init();
  EXPECT_EQ(c.Caption(), "changed");
  c.OnLangChange = [](TZLangBox&, ELang, bool& no, std::string& text) {
    text = "ignored";
    no = true;
  };
  c.CaptionL.Init();
  EXPECT_EQ(c.Caption(), "changed");
}

TEST(MLButton, HashIsALineBreak) {
  TZMLButton b;
  b.SetCaption("one");
  EXPECT_FALSE(b.MultiLine());
  b.CaptionL.SetCurText("two#lines");
  EXPECT_TRUE(b.MultiLine());
  EXPECT_EQ(b.Caption(), "two#lines");
  EXPECT_EQ(b.DisplayCaption(), "two\nlines");
  EXPECT_EQ(b.CaptionL.CurText(), "two#lines");
}

TEST(LangBox, HintBoxIsIndependent) {
  TZMLButton b;
  b.HintL.SetLUkr("підказка"_cp);
  b.HintL.SetLRus("подсказка"_cp);
  b.CaptionL.SetLUkr("кнопка"_cp);
  EXPECT_EQ(b.Hint(), "підказка"_cp.str());
  b.HintL.WLang(elg_Rus);
  EXPECT_EQ(b.Hint(), "подсказка"_cp.str());
  EXPECT_EQ(b.Caption(), "кнопка"_cp.str());
}

}  // namespace
}  // namespace qor::messages
