// Tests of record buffers and the buffer pool.
#include <gtest/gtest.h>

#include <vector>

#include "recfile/drec.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    DeInitBuf();
    InitBuf();
  }
  void TearDown() override { DeInitBuf(); }
};

TEST(WRecTest, StartsEmptyWithTheRequestedCapacity) {
  WRec rec;
  EXPECT_EQ(rec.type, 0);
  EXPECT_EQ(rec.next, EmptyAdr);
  EXPECT_EQ(rec.len, 0);
  EXPECT_EQ(rec.Capacity(), UseLenRec);
  WRec small(10);
  EXPECT_EQ(small.Capacity(), 10u);
  small.data[10] = 0;  // the guard byte behind the capacity is part of the buffer
}

TEST_F(Pool, ReusesAFreedBuffer) {
  WRec* a = GetBuf();
  FreeBuf(a);
  EXPECT_EQ(GetBuf(), a);
  EXPECT_EQ(PoolSize(), 1u);
}

TEST_F(Pool, KeepsAtMostSixteenEntries) {
  std::vector<WRec*> held;
  for (int i = 0; i < 17; ++i) held.push_back(GetBuf());
  EXPECT_EQ(PoolSize(), 17u);
  FreeBuf(held[16]);  // the pool holds 17 entries: destroyed
  EXPECT_EQ(PoolSize(), 16u);
  FreeBuf(held[15]);  // 16 entries: destroyed
  EXPECT_EQ(PoolSize(), 15u);
  FreeBuf(held[0]);  // 15 entries: kept for the next GetBuf
  EXPECT_EQ(PoolSize(), 15u);
  EXPECT_EQ(GetBuf(), held[0]);
}

TEST_F(Pool, FreeingAForeignOrFreedBufferRaisesFour) {
  WRec foreign;
  try {
    FreeBuf(&foreign);
    FAIL();
  } catch (const messages::ZError& e) {
    EXPECT_EQ(e.Number(), 4);
  }
  WRec* a = GetBuf();
  FreeBuf(a);
  EXPECT_THROW(FreeBuf(a), messages::ZError);
}

}  // namespace
}  // namespace qor::testing
