// Tests of the field type queries: sizes in both forms, fixed and flag bits, and the
// rejection of types the queries do not know.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages/exept.hpp"
#include "schema/opfields.hpp"
#include "schema/stru.hpp"

namespace qor::schema {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FixedCase {
  ETypeFields type;
  std::uint32_t rec;
  std::uint32_t stru;
  std::uint16_t titleFlags;
  std::uint8_t fieldFlags;
};

TEST(FieldTypes, FixedTypesHaveConstantSizesAndFlags) {
  const FixedCase cases[] = {
      {2, 4, 4, 0, 1}, {4, 4, 4, 0, 1},  {7, 4, 4, 0, 1},       {12, 4, 4, 0, 1}, {15, 4, 4, 0, 1},
      {3, 8, 8, 0, 1}, {5, 1, 1, 0, 1},  {11, 1, 1, 0, 1},      {6, 2, 2, 0, 1},  {8, 2, 2, 0, 1},
      {9, 2, 2, 0, 1}, {14, 0, 4, 0, 1}, {19, 0, 2, 0x4000, 3},
  };
  const Bytes junk = {0xFF, 0xFF, 0xFF, 0xFF};  // fixed sizes never read the data
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_TRUE(IsFixedField(c.type));
    EXPECT_EQ(IsSizeField(c.type, false, junk), c.rec);
    EXPECT_EQ(IsSizeField(c.type, true), c.stru);
    EXPECT_EQ(IsLenField(c.type, junk), c.rec);
    EXPECT_EQ(IsFlagTitleOpsField(c.type), c.titleFlags);
    EXPECT_EQ(IsFlagPoleOpsField(c.type), c.fieldFlags);
  }
}

TEST(FieldTypes, TextTypesAreMeasuredByTheirLengthWord) {
  struct Case {
    ETypeFields type;
    std::uint16_t titleFlags;
  };
  const Case cases[] = {{1, 0x0001}, {31, 0x0003}, {32, 0x0005}, {33, 0}, {34, 0}};
  const Bytes rec = {5, 0, 'a', 'b', 'c', 'd', 'e', 9};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_FALSE(IsFixedField(c.type));
    EXPECT_EQ(IsSizeField(c.type, false, rec), 7u);
    EXPECT_EQ(IsLenField(c.type, rec), 5u);
    EXPECT_EQ(IsSizeField(c.type, false), 2u);  // no data: the length word alone
    EXPECT_EQ(IsSizeField(c.type, true), 4u);
    EXPECT_EQ(IsFlagTitleOpsField(c.type), c.titleFlags);
    EXPECT_EQ(IsFlagPoleOpsField(c.type), 0);
  }
}

TEST(FieldTypes, BilingualStringIsMeasuredByBothLengths) {
  const Bytes rec = {3, 0, 2, 0, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_FALSE(IsFixedField(10));
  EXPECT_EQ(IsSizeField(10, false, rec), 9u);
  EXPECT_EQ(IsLenField(10, rec), 5u);
  EXPECT_EQ(IsSizeField(10, false), 4u);
  EXPECT_EQ(IsSizeField(10, true), 4u);
  EXPECT_EQ(IsFlagTitleOpsField(10), 0x0040);
  EXPECT_EQ(IsFlagPoleOpsField(10), 4);
}

TEST(FieldTypes, CountedTypesAddTheirConstantToTheCountAtByteTwo) {
  const Bytes rec = {0xEE, 0xEE, 10, 0};  // count 10 at byte 2
  const std::pair<ETypeFields, std::uint32_t> cases[] = {{40, 2}, {41, 8}, {42, 12}, {43, 4}};
  for (const auto& [type, add] : cases) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_FALSE(IsFixedField(type));
    EXPECT_EQ(IsSizeField(type, false, rec), 10 + add);
    EXPECT_EQ(IsLenField(type, rec), 10u);
    EXPECT_EQ(IsSizeField(type, true), 4u);
    EXPECT_EQ(IsFlagTitleOpsField(type), 0);
    EXPECT_EQ(IsFlagPoleOpsField(type), 0);
  }
}

TEST(FieldTypes, LengthWordsOutsideTheDataRunOut) {
  const Bytes one = {7};
  const Bytes three = {3, 0, 1};
  EXPECT_EQ(IsSizeField(1, false, one), kFieldRunsOut);
  EXPECT_EQ(IsLenField(1, one), kFieldRunsOut);
  EXPECT_EQ(IsSizeField(10, false, three), kFieldRunsOut);
  EXPECT_EQ(IsSizeField(40, false, three), kFieldRunsOut);
  const Bytes data = {1, 2, 3};
  EXPECT_EQ(IsSizeField(1, false, std::span(data).subspan(3)), kFieldRunsOut);  // at the end
}

TEST(FieldTypes, StructureFormLengthIsTheTextObjectsLength) {
  TStru stru(12);
  stru.SAnsi(0, "hello");
  messages::URString ru;
  ru.SRUText("ab");
  ru.SUKText("cde");
  stru.SRUStr(4, ru);
  EXPECT_EQ(IsLenField(1, stru, 0), 5u);
  EXPECT_EQ(IsLenField(33, stru, 8), 0u);  // an empty slot
  EXPECT_EQ(IsLenField(10, stru, 4), 5u);
  EXPECT_EQ(IsLenField(3, stru, 0), 8u);
}

TEST(FieldTypes, TypesEighteenAndThirteen) {
  EXPECT_EQ(IsSizeField(18, false), 0u);
  EXPECT_EQ(IsSizeField(18, true), 0u);
  EXPECT_EQ(IsFlagTitleOpsField(18), 0);
  EXPECT_TRUE(IsFixedField(13));
  EXPECT_EQ(IsFlagPoleOpsField(13), 1);
  EXPECT_EQ(IsFlagTitleOpsField(13), 0);
}

// The query's name carried by the exception, or "" when it did not throw.
std::string Rejects(const std::function<void()>& query) {
  try {
    query();
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code), kErrUnknownField);
    EXPECT_EQ(static_cast<std::uint32_t>(e.HelpContext()), kErrUnknownField);
    return e.Text;
  }
  return "";
}

TEST(FieldTypes, UnknownTypesThrowWithTheQuerysName) {
  const Bytes data = {0, 0, 0, 0};
  for (const ETypeFields type : {0, 16, 17, 20, 30, 35, 39, 44, 255}) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(Rejects([&] { IsFixedField(type); }), "IsFixedField");
    EXPECT_EQ(Rejects([&] { IsSizeField(type, true); }), "IsSizeField");
    EXPECT_EQ(Rejects([&] { IsSizeField(type, false, data); }), "IsSizeField");
    EXPECT_EQ(Rejects([&] { IsLenField(type, data); }), "IsLenField");
    EXPECT_EQ(Rejects([&] { IsFlagPoleOpsField(type); }), "IsFlagPoleOpsField");
    EXPECT_EQ(IsFlagTitleOpsField(type), 0);
  }
  EXPECT_EQ(Rejects([] { IsFixedField(18); }), "IsFixedField");
  EXPECT_EQ(Rejects([] { IsFlagPoleOpsField(18); }), "IsFlagPoleOpsField");
  EXPECT_EQ(Rejects([] { IsSizeField(13, true); }), "IsSizeField");
  EXPECT_EQ(Rejects([&] { IsLenField(13, data); }), "IsLenField");
  TStru stru(4);
  EXPECT_EQ(Rejects([&] { IsLenField(13, stru, 0); }), "IsLenField");
}

}  // namespace
}  // namespace qor::schema
