// Tests of the conversions between the record form and the structure form: round trips
// with texts and bilingual strings, emptying, copying, offsets and records that run short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"
#include "schema/sotitle.hpp"
#include "schema/stru.hpp"

namespace qor::schema {
namespace {

using qor::operator""_cp;
using Bytes = std::vector<std::uint8_t>;

// Builds record bytes.
struct Rec {
  Bytes b;
  Rec& Raw(std::initializer_list<std::uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Rec& Text(std::string_view t) {
    b.push_back(static_cast<std::uint8_t>(t.size()));
    b.push_back(static_cast<std::uint8_t>(t.size() >> 8));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  Rec& RU(std::string_view rus, std::string_view ukr) {
    for (const std::size_t n : {rus.size(), ukr.size()}) {
      b.push_back(static_cast<std::uint8_t>(n));
      b.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    b.insert(b.end(), rus.begin(), rus.end());
    b.insert(b.end(), ukr.begin(), ukr.end());
    return *this;
  }
};

// Fields 2, 5 x 3, 1, 1, 3: runs "=" 7, "<" 2, "=" 8; texts in the slots at 7 and 11.
So_Title Example() {
  So_Title t;
  for (const So_Ops op : {So_Ops{2}, So_Ops{5, 3}, So_Ops{1}, So_Ops{1}, So_Ops{3}}) t.SIsSoOps(op);
  t.CreateFastOps();
  return t;
}

Bytes ExampleRecord(std::string_view a, std::string_view b) {
  return Rec()
      .Raw({0x11, 0x22, 0x33, 0x44, 1, 2, 3})
      .Text(a)
      .Text(b)
      .Raw({8, 7, 6, 5, 4, 3, 2, 1})
      .b;
}

// Title word and an int; two bilingual strings; a text; a byte. Runs made by hand.
So_Title Bilingual() {
  So_Title t;
  t.NumOps = 77;
  for (const So_Ops op : {So_Ops{19}, So_Ops{2}, So_Ops{10}, So_Ops{10}, So_Ops{1}, So_Ops{5}}) {
    t.SIsSoOps(op);
  }
  t.Fast = {{'>', 6}, {'?', 2}, {'<', 1}, {'=', 1}};
  return t;
}

messages::URString RU(std::string_view rus, std::string_view ukr) {
  messages::URString s;
  s.SRUText(rus);
  s.SUKText(ukr);
  return s;
}

TEST(Conversion, ExampleRoundTripsWithTexts) {
  const std::pair<std::string, std::string> cases[] = {{"hello", "world"},
                                                       {"", ""},
                                                       {"x", ""},
                                                       {"", "Привіт, світ"_cp},
                                                       {std::string(300, 'q'), "z"}};
  const So_Title t = Example();
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(a + "|" + b);
    const Bytes rec = ExampleRecord(a, b);
    TStru stru(t);
    ASSERT_EQ(t.Buf2Stru(stru, rec), 23u);
    EXPECT_EQ(stru.GAnsi(7), a);
    EXPECT_EQ(stru.GAnsi(11), b);
    EXPECT_EQ(stru.Bytes()[0], 0x11);
    EXPECT_EQ(stru.Bytes()[6], 3);
    EXPECT_EQ(stru.Bytes()[15], 8);
    EXPECT_EQ(stru.Bytes()[22], 1);
    EXPECT_EQ(t.LenBufForStru(stru), rec.size());
    Bytes out(rec.size() + 5, 0xCC);
    ASSERT_EQ(t.Stru2Buf(out, stru), rec.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + rec.size()), rec);
    EXPECT_EQ(out[rec.size()], 0xCC);  // nothing written behind the record
  }
}

TEST(Conversion, EmptyTextWritesTwoBytes) {
  const So_Title t = Example();
  TStru stru(t);
  stru.SAnsi(7, "abc");
  EXPECT_EQ(t.LenBufForStru(stru), 7u + 5 + 2 + 8);
  Bytes out(22);
  ASSERT_EQ(t.Stru2Buf(out, stru), 22u);
  EXPECT_EQ(out[12], 0);
  EXPECT_EQ(out[13], 0);
  EXPECT_EQ(t.Stru2Buf({}, stru), 22u);  // no record: measures only
}

TEST(Conversion, BilingualStringsAndTheTitleWordRoundTrip) {
  const So_Title t = Bilingual();
  ASSERT_EQ(t.StruExtent(), 19u);
  ASSERT_EQ(t.LenStru, 19);
  const Bytes rec =
      Rec().Raw({1, 2, 3, 4}).RU("Да"_cp, "Так"_cp).RU("", "тільки"_cp).Text("txt").Raw({9}).b;
  TStru stru(t);
  t.StruEmpty(stru);
  ASSERT_EQ(t.Buf2Stru(stru, rec), 19u);
  EXPECT_EQ(stru.Bytes()[0], 77);  // the title word is not part of the record
  EXPECT_EQ(stru.Bytes()[2], 1);
  EXPECT_EQ(stru.Bytes()[5], 4);
  EXPECT_TRUE(stru.GRUStr(6).Compare(RU("Да"_cp, "Так"_cp)));
  EXPECT_TRUE(stru.GRUStr(10).Compare(RU("", "тільки"_cp)));
  EXPECT_EQ(stru.GAnsi(14), "txt");
  EXPECT_EQ(stru.Bytes()[18], 9);
  ASSERT_EQ(t.LenBufForStru(stru), rec.size());
  Bytes out(rec.size());
  ASSERT_EQ(t.Stru2Buf(out, stru), rec.size());
  EXPECT_EQ(out, rec);

  TStru empty(t);
  t.StruEmpty(empty);
  Bytes blank(t.LenBufForStru(empty));
  ASSERT_EQ(t.Stru2Buf(blank, empty), 4u + 4 + 4 + 2 + 1);  // empty strings: zero lengths
  EXPECT_EQ(blank, Bytes(15, 0));
}

TEST(Conversion, StruEmptyWritesTheTitleNumberAndReleasesTexts) {
  So_Title t = Bilingual();
  TStru stru(t);
  std::memset(stru.Bytes().data(), 0xAB, stru.Size());
  stru.SAnsi(14, "old");
  stru.SRUStr(6, RU("a", "b"));
  ASSERT_EQ(t.StruEmpty(stru), 19u);
  EXPECT_EQ(stru.Bytes()[0], 77);
  EXPECT_EQ(stru.Bytes()[1], 0);
  for (std::size_t i = 2; i < stru.Size(); ++i) EXPECT_EQ(stru.Bytes()[i], 0) << i;
  EXPECT_EQ(stru.TextCount(), 0u);
  t.NumOps = 0x4123;  // written as a layout number: bit 14 cleared
  t.StruEmpty(stru);
  EXPECT_EQ(stru.Bytes()[0], 0x23);
  EXPECT_EQ(stru.Bytes()[1], 0x01);

  const So_Title plain = Example();  // no IsTitle: nothing written
  TStru p(plain);
  p.Bytes()[0] = 5;
  plain.StruEmpty(p);
  EXPECT_EQ(p.Bytes()[0], 0);
}

TEST(Conversion, CopyStruDuplicatesTexts) {
  const So_Title t = Bilingual();
  TStru src(t);
  t.StruEmpty(src);
  src.Bytes()[3] = 42;
  src.SAnsi(14, "text");
  src.SRUStr(10, RU("р", "у"));
  TStru dst(t);
  dst.SAnsi(14, "stale");
  ASSERT_EQ(t.CopyStru(dst, src), 19u);
  EXPECT_EQ(dst, src);
  src.SAnsi(14, "changed");
  src.SRUStr(10, RU("x", ""));
  EXPECT_EQ(dst.GAnsi(14), "text");
  EXPECT_TRUE(dst.GRUStr(10).Compare(RU("р", "у")));
  EXPECT_EQ(t.CopyStru(dst, dst), 19u);  // onto itself: unchanged
  EXPECT_EQ(dst.GAnsi(14), "text");
  TStru small(10);
  EXPECT_EQ(t.CopyStru(small, src), 0u);
}

TEST(Conversion, TooSmallRecordIsNotWritten) {
  const So_Title t = Example();
  TStru stru(t);
  stru.SAnsi(7, "abcdef");
  const std::uint32_t need = t.LenBufForStru(stru);
  Bytes out(need - 1, 0xCC);
  EXPECT_EQ(t.Stru2Buf(out, stru), 0u);
  EXPECT_EQ(out, Bytes(need - 1, 0xCC));
}

TEST(Conversion, TextsLongerThanARecordCanHoldAreCut) {
  const So_Title t = Example();
  TStru stru(t);
  stru.SAnsi(7, std::string(70000, 'w'));
  EXPECT_EQ(t.LenBufForStru(stru), 7u + 2 + 65535 + 2 + 8);
  Bytes out(t.LenBufForStru(stru));
  ASSERT_EQ(t.Stru2Buf(out, stru), out.size());
  EXPECT_EQ(out[7], 0xFF);
  EXPECT_EQ(out[8], 0xFF);
  TStru back(t);
  ASSERT_EQ(t.Buf2Stru(back, out), 23u);
  EXPECT_EQ(back.GAnsi(7), std::string(65535, 'w'));
}

// Every prefix of a record is read without passing its end; what it holds is kept and
// the fields it does not reach are emptied.
TEST(Conversion, ShortRecordsAreNotReadPastTheirEnd) {
  const So_Title t = Bilingual();
  const Bytes full = Rec().Raw({1, 2, 3, 4}).RU("ab", "cd").RU("e", "").Text("txt").Raw({9}).b;
  TStru ref(t);
  ASSERT_EQ(t.Buf2Stru(ref, full), 19u);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes part(full.begin(), full.begin() + cut);  // exact size: ASan sees overreads
    TStru stru(t);
    t.StruEmpty(stru);
    stru.SAnsi(14, "stale");
    stru.Bytes()[18] = 0x5A;
    const std::uint32_t got = t.Buf2Stru(stru, part);
    EXPECT_LT(got, 19u);
    EXPECT_EQ(stru.GAnsi(14), cut >= 4 + 8 + 5 + 5 ? "txt" : "");
    EXPECT_EQ(stru.Bytes()[18], 0);
    EXPECT_EQ(stru.Bytes()[0], 77);  // the title word stays
    EXPECT_EQ(stru.Bytes()[5], cut >= 4 ? 4 : 0);
    EXPECT_EQ(stru.GRUStr(6).Compare(ref.GRUStr(6)), cut >= 4 + 8);
    EXPECT_EQ(stru.GRUStr(6).GIsEmpty(messages::kLangBoth), cut < 4 + 8);
  }
}

TEST(Conversion, LengthWordsClaimingMoreThanTheRecordHolds) {
  const So_Title t = Example();
  const Bytes cases[] = {
      Rec().Raw({1, 2, 3, 4, 5, 6, 7}).Raw({0xFF, 0xFF, 'a', 'b'}).b,
      Rec().Raw({1, 2, 3, 4, 5, 6, 7}).Text("ab").Raw({3, 0, 'x'}).b,
      Rec().Raw({1, 2, 3, 4, 5, 6, 7}).Text("ab").Text("cd").Raw({1, 2, 3}).b,
  };
  for (const Bytes& rec : cases) {
    TStru stru(t);
    EXPECT_LT(t.Buf2Stru(stru, rec), 23u);
    EXPECT_EQ(stru.Bytes()[0], 1);
  }
  const So_Title b = Bilingual();
  const Bytes ru = Rec().Raw({1, 2, 3, 4}).Raw({0x10, 0, 0x10, 0, 'a'}).b;
  TStru stru(b);
  EXPECT_EQ(b.Buf2Stru(stru, ru), 6u);
}

TEST(Conversion, BadRunListsAndSmallStructuresAreLeftAlone) {
  So_Title bad = Example();
  bad.Fast.push_back({'!', 1});
  TStru stru(bad);
  stru.Bytes()[0] = 0x77;
  const Bytes rec = ExampleRecord("a", "b");
  EXPECT_FALSE(bad.StruExtent());
  EXPECT_EQ(bad.Buf2Stru(stru, rec), 0u);
  EXPECT_EQ(bad.StruEmpty(stru), 0u);
  EXPECT_EQ(bad.LenBufForStru(stru), 0u);
  EXPECT_EQ(stru.Bytes()[0], 0x77);
  So_Title shortTitle;
  shortTitle.Fast = {{'>', 1}};
  EXPECT_FALSE(shortTitle.StruExtent());

  const So_Title t = Example();
  TStru small(22);
  EXPECT_EQ(t.Buf2Stru(small, rec), 0u);
  Bytes out(64);
  EXPECT_EQ(t.Stru2Buf(out, small), 0u);
}

TEST(Conversion, BufEmptyZeroesTheEmptyRecordSize) {
  const So_Title t = Example();
  ASSERT_EQ(t.LenEmptyRec, 19);
  Bytes rec(25, 0xEE);
  EXPECT_EQ(t.BufEmpty(rec), 19u);
  EXPECT_EQ(Bytes(rec.begin(), rec.begin() + 19), Bytes(19, 0));
  EXPECT_EQ(rec[19], 0xEE);
  Bytes small(18, 0xEE);
  EXPECT_EQ(t.BufEmpty(small), 0u);
  EXPECT_EQ(small, Bytes(18, 0xEE));
  TStru stru(t);
  EXPECT_EQ(t.Buf2Stru(stru, std::span(rec).first(19)), 23u);  // an empty record reads back
}

TEST(Conversion, FieldOffsetsInBothForms) {
  const So_Title t = Example();
  EXPECT_EQ(t.StruOfs(), (std::vector<std::uint32_t>{0, 4, 7, 11, 15}));
  const Bytes rec = ExampleRecord("hello", "");
  EXPECT_EQ(t.BufOfs(rec), (std::vector<std::uint32_t>{0, 4, 7, 14, 16}));
  EXPECT_EQ(t.BufOfs(std::span(rec).first(15)), (std::vector<std::uint32_t>{0, 4, 7}));
  EXPECT_EQ(t.BufOfs(std::span(rec).first(rec.size() - 1)),
            (std::vector<std::uint32_t>{0, 4, 7, 14}));
  EXPECT_TRUE(t.BufOfs({}).empty());
}

}  // namespace
}  // namespace qor::schema
