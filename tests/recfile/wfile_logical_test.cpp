// Tests of composite files: their byte layout, creating logical files through the
// temporary file, and in-place editing.
#include <gtest/gtest.h>

#include "platform/cp1251.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

// The composite file lives in a subdirectory, so the temporary "$$" file sits next to it.
constexpr const char* kName = "C:\\d\\base.bf";

class Logical : public RecTest {
 protected:
  // Every test starts from a composite of three logical files, each holding only its end marker.
  void SetUp() override { creat_bf(kName, 3, ""); }

  /// Every record of logical file n, as text.
  std::vector<std::string> Read(WFile& f, std::uint32_t n) {
    std::vector<std::string> out;
    WRec rec;
    // WOpen_file positions at the start of chain n; WRead then yields its live records until the
    // marker.
    f.WOpen_file(n);
    while (f.WRead(rec)) out.push_back(Text(rec));
    return out;
  }
};

TEST_F(Logical, FreshThreeFileCompositeIsFiftySixBytes) {
  // dataEnd 0x38 = 56 = 8 header bytes + 3 table entries of 8 + 3 markers of 8; the starts 0x20,
  // 0x28 and 0x30 point at those markers, each with length 8.
  Bytes expected = {0x38, 0, 0, 0, 3, 0, 0, 0, 0x20, 0, 0, 0, 8, 0, 0, 0,
                    0x28, 0, 0, 0, 8, 0, 0, 0, 0x30, 0, 0, 0, 8, 0, 0, 0};
  for (int i = 0; i < 3; ++i) Append(expected, Eof());
  EXPECT_EQ(env.Get(kName), expected);
  WFile f(kName);
  for (std::uint32_t n = 0; n < 3; ++n) {
    // 8 for each, the same as the table's length for a chain holding only the marker.
    EXPECT_EQ(f.WOpen_file(n), 8u);
    WRec rec;
    EXPECT_FALSE(f.WRead(rec));
  }
}

TEST_F(Logical, KeepAppendsRecordAndMarkerAndUpdatesTheTable) {
  const Bytes before = env.Get(kName);
  {
    WFile f(kName);
    // Building logical file 2 starts in a temporary file named after the composite with "$$"
    // appended.
    f.WCreat_file(2);
    EXPECT_TRUE(env.Has(std::string(kName) + "$$"));
    // WWrite returns where the record was put in the temporary file; the first lands at 0.
    EXPECT_EQ(f.WWrite(0, 10, "0123456789"), 0u);
    EXPECT_EQ(env.Get(kName), before);  // nothing reaches the composite file before the close
    // Keeping copies the chain to the old dataEnd: a 17-byte record (7 + 10) and the 8-byte
    // marker, 25 bytes in all.
    f.WClose_file(2, true);
    EXPECT_EQ(f.Header().dataEnd, 0x38u + 25);
  }
  const Bytes after = env.Get(kName);
  Bytes expected = before;
  // dataEnd is at byte 0 and table entry i at 8 + 8i, so start[2] is at 24 and length[2] at 28;
  // the old marker of file 2 at 0x30 stays in the file, unreferenced.
  expected[0] = 0x38 + 25;
  expected[24] = 0x38;  // start[2]
  expected[28] = 25;    // length[2]
  Append(expected, Record(0, EmptyAdr, B("0123456789")));
  Append(expected, Eof());
  EXPECT_EQ(after, expected);
  // The temporary file is removed once the chain has been copied.
  EXPECT_FALSE(env.Has(std::string(kName) + "$$"));
  WFile f(kName);
  EXPECT_EQ(Read(f, 2), std::vector<std::string>{"0123456789"});
}

TEST_F(Logical, DiscardLeavesTheFileByteForByte) {
  const Bytes before = env.Get(kName);
  {
    WFile f(kName);
    f.WCreat_file(1);
    f.WWrite("some text");
    // Passing false drops the temporary file without touching the composite.
    f.WClose_file(1, false);
  }
  EXPECT_EQ(env.Get(kName), before);
  EXPECT_FALSE(env.Has(std::string(kName) + "$$"));
}

