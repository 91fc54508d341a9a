// Tests of reading record chains: simple files, deleted records, scrambled files, and
// damaged files that must end in an error naming the file, never a hang or a bad read.
#include <gtest/gtest.h>

#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/kod.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

constexpr const char* kName = "C:\\r.bf";

using ReadTest = RecTest;

// Reads from the current position until WRead returns false.
std::vector<std::string> ReadAll(WFile& f) {
  std::vector<std::string> out;
  WRec rec;
  while (f.WRead(rec)) out.push_back(Text(rec));
  return out;
}

TEST_F(ReadTest, SimpleFileOfOnlyAMarkerIsEmpty) {
  env.Put(kName, Eof());
  WFile f(kName, zfmRead);
  WRec rec;
  EXPECT_FALSE(f.WRead(rec));
  // With no record read, the position stays at 0.
  EXPECT_EQ(f.Position(), 0u);
}

TEST_F(ReadTest, SimpleFileWrittenWithModeTwoEndsWithTheMarker) {
  {
    WFile f(kName, zfmCreate);
    // The first record goes to 0 and the second to 9 = 7 + 2; WWrite of a string stores its 2-byte
    // length before the text, as the expected bytes below show.
    EXPECT_EQ(f.WWrite(0, 2, "ab"), 0u);
    EXPECT_EQ(f.WWrite("xyz"), 9u);
  }
  Bytes expected = Record(0, EmptyAdr, B("ab"));
  Append(expected, Record(0, EmptyAdr, Bytes{3, 0, 'x', 'y', 'z'}));
  Append(expected, Eof());
  // The marker is written when the file is destroyed.
  EXPECT_EQ(env.Get(kName), expected);
}

TEST_F(ReadTest, AppendModeOverwritesTheMarker) {
  {
    WFile f(kName, zfmCreate);
    f.WWrite(0, 1, "a");
  }
  {
    WFile f(kName, zfmAppend);
    f.WWrite(0, 1, "b");
  }
  WFile f(kName, zfmRead);
  EXPECT_EQ(ReadAll(f), (std::vector<std::string>{"a", "b"}));
}

// Append mode looks for the marker on open; without one it raises 10 and leaves the bytes as they
// were.
TEST_F(ReadTest, AppendModeRefusesAFileWithoutMarker) {
  env.Put(kName, Record(0, EmptyAdr, B("no marker here")));
  const Bytes before = env.Get(kName);
  EXPECT_EQ(Raised([&] { WFile f(kName, zfmAppend); }).Number(), 10);
  EXPECT_EQ(env.Get(kName), before);
}

// A deleted record whose next is EmptyAdr is stepped over; the one with next 40 sends reading to
// 40, so the record at 32 is never returned.
TEST_F(ReadTest, DeletedRecordsAreSteppedOverOrRedirect) {
  // a, deleted (step over), b -> jumps over c (deleted with next), d, marker
  Bytes file = Record(0, EmptyAdr, B("a"));      // 0..8
  Append(file, Record(0x80, EmptyAdr, B("x")));  // 8..16
  Append(file, Record(0, EmptyAdr, B("b")));     // 16..24
  Append(file, Record(0x81, 40, B("c")));        // 24..32 deleted, next -> 40
  Append(file, Record(0, EmptyAdr, B("?")));     // 32..40 bypassed
  Append(file, Record(0, EmptyAdr, B("d")));     // 40..48
  Append(file, Eof());
  env.Put(kName, file);
  WFile f(kName, zfmRead);
  EXPECT_EQ(ReadAll(f), (std::vector<std::string>{"a", "b", "d"}));
}

// The cursor form reads at the cursor and moves it on by 7 + 5 = 12; WReadPrefix then fills type
// and length from the next record, "second", and the later WRead finds the marker.
TEST_F(ReadTest, CursorFormAndPrefixRead) {
  Bytes file = Record(0, EmptyAdr, B("first"));
  Append(file, Record(5, EmptyAdr, B("second")));
  Append(file, Eof());
  env.Put(kName, file);
  WFile f(kName, zfmRead);
  std::uint32_t cursor = 0;
  WRec rec;
  ASSERT_TRUE(f.WRead(rec, cursor));
  EXPECT_EQ(cursor, 12u);
  ASSERT_TRUE(f.WReadPrefix(rec));
  EXPECT_EQ(rec.type, 5);
  EXPECT_EQ(rec.len, 6);
  EXPECT_EQ(rec.data[0], 's');
  EXPECT_FALSE(f.WRead(rec));
  // 25 = 12 + 7 + 6 is where the marker starts, so reading there returns false.
  EXPECT_FALSE(f.WRead(rec, cursor = 25));
}

