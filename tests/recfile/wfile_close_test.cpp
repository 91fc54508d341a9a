// Closing a record file explicitly: Close raises what the destructor would raise and leaves
// nothing for the destructor, so an owner that must not let a destructor raise (such as
// std::unique_ptr, whose reset would end the program) can close first.
#include <gtest/gtest.h>

#include <memory>

#include "recfile/dwfile.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

constexpr const char* kName = "C:\\adm.bf";

class CloseTest : public RecTest {
 protected:
  void SetUp() override { env.Put(kName, Composite({{"aaa", "bbb"}})); }

  /// Opens the file for editing and rewrites its first record as "AAA" (left buffered).
  std::unique_ptr<WFile> EditFirst() {
    auto f = std::make_unique<WFile>(kName);
    WRec rec;
    f->WOpen_file(0);
    EXPECT_TRUE(f->WRead(rec));
    const std::uint32_t at = f->RecordAddress();
    Fill(rec, "AAA");
    f->WUpdate(at, rec);
    return f;
  }
};

TEST_F(CloseTest, CloseWritesTheEditAndTheOwnerReleasesQuietly) {
  auto f = EditFirst();
  f->Close();
  f.reset();
  EXPECT_EQ(env.Get(kName), Composite({{"AAA", "bbb"}}));
}

TEST_F(CloseTest, AFailedWriteAtCloseIsRaisedByClose) {
  auto f = EditFirst();
  env.FailWriteAfter(1);
  EXPECT_EQ(Raised([&] { f->Close(); }).Number(), 99);
  env.FailWriteAfter(0);
  f.reset();  // nothing left to raise
  EXPECT_EQ(env.Get(kName), Composite({{"aaa", "bbb"}}));
}

}  // namespace
}  // namespace qor::testing