// Closing with number 1 while 2 is being built still keeps 2, as the read of "abc" shows, and only
// then raises error 0; Creating() returns EmptyAdr, so no creation is left in progress.
TEST_F(Logical, ClosingTheWrongNumberFinishesTheOpenOneThenRaises) {
  WFile f(kName);
  f.WCreat_file(2);
  f.WWrite(0, 3, "abc");
  const auto e = Raised([&] { f.WClose_file(1, true); });
  EXPECT_EQ(e.Number(), 0);
  EXPECT_EQ(e.Message(), std::string("Для файла "_cp) + kName +
                             std::string(" ошибочно задан номер файла 1 вместо 2"_cp));
  EXPECT_EQ(f.Creating(), EmptyAdr);
  EXPECT_EQ(Read(f, 2), std::vector<std::string>{"abc"});
}

TEST_F(Logical, StartingAnotherFinishesTheFirstAndStrictCloseRaises) {
  {
    WFile f(kName);
    f.WCreat_file(0);
    f.WWrite(0, 1, "a");
    // Without strict close, WCreat_file on another number keeps the one in progress first.
    f.WCreat_file(1);  // finishes 0 and keeps it
    f.WWrite(0, 1, "b");
  }  // the destructor finishes 1
  WFile f(kName);
  EXPECT_EQ(Read(f, 0), std::vector<std::string>{"a"});
  EXPECT_EQ(Read(f, 1), std::vector<std::string>{"b"});
  // With strict close on, starting another logical file while one is still open raises instead of
  // keeping the first.
  f.SStrictClose(true);
  f.WCreat_file(2);
  const auto e = Raised([&] { f.WCreat_file(0); });
  EXPECT_EQ(e.Message(), std::string("Для файла "_cp) + kName +
                             std::string(" не выполнено закрытие файла 2"_cp));
}

TEST_F(Logical, ReadOnlyCompositeFailsAtTheFirstCopiedRecordBeforeWriting) {
  const Bytes before = env.Get(kName);
  // The second argument true opens the composite read-only; building the chain in the temporary
  // file still works and the failure shows only at the close.
  WFile f(kName, true);
  f.WCreat_file(0);
  f.WWrite(0, 4, "data");
  const auto e = Raised([&] { f.WClose_file(0, true); });
  EXPECT_EQ(e.Message(),
            std::string("Файл "_cp) + kName + std::string(" не открыт только для записи"_cp));
  EXPECT_EQ(env.Get(kName), before);
  // After the failed close nothing is in progress and the composite is unchanged.
  EXPECT_EQ(f.Creating(), EmptyAdr);
}

