// The packed-item format is the standard LZMA-alone layout behind one filter byte: checked
// against the xz tool as an independent encoder and decoder.
#include <gtest/gtest.h>

#include "archive/libmain.hpp"
#include "archive_fixture.hpp"
#include "support/tool_run.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::MakeData;
using testing::ReadHostBytes;
using testing::Shell;
using testing::TempDir;
using testing::WriteHost;

using qor::testing::ShellQuote;

class XzInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("xz --version >/dev/null 2>&1")) GTEST_SKIP() << "xz is not installed";
  }
  TempDir dir_;
};

TEST_F(XzInterop, XzDecodesWhatPackFileWrites) {
  for (std::size_t size : {std::size_t{1000}, std::size_t{900 * 1024}}) {
    SCOPED_TRACE(size);
    const Bytes data = MakeData(size, 11);
    WriteHost(dir_ / "in", data);
    ASSERT_GT(PackFile(dir_ / "p", dir_ / "in"), 0);
    // Without the filter byte the file is an LZMA-alone stream of known size.
    ASSERT_TRUE(Shell("tail -c +2 " + ShellQuote(dir_ / "p") + " | xz --format=lzma -dc > " +
                      ShellQuote(dir_ / "x")));
    EXPECT_EQ(ReadHostBytes(dir_ / "x"), data);
  }
}

TEST_F(XzInterop, UnPackFileDecodesXzStreamsWithAnEndMarker) {
  const Bytes data = MakeData(700 * 1024 + 17, 12);
  WriteHost(dir_ / "in", data);
  ASSERT_TRUE(Shell("xz --format=lzma --lzma1=preset=9,dict=8MiB -c " + ShellQuote(dir_ / "in") +
                    " > " + ShellQuote(dir_ / "in.lzma")));
  Bytes stream = ReadHostBytes(dir_ / "in.lzma");
  ASSERT_GT(stream.size(), 13u);
  // xz writes "size unknown" (all ones) and ends the stream with an end marker; give the
  // header the known size, as the packers do.
  for (int i = 0; i < 8; ++i) stream[5 + i] = static_cast<std::uint8_t>(data.size() >> (8 * i));
  Bytes packed = {0};
  packed.insert(packed.end(), stream.begin(), stream.end());
  WriteHost(dir_ / "p", packed);
  EXPECT_EQ(UnPackFile(dir_ / "u", dir_ / "p"), static_cast<int>(data.size()));
  EXPECT_EQ(ReadHostBytes(dir_ / "u"), data);
}

}  // namespace
}  // namespace qor::archive
