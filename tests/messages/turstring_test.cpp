// Bilingual strings: buffer sizes, parts, records and bounds.
#include "messages/turstring.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"

namespace qor::messages {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(URStringBuffer, SizeIsAMultipleOf32AndReusedWhileItFits) {
  EXPECT_EQ(URString::SizeFor(0), 32u);
  EXPECT_EQ(URString::SizeFor(25), 32u);
  EXPECT_EQ(URString::SizeFor(26), 64u);  // 26 + 6 = 32 is not smaller than 32
  EXPECT_EQ(URString::SizeFor(100), 128u);
  URString s;
  EXPECT_EQ(s.BufferSize(), 0u);
  s.SRUText(std::string(20, 'r'));
  EXPECT_EQ(s.BufferSize(), 32u);
  s.SUKText("12345");  // 25 + 6 < 32: same buffer
  EXPECT_EQ(s.BufferSize(), 32u);
  s.SUKText("123456");  // 26 + 6 = 32: a new buffer
  EXPECT_EQ(s.BufferSize(), 64u);
  EXPECT_EQ(s.Buffer()[0] | (s.Buffer()[1] << 8), 64);
}

TEST(URStringParts, SettingOnePartKeepsTheOther) {
  URString s;
  s.SUKText("Так"_cp);
  s.SRUText("Да"_cp);
  s.SRUText(std::string(100, 'R'));
  EXPECT_EQ(s.GUKText(), "Так"_cp.str());
  EXPECT_EQ(s.GRUText(), std::string(100, 'R'));
  s.SRUText("x");
  EXPECT_EQ(s.GUKText(), "Так"_cp.str());
  EXPECT_EQ(s.GRUText(), "x");
  EXPECT_EQ(s.GRULen(), 1u);
  EXPECT_EQ(s.GUKLen(), 3u);
  EXPECT_EQ(s.GLen(2), 4u);
  EXPECT_EQ(s.GText(1), "x");
  EXPECT_EQ(s.GText(0), "Так"_cp.str());
  EXPECT_EQ(s.GxText(), "\x04x\x05Так"_cp.str());
  EXPECT_EQ(s.GcText(), "^x&Так"_cp.str());
  EXPECT_EQ(s.GURStr(), "x");
  EXPECT_EQ(s.GStr(0), "Так"_cp.str());
}

TEST(URStringParts, PackedTextsSetBothParts) {
  URString s;
  s.SText(2, "\x05uk\x04ru");
  EXPECT_EQ(s.GRUText(), "ru");
  EXPECT_EQ(s.GUKText(), "uk");
  s.ScText("^ru2&uk2");
  EXPECT_EQ(s.GRUText(), "ru2");
  EXPECT_EQ(s.GUKText(), "uk2");
  s.SxText("neutral");
  EXPECT_EQ(s.GRUText(), "neutral");
  EXPECT_EQ(s.GUKText(), "neutral");
  s.SStr(0, nullptr);
  EXPECT_TRUE(s.GIsEmpty(0));
  EXPECT_FALSE(s.GIsEmpty(2));
  s.SIsEmpty(1, true);
  EXPECT_TRUE(s.GIsEmpty(2));
  EXPECT_NE(s.BufferSize(), 0u);
  s.SIsEmpty(2, true);
  EXPECT_EQ(s.BufferSize(), 0u);
}

TEST(URStringRecords, PopWritesLengthsAndTexts) {
  URString s;
  s.SRUText("abc");
  s.SUKText("de");
  std::array<std::uint8_t, 16> rec{};
  rec.fill(0xEE);
  EXPECT_EQ(s.Pop(rec), 9u);
  EXPECT_EQ(std::vector<std::uint8_t>(rec.begin(), rec.begin() + 10),
            (std::vector<std::uint8_t>{3, 0, 2, 0, 'a', 'b', 'c', 'd', 'e', 0xEE}));
  // Too small a record: nothing written.
  std::array<std::uint8_t, 8> small{};
  small.fill(0xEE);
  EXPECT_EQ(s.Pop(small), 0u);
  EXPECT_EQ(small[0], 0xEE);
}

TEST(URStringRecords, PopOfANeverSetStringWritesZeroLengths) {
  URString s;
  std::array<std::uint8_t, 4> rec{};
  rec.fill(0xEE);
  EXPECT_EQ(s.Pop(rec), 4u);
  EXPECT_EQ(rec, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(URStringRecords, PushReadsARecordAndStaysInsideIt) {
  URString s;
  const auto rec =
      Bytes(std::string("\x02\x00\x03\x00"
                        "abxyz"
                        "tail",
                        13));
  EXPECT_EQ(s.Push(rec), 9u);
  EXPECT_EQ(s.GRUText(), "ab");
  EXPECT_EQ(s.GUKText(), "xyz");
  // A null record: empty string, 4 consumed.
  EXPECT_EQ(s.Push({}), 4u);
  EXPECT_TRUE(s.GIsEmpty(2));
  // Lengths that run past the given bytes: nothing read, nothing consumed.
  const auto cut =
      Bytes(std::string("\x10\x00\x10\x00"
                        "ab",
                        6));
  s.SRUText("keep");
  EXPECT_EQ(s.Push(cut), 0u);
  EXPECT_TRUE(s.GIsEmpty(2));
  EXPECT_EQ(s.Push(Bytes("\x01")), 0u);
}

TEST(URStringRecords, RecordTextHasBothMarkers) {
  const auto rec =
      Bytes(std::string("\x00\x00\x02\x00"
                        "uk",
                        6));
  EXPECT_EQ(S_URStr::GText(rec), "\x04\x05uk");
  EXPECT_EQ(S_URStr::Size(rec), 6u);
  std::array<std::uint8_t, 8> out{};
  EXPECT_EQ(S_URStr::SText("\x04ru\x05uk", out), 8u);
  EXPECT_EQ(S_URStr::GText(out), "\x04ru\x05uk");
  std::array<std::uint8_t, 7> small{};
  EXPECT_EQ(S_URStr::SText("\x04ru\x05uk", small), 0u);
  EXPECT_EQ(S_URStr::GText(std::span<const std::uint8_t>(out.data(), 5)), "");
}

TEST(URStringBuffers, AssignmentFromABufferIsBoundedByItsSizeAndTheSpan) {
  // Size field 12, Russian 3, Ukrainian 9 (overruns the 12-byte buffer).
  const auto buf =
      Bytes(std::string("\x0C\x00\x03\x00\x09\x00"
                        "abcdef"
                        "ZZZZZZZ",
                        19));
  URString s;
  s.AssignBuffer(buf);
  EXPECT_EQ(s.GRUText(), "abc");
  EXPECT_EQ(s.GUKText(), "def");
  // The span shorter than the size field.
  s.AssignBuffer(std::span<const std::uint8_t>(buf.data(), 8));
  EXPECT_EQ(s.GRUText(), "ab");
  EXPECT_EQ(s.GUKText(), "");
  s.AssignBuffer(std::span<const std::uint8_t>(buf.data(), 3));
  EXPECT_TRUE(s.GIsEmpty(2));
  // Round trip through our own buffer.
  URString t;
  t.SRUText("ru");
  t.SUKText("uk");
  URString u;
  u.AssignBuffer(t.Buffer());
  EXPECT_EQ(u, t);
}

TEST(URStringCompare, EqualWhenBothPartsAreEqual) {
  URString a, b, empty1, empty2;
  a.SRUText("x");
  a.SUKText("y");
  b.SxText("\x05y\x04x");
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a.Compare(b));
  b.SUKText("z");
  EXPECT_FALSE(a == b);
  empty2.SRUText("gone");
  empty2.SRUText("");
  EXPECT_TRUE(empty1 == empty2);  // no buffer and an emptied buffer
  URString copy(a);
  EXPECT_EQ(copy, a);
  EXPECT_NE(copy.Buffer().data(), a.Buffer().data());
  URString none;
  URString noneCopy(none);
  EXPECT_EQ(noneCopy.BufferSize(), 0u);
  copy = none;
  EXPECT_EQ(copy.BufferSize(), 0u);
}

TEST(URStringLimits, PartsLongerThanARecordCanHoldAreCut) {
  URString s;
  s.SRUText(std::string(70000, 'r'));
  s.SUKText(std::string(70000, 'u'));
  EXPECT_EQ(s.GRULen(), 0xFFFFu);
  EXPECT_EQ(s.GUKLen(), 0xFFFFu);
  std::vector<std::uint8_t> rec(4 + 2 * 0xFFFF);
  EXPECT_EQ(s.Pop(rec), rec.size());
  URString t;
  EXPECT_EQ(t.Push(rec), rec.size());
  EXPECT_EQ(t, s);
}

}  // namespace
}  // namespace qor::messages