TEST_F(ReadTest, ScrambledCompositeReadsPlain) {
  const int s = 5;
  // These globals are changed for this test and set back at its end, so later tests see the old
  // values.
  const auto savedH = FikAdrHeader;
  const auto savedL = FikAdrLogInfo;
  FikAdrHeader = 0x1111;
  FikAdrLogInfo = 0x2222;
  // Two logical files make the header 8 bytes and the table 16, so records start at 24.
  Bytes file = Composite({{"hello", "world"}, {}});
  // Scramble it as the product stores it.
  KodDekodXor(file.data(), 8, HeaderKey(s));
  KodDekodXor(file.data() + 8, 16, LogInfoKey(s));
  for (std::uint32_t p = 24; p < file.size();) {
    const std::uint32_t len = file[p + 5] | (file[p + 6] << 8);
    KodDekodXor(file.data() + p, 7, RecordKey(p, s));
    KodDekodXor(file.data() + p + 7, len, RecordKey(p, s));
    p += 7 + len;
  }
  env.Put(kName, file);
  // Opened with the same value s, the file reads back plain.
  WFile f(kName, s);
  EXPECT_EQ(f.Header().count, 2u);
  f.WOpen_file(0);
  EXPECT_EQ(ReadAll(f), (std::vector<std::string>{"hello", "world"}));
  f.WOpen_file(1);
  EXPECT_TRUE(ReadAll(f).empty());
  FikAdrHeader = savedH;
  FikAdrLogInfo = savedL;
}

// --- damaged files ---

struct Damage {
  const char* what;
  Bytes file;
  bool composite;
  int number;
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.what;
}

std::vector<Damage> DamageCases() {
  const Bytes a = Record(0, EmptyAdr, B("a"));
  // Numbers: 10 for bad addresses, cycles and a missing marker, 9 for length 0, 11 for a length
  // past the limit or the file end, 2 for a header that cannot fit; 0x21, 0x4E is 20001
  // little-endian, matching the data that follows, and a count of 0x40000000 needs a table of 8
  // GiB.
  return {
      {"live record pointing back to itself", Join({Record(0, 0, B("a")), Eof()}), false, 10},
      {"two live records pointing at each other",
       Join({Record(0, 8, B("a")), Record(0, 0, B("b")), Eof()}), false, 10},
      {"deleted record pointing to itself", Join({Record(0x80, 0, B("a")), Eof()}), false, 10},
      {"deleted records in a cycle",
       Join({Record(0x80, 8, B("a")), Record(0x80, 0, B("b")), Eof()}), false, 10},
      {"next beyond the end", Join({Record(0, 1000, B("a")), Eof()}), false, 10},
      {"length zero", Join({Record(0, EmptyAdr, Bytes{}), Eof()}), false, 9},
      {"length above the limit",
       Join({Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x4E}, Bytes(20001, 'x'), Eof()}), false, 11},
      {"length past the end of the file",
       Join({Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 100, 0}, B("short")}), false, 11},
      {"header cut short", Join({a, Bytes{0, 0xFF, 0xFF}}), false, 10},
      {"no end marker", a, false, 10},
      {"count too large for the file", Header(24, 0x40000000, {{16, 8}}), true, 2},
      {"file shorter than a header", Bytes{1, 2, 3}, true, 2},
      {"dataEnd inside the table", Join({Header(8, 2, {{24, 8}, {24, 8}}), Eof()}), true, 2},
      {"dataEnd past the end of the file", Join({Header(1000, 1, {{16, 8}}), a}), true, 10},
      {"start beyond dataEnd", Join({Header(24, 1, {{900, 8}}), Eof()}), true, 10},
      {"chain loops inside a composite",
       Join({Header(32, 1, {{16, 16}}), Record(0, 16, B("a")), Eof()}), true, 10},
  };
}

class Damaged : public RecTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(Damaged, RaisesAnErrorNamingTheFile) {
  const Damage& d = GetParam();
  env.Put(kName, d.file);
  const auto e = Raised([&] {
    // Composites open read-only, since opening one for writing can already refuse a bad header
    // with 2.
    std::unique_ptr<WFile> f = d.composite ? std::make_unique<WFile>(kName, true)
                                           : std::make_unique<WFile>(kName, zfmRead);
    WRec rec;
    if (d.composite) f->WOpen_file(0);
    // The bound turns a reader that never stops into a test failure, reported by Raised when no
    // error comes.
    for (int i = 0; i < 100000 && f->WRead(rec); ++i) {
    }
  });
  EXPECT_EQ(e.Number(), d.number) << d.what << ": " << e.Message();
  EXPECT_EQ(e.Message().rfind(kName, 0), 0u) << d.what << ": " << e.Message();
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, ::testing::ValuesIn(DamageCases()));

// Opening for writing refuses dataEnd 1000 with 2 and leaves the bytes alone, while read-only
// opening still finds the marker-only chain.
TEST_F(ReadTest, DataEndPastTheEndOfTheFileIsRefusedForWriting) {
  const Bytes file = Join({Header(1000, 1, {{16, 8}}), Eof()});
  env.Put(kName, file);
  EXPECT_EQ(Raised([&] { WFile f(kName); }).Number(), 2);
  EXPECT_EQ(env.Get(kName), file);
  WFile f(kName, true);  // reading stays possible
  EXPECT_EQ(f.WOpen_file(0), 8u);
  WRec rec;
  EXPECT_FALSE(f.WRead(rec));
}

