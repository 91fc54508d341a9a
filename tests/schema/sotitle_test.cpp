// Tests of building titles: field entries, sizes and flags, the run list and the byte form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "baselib/cashsum.hpp"
#include "messages/exept.hpp"
#include "schema/sotitle.hpp"

namespace qor::schema {
namespace {

So_Title Build(std::initializer_list<std::pair<ETypeFields, std::uint16_t>> fields) {
  So_Title t;
  for (const auto& [type, count] : fields) EXPECT_TRUE(t.SIsSoOps({type, count, 0, 0}));
  return t;
}

TEST(Title, RunListOfTheWorkedExample) {
  So_Title t = Build({{2, 0}, {5, 3}, {1, 0}, {1, 0}, {3, 0}});
  EXPECT_EQ(t.CreateFastOps(), 3);
  EXPECT_EQ(t.Fast, (std::vector<Sf_Ops>{{'=', 7}, {'<', 2}, {'=', 8}}));
  EXPECT_EQ(t.CountFast(), 3);
  EXPECT_EQ(t.CountOps(), 5);
  EXPECT_EQ(t.LenStru, 4 + 3 + 4 + 4 + 8);
  EXPECT_EQ(t.LenEmptyRec, 4 + 3 + 2 + 2 + 8);
  EXPECT_EQ(t.Flags, kIsAnsiStr);
  EXPECT_EQ(t.StruExtent(), 23u);
}

TEST(Title, SIsSoOpsSetsFieldFlagsAndOrsTitleFlags) {
  So_Title t;
  ASSERT_TRUE(t.SIsSoOps({19, 0, 0, 0xAA}));  // the caller's flags are replaced
  ASSERT_TRUE(t.SIsSoOps({31, 2, 0x1234, 0}));
  ASSERT_TRUE(t.SIsSoOps({10, 0, 0, 0}));
  ASSERT_TRUE(t.SIsSoOps({32, 0, 0, 0}));
  ASSERT_TRUE(t.SIsSoOps({40, 3, 0, 0}));
  EXPECT_EQ(t.Ops[0].flags, 3);
  EXPECT_EQ(t.Ops[1].flags, 0);
  EXPECT_EQ(t.Ops[1].nameCode, 0x1234u);
  EXPECT_EQ(t.Ops[2].flags, 4);
  EXPECT_EQ(t.Flags, kIsTitle | kIsAnsiStr | kIsStuct | kIsAStuct | kIsRUStr);
  EXPECT_TRUE(t.GIsTitle());
  EXPECT_EQ(t.LenStru, 2 + 8 + 4 + 4 + 12);
  EXPECT_EQ(t.LenEmptyRec, 0 + 4 + 4 + 2 + 3 * 2);
}

TEST(Title, RunsSwitchOnEveryChangeOfKind) {
  // The title word and bilingual strings go with their kind as any field does: 19 is
  // fixed, 10 is not.
  So_Title t = Build({{1, 2}, {19, 0}, {6, 4}, {10, 0}, {33, 0}, {14, 0}});
  EXPECT_EQ(t.CreateFastOps(), 4);
  EXPECT_EQ(t.Fast, (std::vector<Sf_Ops>{{'<', 2}, {'=', 2 + 8}, {'<', 2}, {'=', 4}}));
  EXPECT_EQ(t.CreateFastOps(), 4);  // a second build replaces the first
  EXPECT_EQ(t.Fast.size(), 4u);
  So_Title empty;
  EXPECT_EQ(empty.CreateFastOps(), 0);
  EXPECT_TRUE(empty.Fast.empty());
}

TEST(Title, FieldsThatWouldOverflowTheSizesAreRefused) {
  So_Title t;
  ASSERT_TRUE(t.SIsSoOps({3, 8000, 0, 0}));  // 64000 bytes
  const So_Title before = t;
  EXPECT_FALSE(t.SIsSoOps({3, 200, 0, 0}));  // 65600 would not fit in 16 bits
  EXPECT_EQ(t, before);
  EXPECT_TRUE(t.SIsSoOps({2, 383, 0, 0}));  // 65532 fits
  EXPECT_EQ(t.LenStru, 65532);
}

TEST(Title, LongRunsAreSplitAt65535) {
  So_Title t;
  t.Ops = {{3, 8000, 0, 1}, {3, 1000, 0, 1}};  // 72000 bytes set by hand
  EXPECT_EQ(t.CreateFastOps(), 2);
  EXPECT_EQ(t.Fast, (std::vector<Sf_Ops>{{'=', 65535}, {'=', 72000 - 65535}}));
}

TEST(Title, UnknownTypesAreRejectedWhenAdded) {
  So_Title t;
  EXPECT_THROW(t.SIsSoOps({0, 0, 0, 0}), messages::TZExcept);
  EXPECT_THROW(t.SIsSoOps({18, 0, 0, 0}), messages::TZExcept);
  EXPECT_THROW(t.SIsSoOps({13, 0, 0, 0}), messages::TZExcept);
  EXPECT_TRUE(t.Ops.empty());
  EXPECT_EQ(t.LenStru, 0);
}

TEST(Title, ByteFormRoundTrips) {
  So_Title t = Build({{2, 0}, {5, 3}, {1, 0}});
  t.NumOps = 0x1234;
  t.NextOps = 0x0042;
  t.Ops[1].nameCode = baselib::fmCalcCash("abc", 0);
  t.CreateFastOps();
  const std::vector<std::uint8_t> bytes = t.Pack();
  ASSERT_EQ(bytes.size(), 14u + 3 * 8 + 2 * 3);
  ASSERT_EQ(bytes.size(), t.PackedSize());
  const std::vector<std::uint8_t> header = {0x34, 0x12, 0x42, 0, 3, 0, 11, 0, 9, 0, 1, 0, 2, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 14), header);
  // Field 1: type 5, count 3, name code 0x03D5B361, flags 1.
  const std::vector<std::uint8_t> field = {5, 3, 0, 0x61, 0xB3, 0xD5, 0x03, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 22, bytes.begin() + 30), field);
  const std::vector<std::uint8_t> runs = {'=', 7, 0, '<', 1, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 6, bytes.end()), runs);
  EXPECT_EQ(So_Title::Unpack(bytes), t);
}

TEST(Title, UnpackRefusesTablesRunningPastTheBytes) {
  So_Title t = Build({{2, 0}, {1, 0}});
  t.CreateFastOps();
  std::vector<std::uint8_t> bytes = t.Pack();
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(So_Title::Unpack(std::span(bytes).first(cut))) << cut;
  }
  bytes[4] = 0xFF;  // CountOps far beyond the bytes
  EXPECT_FALSE(So_Title::Unpack(bytes));
}

}  // namespace
}  // namespace qor::schema