// Destroyed during unwinding, the file drops the chain in progress, unlike the normal destruction
// at the end of a scope, which keeps it.
TEST_F(Logical, DestroyedByAnExceptionTheLogicalFileIsDiscarded) {
  const Bytes before = env.Get(kName);
  try {
    WFile f(kName);
    f.WCreat_file(0);
    f.WWrite(0, 4, "half");
    throw std::runtime_error("failure in the middle");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(env.Get(kName), before);
}

// Writing or closing with no logical file being built raises, and 3 is out of range for a
// composite of three files numbered 0 to 2.
TEST_F(Logical, ErrorsOfTheProtocol) {
  WFile f(kName);
  EXPECT_EQ(Raised([&] { f.WWrite("x"); }).Message(),
            std::string("Невозможна запись в несуществующий файл TMP"_cp));
  EXPECT_EQ(Raised([&] { f.WClose_file(0, true); }).Message(),
            std::string("Закрытие файла невозможно для несуществующего файла TMP$"_cp));
  EXPECT_EQ(Raised([&] { f.WOpen_file(3); }).Message(),
            std::string("Для файла "_cp) + kName + std::string(" неверен номер лог. файла 3"_cp));
  EXPECT_EQ(Raised([&] { f.WCreat_file(3); }).Message(),
            std::string("Для файла "_cp) + kName + std::string(" неверен номер лог. файла 3"_cp));
}

TEST_F(Logical, ClearEmptiesALogicalFile) {
  {
    WFile f(kName);
    f.WCreat_file(1);
    f.WWrite("one");
    f.WWrite("two");
    f.WClose_file(1, true);
    // Clearing brings the chain back to the marker alone, so WOpen_file returns 8 again, also
    // after reopening.
    f.WClear_file(1);
    EXPECT_EQ(f.WOpen_file(1), 8u);
    WRec rec;
    EXPECT_FALSE(f.WRead(rec));
  }
  WFile f(kName);
  EXPECT_EQ(f.WOpen_file(1), 8u);
  EXPECT_TRUE(Read(f, 1).empty());
}

// Logical file 1 holds "aaa", "bbb", "ccc", each 7 + 3 = 10 bytes, so its length is 3 * 10 + 8 =
// 38.
class Editing : public Logical {
 protected:
  void SetUp() override {
    Logical::SetUp();
    WFile f(kName);
    f.WCreat_file(1);
    f.WWrite(0, 3, "aaa");
    f.WWrite(0, 3, "bbb");
    f.WWrite(0, 3, "ccc");
    f.WClose_file(1, true);
  }
  // Reopens chain 1 and returns the address of the first record with the given text, which also
  // moves the read position of f.
  std::uint32_t AddressOf(WFile& f, std::string_view text) {
    WRec rec;
    f.WOpen_file(1);
    while (f.WRead(rec)) {
      if (Text(rec) == text) return f.RecordAddress();
    }
    ADD_FAILURE() << "no record " << text;
    return EmptyAdr;
  }
};

// WUpdate rewrites in place only at the same length; 4 bytes against the 3 of "bbb" raise 16.
TEST_F(Editing, UpdateWithAnotherLengthRaisesSixteenAndChangesNothing) {
  const Bytes before = env.Get(kName);
  WFile f(kName);
  WRec rec;
  Fill(rec, "xxxx");
  EXPECT_EQ(Raised([&] { f.WUpdate(AddressOf(f, "bbb"), rec); }).Number(), 16);
  EXPECT_EQ(env.Get(kName), before);
}

TEST_F(Editing, UpdateInPlace) {
  WFile f(kName);
  WRec rec;
  Fill(rec, "BBB");
  f.WUpdate(AddressOf(f, "bbb"), rec);
  EXPECT_EQ(Read(f, 1), (std::vector<std::string>{"aaa", "BBB", "ccc"}));
}

// Same length: the address returned is the old one and dataEnd does not move.
TEST_F(Editing, ReplaceWithEqualLengthRewritesInPlace) {
  WFile f(kName);
  const std::uint32_t at = AddressOf(f, "bbb");
  const std::uint32_t end = f.Header().dataEnd;
  WRec rec;
  Fill(rec, "XYZ");
  EXPECT_EQ(f.WEditFile(weReplace, 1, at, 0, rec), at);
  EXPECT_EQ(f.Header().dataEnd, end);
  EXPECT_EQ(Read(f, 1), (std::vector<std::string>{"aaa", "XYZ", "ccc"}));
}

// A different length puts the new record at the old dataEnd, which is the address returned;
// dataEnd grows by 7 + 13, and the chain length goes from 38 to 38 - 10 + 20 = 48.
TEST_F(Editing, ReplaceWithAnotherLengthMovesTheRecord) {
  std::uint32_t address = 0;
  std::uint32_t end = 0;
  {
    WFile f(kName);
    const std::uint32_t at = AddressOf(f, "bbb");
    end = f.Header().dataEnd;
    WRec rec;
    Fill(rec, "longer record");
    address = f.WEditFile(weReplace, 1, at, 0, rec);
    EXPECT_EQ(address, end);
    EXPECT_EQ(f.LogInfo(1).length, 3 * 10u + 8 + 10);
  }
  // Reopening shows the move and the new dataEnd were written before the first WFile was
  // destroyed.
  WFile f(kName);  // everything reached the disk
  EXPECT_EQ(f.Header().dataEnd, end + 7 + 13);
  EXPECT_EQ(Read(f, 1), (std::vector<std::string>{"aaa", "longer record", "ccc"}));
}

// Delete returns the address it was given; the chain then skips the record and its length drops
// from 38 to 28.
TEST_F(Editing, DeleteSkipsTheRecordAndShortensTheLength) {
  {
    WFile f(kName);
    WRec rec;
    EXPECT_EQ(f.WEditFile(weDelete, 1, AddressOf(f, "aaa"), 0, rec), AddressOf(f, "aaa"));
  }
  WFile f(kName);
  EXPECT_EQ(Read(f, 1), (std::vector<std::string>{"bbb", "ccc"}));
  EXPECT_EQ(f.LogInfo(1).length, 2 * 10u + 8);
}

// The third argument is the record to insert after, EmptyAdr for the head; the fourth is the
// record that follows the new one.
TEST_F(Editing, InsertAsHeadAndAfterARecordIsKeptOnDisk) {
  {
    WFile f(kName);
    WRec rec;
    Fill(rec, "head");
    const std::uint32_t first = AddressOf(f, "aaa");
    f.WEditFile(weInsert, 1, EmptyAdr, first, rec);
    Fill(rec, "after-b");
    f.WEditFile(weInsert, 1, AddressOf(f, "bbb"), AddressOf(f, "ccc"), rec);
  }
  WFile f(kName);
  EXPECT_EQ(Read(f, 1), (std::vector<std::string>{"head", "aaa", "bbb", "after-b", "ccc"}));
}

// WWrite of a string stores a 2-byte length before the text, so "s1" is 4 data bytes, an 11-byte
// record, and substr(2) strips that length.
TEST_F(Editing, AppendGroupAddsASimpleFile) {
  {
    WFile s("C:\\d\\s.rec", zfmRewrite);
    s.WWrite("s1");
    s.WWrite("s2");
  }
  {
    WFile f(kName);
    f.WAppendGroup(1, "C:\\d\\s.rec");
    // File 0 had only its marker, so its length becomes 8 + 2 * 11 = 30.
    f.WAppendGroup(0, "C:\\d\\s.rec");  // into an empty logical file
  }
  WFile f(kName);
  const auto strings = [&](std::uint32_t n) {
    std::vector<std::string> out;
    for (const auto& t : Read(f, n)) out.push_back(t.substr(2));
    return out;
  };
  const std::vector<std::string> one = Read(f, 1);
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(one.begin(), one.begin() + 3)),
            (std::vector<std::string>{"aaa", "bbb", "ccc"}));
  EXPECT_EQ(one[3].substr(2), "s1");  // appended after the old records, in order
  EXPECT_EQ(one[4].substr(2), "s2");
  EXPECT_EQ(f.LogInfo(1).length, 8u + 3 * 10 + 2 * 11);
  EXPECT_EQ(strings(0), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(f.LogInfo(0).length, 8u + 2 * 11);
}

