// Tests of writing into damaged or scrambled composite files and past the 4 GiB limit: every
// writing call that meets a bad address, a bad record length or a scrambled file raises before it
// changes a byte of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fake_drives.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/kod.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

// The composite file each write case opens; the test checks afterwards that its bytes are exactly
// those put before the action and that no file of this name with "$$" appended is left.
constexpr const char* kName = "C:\\w.bf";
constexpr const char* kSimple = "C:\\s.rec";
// The same value goes to the key builders in Scrambled and to WFile's constructor, so the file is
// opened with the value it was scrambled with.
constexpr int kScramble = 7;

/// A composite file of one logical file holding "abc", scrambled as the product stores it.
Bytes Scrambled() {
  // One logical file makes the header 8 bytes plus one 8-byte table entry, so records begin at
  // offset 16: "abc" takes 7 + 3 = 10 bytes at 16 and the end marker follows at 26.
  Bytes file = Composite({{"abc"}});
  KodDekodXor(file.data(), 8, HeaderKey(kScramble));
  KodDekodXor(file.data() + 8, 8, LogInfoKey(kScramble));
  for (std::uint32_t p = 16; p < file.size();) {
    // The length is taken from prefix bytes 5 and 6, little-endian, before that prefix is
    // scrambled, so each step of 7 + len lands on the start of the next record until the end of
    // the file.
    const std::uint32_t len = file[p + 5] | (file[p + 6] << 8);
    KodDekodXor(file.data() + p, 7, RecordKey(p, kScramble));
    KodDekodXor(file.data() + p + 7, len, RecordKey(p, kScramble));
    p += 7 + len;
  }
  return file;
}

// Each value names one kind of damage that FileOf builds.
enum Fixture { kIntoHeader, kIntoTable, kZeroLength, kPastTheEnd, kScrambledFile };

Bytes FileOf(Fixture f) {
  switch (f) {
    case kIntoHeader:  // the table entry points at the header
      // dataEnd 24 is the 16-byte header plus the 8-byte end marker; the table's start of 0 makes
      // the chain begin inside the header.
      return Join({Header(24, 1, {{0, 8}}), Eof()});
    case kIntoTable:  // the table entry points at the table itself
      return Join({Header(24, 1, {{8, 8}}), Eof()});
    case kZeroLength:  // the first record has length 0
      // dataEnd 31 = 16 + a 7-byte prefix with no data + the 8-byte marker, which is also why the
      // table length is 15.
      return Join({Header(31, 1, {{16, 15}}), Record(0, EmptyAdr, Bytes{}), Eof()});
    case kPastTheEnd:  // the first record's length runs past dataEnd
      // The raw prefix is type 0, next all 0xFF bytes and length 100, but only the 5 bytes of
      // "short" follow, so 16 + 7 + 100 = 123 runs far past dataEnd 36 = 16 + 7 + 5 + 8.
      return Join(
          {Header(36, 1, {{16, 20}}), Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF, 100, 0}, B("short"), Eof()});
    case kScrambledFile:
      return Scrambled();
  }
  // Reached only for a value outside the enum.
  return {};
}

// One parameter: a label, the file to start from, the call to make on the opened WFile, and the
// error number it must raise.
struct WriteCase {
  const char* what;
  Fixture fixture;
  std::function<void(WFile&)> action;
  // 0 for the scrambled cases; for those the check that the message starts with the file name is
  // skipped.
  int number;
};

// Google Test prints a parameter through this, so a failing case shows its label rather than raw
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.what;
}

// One static buffer, refilled on each call, so the returned reference stays valid after the call;
// each action fills it just before it writes.
WRec& Rec(std::string_view text) {
  static WRec rec;
  Fill(rec, text);
  return rec;
}

