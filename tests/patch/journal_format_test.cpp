// The stored forms of the update journal and the undo log: what is read back, what is
// refused, and which paths an entry may name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lzma.h>

#include <functional>

#include "patch/undo_log.hpp"
#include "patch/update_journal.hpp"
#include "platform/cp1251.hpp"

namespace qor::patch {
namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::operator""_cp;

const std::vector<JournalEntry> kEntries = {
    {ChangeKind::kReplace, "Rus\\Updt\\Updt.016", true, 0},
    {ChangeKind::kWrites, "Base\\std1", true, 170756057},
    {ChangeKind::kEdit, "Ukr\\LPD\\sub\\akb3.dat", false, 0},
    {ChangeKind::kReplace, std::string("Rus\\Frg_Std\\ф320.std"_cp), false, 0},
};

TEST(JournalFormatTest, EntriesComeBackAsWritten) {
  std::vector<JournalEntry> read;
  std::string why;
  ASSERT_TRUE(DecodeJournal(EncodeJournal(kEntries), read, why)) << why;
  EXPECT_EQ(read, kEntries);
  ASSERT_TRUE(DecodeJournal(EncodeJournal({}), read, why)) << why;
  EXPECT_TRUE(read.empty());
}

TEST(JournalFormatTest, AnyChangedOrMissingByteIsRefused) {
  const Bytes good = EncodeJournal(kEntries);
  std::vector<JournalEntry> read;
  std::string why;
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x20;
    EXPECT_FALSE(DecodeJournal(bad, read, why)) << "byte " << i;
  }
  for (std::size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(DecodeJournal(std::span(good).first(size), read, why)) << "size " << size;
  }
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(DecodeJournal(longer, read, why));
}

TEST(JournalFormatTest, AnEntryNamingAPathOutsideIsRefusedEvenWithAGoodChecksum) {
  std::vector<JournalEntry> read;
  std::string why;
  EXPECT_FALSE(DecodeJournal(EncodeJournal({{ChangeKind::kEdit, "..\\x", true, 0}}), read, why));
  EXPECT_FALSE(why.empty());
}

// The checks behind the checksum: structures a sound checksum cannot make right.
TEST(JournalFormatTest, MalformedEntriesAreRefusedEvenWithAGoodChecksum) {
  const Bytes good = EncodeJournal({{ChangeKind::kEdit, "Base\\a", true, 0}});
  const std::size_t entry = 12;  // magic and count
  // Re-seals `bytes` (its last 4 bytes) with the checksum of the rest.
  auto seal = [](Bytes bytes) {
    bytes.resize(bytes.size() - 4);
    const std::uint32_t crc = lzma_crc32(bytes.data(), bytes.size(), 0);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"unknown kind", [&](Bytes& b) { b[entry] = 0; }},
      {"kind past the last", [&](Bytes& b) { b[entry] = 9; }},
      {"flags above 1", [&](Bytes& b) { b[entry + 1] = 2; }},
      {"path past the end", [&](Bytes& b) { b[entry + 2] = 0xFF; }},
      {"more entries than stored", [&](Bytes& b) { b[8] = 2; }},
      {"fewer entries than stored", [&](Bytes& b) { b[8] = 0; }},
      {"bytes after the last entry", [&](Bytes& b) { b.insert(b.end() - 4, 0); }},
  };
  std::vector<JournalEntry> read;
  std::string why;
  ASSERT_TRUE(DecodeJournal(seal(good), read, why)) << why;  // sealing alone changes nothing
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    why.clear();
    EXPECT_FALSE(DecodeJournal(seal(bad), read, why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

struct PathCase {
  const char* path;
  bool confined;
};

class ConfinedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConfinedPathTest, OnlyPathsBelowTheRootPass) {
  EXPECT_EQ(IsConfinedPath(GetParam().path), GetParam().confined) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ConfinedPathTest,
    ::testing::Values(PathCase{"Exe\\qor.exe", true}, PathCase{"Base\\std1", true},
                      PathCase{"a\\b\\c\\kb3.dat", true}, PathCase{"qor.exe$$", true},
                      PathCase{"", false}, PathCase{"\\Exe\\qor.exe", false},
                      PathCase{"Exe\\", false}, PathCase{"Exe\\\\qor.exe", false},
                      PathCase{"..\\qor.exe", false}, PathCase{"Exe\\..\\..\\x", false},
                      PathCase{".\\x", false}, PathCase{"C:\\x", false}, PathCase{"C:x", false},
                      PathCase{"Exe/qor.exe", false}, PathCase{"Exe\\*.exe", false},
                      PathCase{"a\tb", false}, PathCase{"~qorupd.jnl", false},
                      PathCase{"~QORUPD.BAK\\0", false}, PathCase{"~qorupd.jnl$", false},
                      PathCase{"Exe\\~qorupd.jnl", true}));

Bytes Log(std::initializer_list<std::pair<std::uint64_t, Bytes>> records) {
  Bytes log(UndoLogMagic().begin(), UndoLogMagic().end());
  for (const auto& [offset, bytes] : records) AppendUndoRecord(log, offset, bytes);
  return log;
}

TEST(UndoLogFormatTest, RecordsComeBackUpToTheFirstOneCutShortOrFailingItsSum) {
  const Bytes log = Log({{0, Bytes(3, 1)}, {50, Bytes(10, 2)}, {7, Bytes(1, 3)}});
  std::vector<UndoRecord> records;
  std::string why;
  ASSERT_TRUE(DecodeUndoLog(log, 100, records, why)) << why;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].offset, 50u);
  EXPECT_EQ(records[1].original, Bytes(10, 2));

  // A torn last record: any cut inside it leaves the two before it.
  const std::size_t lastStart = log.size() - (12 + 1 + 4);
  for (std::size_t cut = lastStart; cut < log.size(); ++cut) {
    ASSERT_TRUE(DecodeUndoLog(std::span(log).first(cut), 100, records, why));
    EXPECT_EQ(records.size(), 2u) << "cut at " << cut;
  }
  // A bad sum in the second record ends the log there.
  Bytes bad = log;
  bad[8 + 12 + 3 + 4 + 12 + 5] ^= 0x01;
  ASSERT_TRUE(DecodeUndoLog(bad, 100, records, why));
  EXPECT_EQ(records.size(), 1u);
}

TEST(UndoLogFormatTest, AnEmptyLogIsFineAndAForeignOneOrARangePastTheSizeIsNot) {
  std::vector<UndoRecord> records;
  std::string why;
  EXPECT_TRUE(DecodeUndoLog({}, 100, records, why));
  EXPECT_TRUE(DecodeUndoLog(UndoLogMagic().first(3), 100, records, why));
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(DecodeUndoLog(Bytes(20, 'x'), 100, records, why));
  EXPECT_FALSE(DecodeUndoLog(Log({{95, Bytes(6, 1)}}), 100, records, why));
  EXPECT_TRUE(DecodeUndoLog(Log({{95, Bytes(5, 1)}}), 100, records, why));
}

}  // namespace
}  // namespace qor::patch
