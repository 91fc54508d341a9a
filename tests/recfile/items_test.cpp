// Tests of item streams: the three item layouts, record filling and the stream errors.
#include <gtest/gtest.h>

#include "platform/cp1251.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

constexpr const char* kName = "C:\\items.bf";

class Items : public RecTest {
 protected:
  void SetUp() override { creat_bf(kName, 2, ""); }

  /// Physical record lengths of logical file n.
  std::vector<int> RecordLengths(std::uint32_t n) {
    WFile f(kName);
    f.WOpen_file(n);
    WRec rec;
    std::vector<int> out;
    while (f.WRead(rec)) out.push_back(rec.len);
    return out;
  }

  std::vector<std::string> GetAll(WFile& f) {
    std::vector<std::string> out;
    const std::uint8_t* item = nullptr;
    int len = -1;
    while (f.WGet(item, len))
      out.emplace_back(reinterpret_cast<const char*>(item), static_cast<std::size_t>(len));
    EXPECT_EQ(len, 0);
    return out;
  }
};

TEST_F(Items, DelimitedItemsShareOneRecord) {
  {
    WFile f(kName);
    EXPECT_EQ(f.WBCreatFile(1, "\r\n"), 2);
    f.WPut("ab", 2);
    f.WPut("c", 1);
    f.WPut("def", 3);
    f.WBCloseFile(1);
  }
  EXPECT_EQ(RecordLengths(1), std::vector<int>{12});
  WFile f(kName);
  f.WBOpenFile(1, "\r\n");
  EXPECT_EQ(GetAll(f), (std::vector<std::string>{"ab", "c", "def"}));
}

TEST_F(Items, LengthPrefixedItemsFillRecordsTo19995Bytes) {
  {
    WFile f(kName);
    EXPECT_EQ(f.WBCreatFile(0, ""), 0);
    for (int i = 0; i < 10000; ++i) {
      const std::string item = std::to_string(100 + i % 900);
      f.WPut(item.data(), 3);
    }
    f.WBCloseFile(0);
  }
  EXPECT_EQ(RecordLengths(0), (std::vector<int>{19995, 19995, 10010}));
  WFile f(kName);
  EXPECT_EQ(f.WBOpenFile(0, ""), 7 * 3 + 19995 * 2 + 10010 + 8);
  const auto items = GetAll(f);
  ASSERT_EQ(items.size(), 10000u);
  EXPECT_EQ(items[3999], std::to_string(100 + 3999 % 900));
  EXPECT_EQ(items[9999], std::to_string(100 + 9999 % 900));
}

TEST_F(Items, FixedItemsAndRereadingAnEarlierItem) {
  {
    WFile f(kName);
    f.WBCreatFile(0, 4);
    f.WPut("AAAA", 4);
    f.WPut("BBBB", 4);
    f.WCommit();  // a second physical record
    f.WPut("CCCC", 4);
    f.WBCloseFile(0);
  }
  WFile f(kName);
  f.WBOpenFile(0, 4);
  const std::uint8_t* item = nullptr;
  ASSERT_EQ(f.WGet(item), 4);
  ASSERT_EQ(f.WGet(item), 4);
  const FullAdr second = f.GetRecord();
  char buf[8] = {};
  ASSERT_EQ(f.WGet(buf), 4);
  EXPECT_EQ(std::string(buf, 4), "CCCC");
  ASSERT_EQ(f.WGet(item, second), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item), 4), "BBBB");
}

TEST_F(Items, SimpleFileStreams) {
  {
    WFile f("C:\\s.rec", zfmCreate);
    f.WBCreatFile(0, ";");
    f.WPut("x", 1);
    f.WPut("yy", 2);
  }  // the destructor commits and writes the marker
  WFile f("C:\\s.rec", zfmRead);
  f.WBOpenFile(0, ";");
  EXPECT_EQ(GetAll(f), (std::vector<std::string>{"x", "yy"}));
}

TEST_F(Items, ZeroLengthItemNamesTheLogicalFile) {
  WFile f(kName);
  f.WBCreatFile(1, "");
  const auto e = Raised([&] { f.WPut("", 0); });
  EXPECT_EQ(e.Message(), std::string("Для файла "_cp) + kName +
                             std::string(" задана нулевая длина логической записи"_cp) + "1");
  f.WBCloseFile(1);
}

TEST_F(Items, ItemTooLongForARecordIsRejected) {
  WFile f(kName);
  f.WBCreatFile(1, "");
  const std::string big(19998, 'x');
  const auto e = Raised([&] { f.WPut(big.data(), 19998); });
  EXPECT_EQ(e.Number(), 0);
  EXPECT_EQ(e.Message(), std::string("Для файла "_cp) + kName +
                             std::string(" длина записи превышает длину остатка буфера"_cp));
  f.WPut(big.data(), 19997);  // with its 2-byte length it fills a record exactly
  f.WBCloseFile(1);
  EXPECT_EQ(RecordLengths(1), std::vector<int>{19999});
}

struct BadRecord {
  const char* what;
  std::string data;
  std::string delimiter;
  int fixed;
  const char* message;
};

void PrintTo(const BadRecord& c, std::ostream* os) {
  *os << c.what;
}

class BadItems : public Items, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(BadItems, RaiseTheStreamMessage) {
  const BadRecord& c = GetParam();
  {
    WFile f(kName);
    f.WCreat_file(0);
    f.WWrite(0, static_cast<std::uint16_t>(c.data.size()), c.data.data());
    f.WClose_file(0, true);
  }
  WFile f(kName);
  f.WBOpenFile(0, c.delimiter, c.fixed);
  const std::uint8_t* item = nullptr;
  int len = 0;
  const auto e = Raised([&] {
    while (f.WGet(item, len)) {
    }
  });
  EXPECT_EQ(e.Message(), std::string("Для файла "_cp) + kName + c.message) << c.what;
}

const std::string kRemainder = " длина записи превышает длину остатка буфера"_cp;
const std::string kNoEnd = " не найден конец логической записи"_cp;

INSTANTIATE_TEST_SUITE_P(
    Records, BadItems,
    ::testing::Values(BadRecord{"length prefix past the record",
                                std::string("\x02\x00"
                                            "ab"
                                            "\x09\x00"
                                            "c",
                                            7),
                                "", -1, kRemainder.c_str()},
                      BadRecord{"half a length prefix",
                                std::string("\x01\x00"
                                            "a"
                                            "\x01",
                                            4),
                                "", -1, kRemainder.c_str()},
                      BadRecord{"no delimiter after the item", "ab;cd", ";", -1, kNoEnd.c_str()},
                      BadRecord{"delimiter only behind a zero byte", std::string("ab\0;", 4), ";",
                                -1, kNoEnd.c_str()},
                      BadRecord{"fixed items not filling the record", "abcde", "", 2,
                                kRemainder.c_str()},
                      BadRecord{"fixed length zero", "abc", "", 0, kRemainder.c_str()}));

}  // namespace
}  // namespace qor::testing