std::vector<WriteCase> Cases() {
  const auto clear = [](WFile& f) { f.WClear_file(0); };
  // The returned action always edits logical file 0 and passes EmptyAdr as the fourth argument.
  const auto edit = [](int op, std::uint32_t at, std::string text) {  // kept by the case
    return [=](WFile& f) { f.WEditFile(op, 0, at, EmptyAdr, Rec(text)); };
  };
  const auto update = [](std::uint32_t at, std::string text) {  // kept by the case
    return [=](WFile& f) { f.WUpdate(at, Rec(text)); };
  };
  // Appends the simple file that the test writes before each case.
  const auto append = [](WFile& f) { f.WAppendGroup(0, kSimple); };
  // Walks the whole chain of logical file 0, to show that reading from a start inside the header
  // fails with the same number as writing.
  const auto read = [](WFile& f) {
    WRec rec;
    f.WOpen_file(0);
    while (f.WRead(rec)) {
    }
  };
  // Numbers: 10 for a start or address inside the header or table, 9 for a record of length 0, 11
  // for a length past dataEnd, 0 for a scrambled file.
  return {
      {"read: start in the header", kIntoHeader, read, 10},
      {"clear: start in the header", kIntoHeader, clear, 10},
      {"clear: start in the table", kIntoTable, clear, 10},
      {"delete at the header", kIntoHeader, edit(weDelete, 0, "x"), 10},
      {"update at the header", kIntoHeader, update(0, "x"), 10},
      {"replace-move at the header", kIntoHeader, edit(weReplaceMove, 0, "x"), 10},
      {"insert after the header", kIntoHeader, edit(weInsert, 0, "x"), 10},
      {"append group: start in the header", kIntoHeader, append, 10},
      {"append group: start in the table", kIntoTable, append, 10},
      {"delete a record of length 0", kZeroLength, edit(weDelete, 16, "x"), 9},
      {"replace a record of length 0", kZeroLength, edit(weReplace, 16, "xy"), 9},
      {"delete a record running past dataEnd", kPastTheEnd, edit(weDelete, 16, "x"), 11},
      {"replace a record running past dataEnd", kPastTheEnd, edit(weReplace, 16, "xy"), 11},
      {"update a record running past dataEnd", kPastTheEnd, update(16, std::string(100, 'x')), 11},
      {"delete in a scrambled file", kScrambledFile, edit(weDelete, 16, "x"), 0},
      {"update in a scrambled file", kScrambledFile, update(16, "xyz"), 0},
      {"insert in a scrambled file", kScrambledFile, edit(weInsert, EmptyAdr, "x"), 0},
      {"clear in a scrambled file", kScrambledFile, clear, 0},
      {"create a logical file in a scrambled file", kScrambledFile,
       [](WFile& f) { f.WCreat_file(0); }, 0},
      {"append group to a scrambled file", kScrambledFile, append, 0},
  };
}

class DamagedWrite : public RecTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DamagedWrite, RaisesAndChangesNoByte) {
  const WriteCase& c = GetParam();
  {
    // Written first and closed at the end of the scope, so the append-group cases have a complete
    // source file.
    WFile s(kSimple, zfmRewrite);
    s.WWrite("s1");
  }
  const Bytes before = FileOf(c.fixture);
  env.Put(kName, before);
  const auto e = Raised([&] {
    WFile f(kName, c.fixture == kScrambledFile ? kScramble : 0);
    c.action(f);
  });
  // The message is streamed on failure so a wrong number shows what was raised.
  EXPECT_EQ(e.Number(), c.number) << e.Message();
  if (c.number != 0) {
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the file name.
    EXPECT_EQ(e.Message().rfind(kName, 0), 0u) << e.Message();
  }
  EXPECT_EQ(env.Get(kName), before);
  EXPECT_FALSE(env.Has(std::string(kName) + "$$"));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedWrite, ::testing::ValuesIn(Cases()));

// The same scrambled bytes read back as "abc" with the matching value, so the refusals above come
// from writing into a scrambled file and not from bytes that fail to decode.
TEST_F(RecTest, ScrambledFileStaysReadable) {
  env.Put(kName, Scrambled());
  WFile f(kName, kScramble);
  WRec rec;
  f.WOpen_file(0);
  ASSERT_TRUE(f.WRead(rec));
  EXPECT_EQ(Text(rec), "abc");
  EXPECT_FALSE(f.WRead(rec));
}

TEST_F(RecTest, RecordEndingPast4GiBIsRefusedAndTheFileKept) {
  // A sparse host file: a simple record file whose end marker lies just below 4 GiB.
  platform::FakeDrives drives({platform::FakeDriveOptions{'C', {}}});
  const std::string host = drives.HostRoot('C') + "/big.rec";
  // 0xFFFFFFFC is 4 GiB minus 4.
  const std::uint64_t size = 0xFFFFFFFCu;
  {
    std::ofstream out(host, std::ios::binary);
    const Bytes start = Record(0, EmptyAdr, B("first"));
    out.write(reinterpret_cast<const char*>(start.data()),
              static_cast<std::streamsize>(start.size()));
  }
  // Extends the file with zeros so that the marker appended next ends exactly at size; the 8-byte
  // marker then starts at 0xFFFFFFF4.
  std::filesystem::resize_file(host, size - LenEof);
  {
    std::ofstream out(host, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(kEofRecord.data()), LenEof);
  }
  // Reads the first 16 bytes, which hold the "first" record, to show the start of the file is not
  // touched.
  const auto head = [&] {
    std::ifstream in(host, std::ios::binary);
    Bytes bytes(16);
    in.read(reinterpret_cast<char*>(bytes.data()), 16);
    return bytes;
  };
  const Bytes headBefore = head();
  // Replaces, for the rest of the test, the in-memory file system installed by RecTest with the
  // fake drives.
  platform::ScopedEnv scoped(drives.env());
  const auto e = Raised([&] {
    WFile f("C:\\big.rec", zfmAppend);
    // Append mode writes over the marker at 0xFFFFFFF4; a 7-byte prefix plus 10 data bytes is 17
    // bytes, ending at 0x100000005.
    f.WWrite(0, 10, "0123456789");  // would end at 4 GiB + 5
  });
  EXPECT_EQ(e.Number(), 10) << e.Message();
  // Neither the size nor the head changes, so the refusal comes before any write.
  EXPECT_EQ(std::filesystem::file_size(host), size);
  EXPECT_EQ(head(), headBefore);
}

}  // namespace
}  // namespace qor::testing