TEST_F(ReadTest, RecordLongerThanTheBufferIsRefused) {
  env.Put(kName, Join({Record(0, EmptyAdr, B("0123456789")), Eof()}));
  WFile f(kName, zfmRead);
  // A buffer with room for 4 data bytes cannot take the 10 of the record, in the normal or the raw
  // read.
  WRec small(4);
  EXPECT_EQ(Raised([&] { f.WRead(small); }).Number(), 11);
  // Rewinds after the first failed read, so the raw read starts at the same record.
  f.WAbsSeek(0);
  EXPECT_EQ(Raised([&] { f.WRead(small, true); }).Number(), 11);
}

TEST_F(ReadTest, SeekPastDataEndRaisesTen) {
  env.Put(kName, Eof());
  WFile f(kName, zfmRead);
  // The file is only the 8-byte marker, so 9 lies past dataEnd; the message is the name and the
  // position joined by "|".
  const auto e = Raised([&] { f.WSeek(9); });
  EXPECT_EQ(e.Number(), 10);
  EXPECT_EQ(e.Message(), std::string(kName) + "|9");
}

// Raw reads return deleted records as stored; the second raw read yields the marker itself, 7
// prefix bytes and one data byte, and only then false.
TEST_F(ReadTest, RawReadReturnsRecordsAsStored) {
  env.Put(kName, Join({Record(0x80, 77, B("del")), Eof()}));
  WFile f(kName, zfmRead);
  WRec rec;
  ASSERT_TRUE(f.WRead(rec, true));
  EXPECT_EQ(rec.type, 0x80);
  EXPECT_EQ(rec.next, 77u);
  ASSERT_TRUE(f.WRead(rec, true));
  EXPECT_EQ(rec.len, 1);
  EXPECT_FALSE(f.WRead(rec, true));
}

}  // namespace
}  // namespace qor::testing

namespace qor::testing {
namespace {

TEST_F(ReadTest, UpdateTmpRewritesARecordAlreadyWritten) {
  {
    WFile f(kName, zfmRewrite);  // mode 3 writes like mode 2
    f.WWrite(0, 3, "abc");
    // The first record takes 7 + 3 bytes, so the second starts at 10.
    const std::uint32_t second = f.WWrite(0, 3, "def");
    WRec rec;
    Fill(rec, "XYZ", 4);
    // The last argument limits the data rewritten to 2 bytes, so "def" becomes "XYf" with type 4.
    f.WUpdateTmp(second, rec, 2);  // prefix and the first two bytes
    // second + 1 is not the start of a record, so the update raises 10.
    EXPECT_EQ(Raised([&] { f.WUpdateTmp(second + 1, rec, 0); }).Number(), 10);
    f.WWrite(0, 1, "g");
  }
  WFile f(kName, zfmRead);
  WRec rec;
  ASSERT_TRUE(f.WRead(rec));
  ASSERT_TRUE(f.WRead(rec));
  EXPECT_EQ(rec.type, 4);
  EXPECT_EQ(Text(rec), "XYf");
  ASSERT_TRUE(f.WRead(rec));
  EXPECT_EQ(Text(rec), "g");
}

// Each writing call checks the mode first and raises with the file name, leaving the marker-only
// file as it was.
TEST_F(ReadTest, WritingNeedsAWriteMode) {
  env.Put(kName, Eof());
  WFile f(kName, zfmRead);
  WRec rec;
  Fill(rec, "x");
  EXPECT_EQ(Raised([&] { f.WWrite(rec); }).Message(),
            std::string("Файл "_cp) + kName + std::string(" не открыт для записи или дозаписи"_cp));
  EXPECT_EQ(Raised([&] { f.WWrite(0, 1, "x"); }).Message(),
            std::string("Файл "_cp) + kName +
                std::string(" не открыт только для записи или дозаписи"_cp));
  EXPECT_EQ(Raised([&] { f.WWriteEdit(rec); }).Message(),
            std::string("Файл "_cp) + kName + std::string(" не открыт только для записи"_cp));
  EXPECT_EQ(
      Raised([&] { f.WUpdate(0, rec); }).Message(),
      std::string("Файл "_cp) + kName + std::string(" не открыт только для чтения/записи"_cp));
  EXPECT_EQ(env.Get(kName), Eof());
}

TEST_F(ReadTest, WriteAppendAddsBehindTheMarker) {
  env.Put(kName, Eof());
  {
    WFile f(kName, zfmReadWrite);
    WRec rec;
    Fill(rec, "tail");
    // The record goes behind the marker, so dataEnd becomes 8 + 7 + 4.
    f.WWriteAppend(rec);
    EXPECT_EQ(f.Header().dataEnd, 8u + 11);
  }
  Bytes expected = Eof();
  Append(expected, Record(0, EmptyAdr, B("tail")));
  EXPECT_EQ(env.Get(kName), expected);
}

}  // namespace
}  // namespace qor::testing