TEST_F(Logical, CopyFileCopiesALogicalFileAndRejectsSimpleFiles) {
  creat_bf("C:\\d\\other.bf", 2, "");
  {
    WFile src(kName);
    src.WCreat_file(0);
    src.WWrite("first");
    src.WWrite("second");
    src.WClose_file(0, true);
    WFile dst("C:\\d\\other.bf");
    // Copies logical file 0 of src into logical file 1 of dst and returns 0.
    EXPECT_EQ(copy_file(src, dst, 0, 1), 0);
    EXPECT_EQ(Read(dst, 1), Read(src, 0));
  }
  { WFile s("C:\\d\\s.rec", zfmRewrite); }
  WFile src(kName);
  WFile simple("C:\\d\\s.rec", zfmRead);
  const auto e = Raised([&] { copy_file(src, simple, 0, 0); });
  EXPECT_EQ(e.Message(), std::string("При копировании логических файлов "_cp) + kName +
                             std::string(" или "_cp) + "C:\\d\\s.rec" +
                             std::string(" не составной"_cp));
}

TEST_F(Logical, CopyFileFailureKeepsItsTextAndTheTargetUnchanged) {
  creat_bf("C:\\d\\other.bf", 2, "");
  const Bytes before = env.Get("C:\\d\\other.bf");
  WFile src(kName);
  // dst is read-only, so the copy fails at the close with 99 and its bytes stay as before.
  WFile dst("C:\\d\\other.bf", true);  // read-only: the close fails
  const auto e = Raised([&] { copy_file(src, dst, 0, 1); });
  EXPECT_EQ(e.Number(), 99);
  EXPECT_NE(e.Message().find(std::string("не открыт только для записи"_cp)), std::string::npos)
      << e.Message();
  EXPECT_EQ(env.Get("C:\\d\\other.bf"), before);
}

}  // namespace
}  // namespace qor::testing
