// Tests of the process-wide title list: adding, finding, deleting, its lifetime over its
// users, loading a chain of titles and the conversions by title number.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "schema/topsrec.hpp"

namespace qor::schema {
namespace {

using Bytes = std::vector<std::uint8_t>;

So_Title Title(std::uint16_t number, std::initializer_list<So_Ops> fields) {
  So_Title t;
  t.NumOps = number;
  for (const So_Ops& op : fields) t.SIsSoOps(op);
  t.CreateFastOps();
  return t;
}

class OpsRecTest : public ::testing::Test {
 protected:
  ~OpsRecTest() override { ops_.Clear(); }
  TOpsRec ops_;
};

TEST_F(OpsRecTest, HeldCopiesCarryAnEmptyStructure) {
  So_Title t = Title(5, {{19}, {2}, {1}});
  ASSERT_TRUE(ops_.Create(t));
  EXPECT_FALSE(ops_.Create(t));  // the number is held already
  const auto held = ops_.FindCurrOps(5);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Ops, t.Ops);
  EXPECT_EQ(held->Fast, t.Fast);
  EXPECT_EQ(held->NextOps, t.PackedSize());  // where its empty structure follows
  EXPECT_EQ(ops_.RFlagsOps(5), TOpsRec::kNodeStru);
  const auto empty = ops_.FindEmptyStru(5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Size(), t.LenStru);
  EXPECT_EQ(empty->Bytes()[0], 5);  // StruEmpty wrote the title word
  t.Ops.clear();                    // the list's copy is its own
  EXPECT_EQ(ops_.FindCurrOps(5)->Ops.size(), 3u);
}

TEST_F(OpsRecTest, SharedTitlesStayAliveWhileHeld) {
  auto shared = std::make_shared<So_Title>(Title(9, {{2}}));
  ASSERT_TRUE(ops_.Create(shared, false));
  EXPECT_EQ(ops_.FindCurrOps(9).get(), shared.get());
  EXPECT_EQ(ops_.RFlagsOps(9), TOpsRec::kNodeRef);
  EXPECT_FALSE(ops_.FindEmptyStru(9));
  std::weak_ptr<So_Title> watch = shared;
  shared.reset();
  EXPECT_FALSE(watch.expired());
  const auto found = ops_.FindCurrOps(9);
  const std::uint16_t gone[] = {9};
  EXPECT_EQ(ops_.Delete(gone), 1);
  EXPECT_FALSE(ops_.RIsOps(9));
  EXPECT_EQ(found->NumOps, 9);  // still usable after the delete
  EXPECT_FALSE(ops_.Create(nullptr, false));
}

TEST_F(OpsRecTest, FindDeleteAndTheLargestNumber) {
  for (const std::uint16_t n : {3, 40, 12}) ASSERT_TRUE(ops_.Create(Title(n, {{5}})));
  EXPECT_EQ(ops_.Count(), 3u);
  EXPECT_EQ(ops_.RMaxOps(), 40);
  EXPECT_TRUE(ops_.RIsOps(12));
  EXPECT_FALSE(ops_.RIsOps(13));
  EXPECT_FALSE(ops_.RIsOps(41));
  const std::uint16_t some[] = {40, 7, 3};
  EXPECT_EQ(ops_.Delete(some), 2);
  EXPECT_EQ(ops_.RMaxOps(), 12);
  EXPECT_TRUE(ops_.RIsOps(12));
  ops_.Clear();
  EXPECT_EQ(ops_.Count(), 0u);
  EXPECT_FALSE(ops_.RIsOps(12));
}

TEST(OpsRecLifetime, TheLastUserClearsTheList) {
  {
    TOpsRec first;
    first.Create(Title(1, {{2}}));
    {
      TOpsRec second;
      EXPECT_TRUE(second.RIsOps(1));  // one list for every user
    }
    EXPECT_TRUE(first.RIsOps(1));
  }
  TOpsRec later;
  EXPECT_EQ(later.Count(), 0u);
}

TEST_F(OpsRecTest, LoadsAChainOfTitles) {
  Bytes chain;
  std::vector<So_Title> titles = {Title(1, {{2}}), Title(2, {{1}, {3}}), Title(3, {{5, 2}})};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    titles[i].NextOps = i + 1 < titles.size() ? titles[i].PackedSize() + 2 : 0;
    const Bytes packed = titles[i].Pack();
    chain.insert(chain.end(), packed.begin(), packed.end());
    chain.insert(chain.end(), {0xEE, 0xEE});  // room between titles
  }
  EXPECT_EQ(ops_.Load(chain), 3);
  EXPECT_EQ(ops_.FindCurrOps(2)->Ops, titles[1].Ops);
  ops_.Clear();
  // A chain cut inside its last title loads the titles before it.
  EXPECT_EQ(ops_.Load(std::span(chain).first(chain.size() - 4)), 2);
  EXPECT_FALSE(ops_.RIsOps(3));
  ops_.Clear();
  chain[2] = 0xF0;  // the first NextOps points past the end
  chain[3] = 0xFF;
  EXPECT_EQ(ops_.Load(chain), 1);
}

TEST_F(OpsRecTest, ExecuteAppliesTheTitleByNumber) {
  ASSERT_TRUE(ops_.Create(Title(21, {{2}, {1}, {5}})));
  const Bytes rec = {1, 2, 3, 4, 2, 0, 'o', 'k', 9};
  TStru stru(11);
  EXPECT_EQ(ops_.RecToStruct(21, stru, rec), 9);
  EXPECT_EQ(stru.GAnsi(4), "ok");
  Bytes out(rec.size());
  EXPECT_EQ(ops_.StructToRec(21, out, stru), 9);
  EXPECT_EQ(out, rec);
  EXPECT_EQ(ops_.Execute(kStructToRec, 21, OpsArg(), stru), 9);  // no record: measures
  TStru copy(9);
  EXPECT_EQ(ops_.CopyStruct(21, copy, stru), 9);
  EXPECT_EQ(copy.GAnsi(4), "ok");
  EXPECT_EQ(ops_.ClearStruct(21, copy), 9);
  EXPECT_EQ(copy.GAnsi(4), "");
  EXPECT_EQ(ops_.ClearRec(21, out), 7);
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 'k', 9}));

  EXPECT_EQ(ops_.RecToStruct(22, stru, rec), -1);  // not held
  const std::span<const std::uint8_t> in(rec);
  EXPECT_EQ(ops_.Execute(5, 21, stru, in), -1);           // no such operation
  EXPECT_EQ(ops_.Execute(kRecToStruct, 21, in, in), -1);  // a record is not a structure
  copy.SAnsi(4, "keep");
  EXPECT_EQ(ops_.Execute(kRecToStruct, 21, copy, stru), -1);  // a structure is not a record
  EXPECT_EQ(ops_.Execute(kStructToRec, 21, copy, stru), -1);
  EXPECT_EQ(copy.GAnsi(4), "keep");
  const Bytes before = out;
  const std::span<const std::uint8_t> readOnlyRec(out);
  EXPECT_EQ(ops_.Execute(kStructToRec, 21, readOnlyRec, stru), -1);  // cannot be written
  EXPECT_EQ(out, before);
  const TStru& readOnly = stru;
  EXPECT_EQ(ops_.Execute(kClearStruct, 21, readOnly), -1);
}

}  // namespace
}  // namespace qor::schema
