// The payload layout: item names, the trailer's byte layout and the file checksum.
#include "archive/payload.hpp"

#include <gtest/gtest.h>

#include <string>

#include "archive_fixture.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;

TEST(ItemNames, SeventeenNamesInPayloadOrder) {
  ASSERT_EQ(ItemNames.size(), 17u);
  EXPECT_EQ(ItemNames[0], "rupdt.016");
  EXPECT_EQ(ItemNames[2], "dop.qor");
  EXPECT_EQ(ItemNames[kKorstdItem], "korstd");
  EXPECT_EQ(ItemNames[kAppstdItem], "appstd");
  EXPECT_EQ(ItemNames[8], "a3");
  EXPECT_EQ(ItemNames[12], "rf581");
  EXPECT_EQ(ItemNames[16], "uf581");
}

TEST(Trailer, FieldsSitAtTheirOffsets) {
  PayloadTrailer t;
  t.PayloadOffset = 0x11223344;
  t.Std1Size = 170756057;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    t.PackedSize[i] = static_cast<std::uint32_t>(0x1000 + i);
    t.UnpackedSize[i] = static_cast<std::uint32_t>(0xA0000000u + i);
  }
  t.checksumLow = 0x0CCAC8C6;
  t.checksumHigh = 3;
  std::array<std::uint8_t, kTrailerSize> raw{};
  WriteTrailer(t, raw);
  auto word = [&raw](std::size_t at) {
    return std::uint32_t{raw[at]} | std::uint32_t{raw[at + 1]} << 8 |
           std::uint32_t{raw[at + 2]} << 16 | std::uint32_t{raw[at + 3]} << 24;
  };
  EXPECT_EQ(raw[0], 0x44);  // little-endian
  EXPECT_EQ(word(0), t.PayloadOffset);
  EXPECT_EQ(word(4), 170756057u);
  EXPECT_EQ(word(8), 0x1000u);
  EXPECT_EQ(word(8 + 4 * 16), 0x1010u);
  EXPECT_EQ(word(76), 0xA0000000u);
  EXPECT_EQ(word(76 + 4 * 16), 0xA0000010u);
  EXPECT_EQ(word(144), 0x0CCAC8C6u);
  EXPECT_EQ(word(148), 3u);

  const PayloadTrailer back = ReadTrailer(raw);
  EXPECT_EQ(back.PayloadOffset, t.PayloadOffset);
  EXPECT_EQ(back.Std1Size, t.Std1Size);
  EXPECT_EQ(back.PackedSize, t.PackedSize);
  EXPECT_EQ(back.UnpackedSize, t.UnpackedSize);
  EXPECT_EQ(back.checksumLow, t.checksumLow);
  EXPECT_EQ(back.checksumHigh, t.checksumHigh);
}

Bytes WithTail(const std::string& text) {
  Bytes file(text.begin(), text.end());
  for (int i = 0; i < 8; ++i) file.push_back(static_cast<std::uint8_t>(0xA0 + i));
  return file;
}

TEST(PayloadChecksum, FoldedSumOfAllButTheLastEightBytes) {
  // The folded sum's own grouping: a tail of 2 bytes adds two single bytes.
  EXPECT_EQ(ComputePayloadChecksum(WithTail("abc")), (PayloadSum{0x000062C4, 0}));
  EXPECT_EQ(ComputePayloadChecksum(WithTail("ab")), (PayloadSum{0x000000C3, 0}));
  EXPECT_EQ(ComputePayloadChecksum(WithTail("abcdefgh")), (PayloadSum{0x0CCAC8C6, 3}));
  EXPECT_EQ(ComputePayloadChecksum(WithTail(std::string(8, '\xFF'))), (PayloadSum{0x3FFFFFFE, 3}));
  EXPECT_EQ(ComputePayloadChecksum(WithTail("")), (PayloadSum{0, 0}));
  EXPECT_EQ(ComputePayloadChecksum(Bytes(5, 0xFF)), (PayloadSum{0, 0}));
}

TEST(PayloadChecksum, BlocksRestartOnFourByteBoundaries) {
  // 515 summed bytes: one 512-byte block and a 3-byte tail (a 16-bit group and a byte).
  Bytes file(515 + 8, 0);
  file[512] = 0x01;
  file[513] = 0x02;
  file[514] = 0x03;
  EXPECT_EQ(ComputePayloadChecksum(file), (PayloadSum{0x0201 + 0x03, 0}));
  // A 2-byte tail after a full block adds two single bytes.
  Bytes two(514 + 8, 0);
  two[512] = 0x01;
  two[513] = 0x02;
  EXPECT_EQ(ComputePayloadChecksum(two), (PayloadSum{0x03, 0}));
}

}  // namespace
}  // namespace qor::archive
