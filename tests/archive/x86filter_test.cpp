// filterFlag 1: the x86 branch converter runs over the decoded data (decoding direction).
#include <gtest/gtest.h>
#include <lzma.h>

#include "archive/libmain.hpp"
#include "archive/packhdr.hpp"
#include "archive_fixture.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::MakeData;
using testing::ReadHostBytes;
using testing::TempDir;
using testing::WriteHost;

/// Code-like data: filler without E8/E9 bytes and, every 37 bytes, a call (E8) or jump (E9)
/// with a small forward displacement. `calls` receives the instruction positions.
Bytes MakeCode(std::size_t size, std::vector<std::size_t>* calls) {
  Bytes code = MakeData(size, 21);
  for (auto& b : code) {
    if (b == 0xE8 || b == 0xE9) b = 0x90;
  }
  for (std::size_t at = 64; at + 5 <= size - 5; at += 37) {
    const std::uint32_t rel = static_cast<std::uint32_t>((at * 7919) % 0x100000);
    code[at] = (at / 37) % 2 ? 0xE8 : 0xE9;
    for (int i = 0; i < 4; ++i) code[at + 1 + i] = static_cast<std::uint8_t>(rel >> (8 * i));
    calls->push_back(at);
  }
  return code;
}

TEST(X86Filter, FlagOneAppliesTheBranchConverterToTheOutput) {
  TempDir dir;
  std::vector<std::size_t> calls;
  const Bytes code = MakeCode(64 * 1024, &calls);
  WriteHost(dir / "in", code);
  ASSERT_GT(PackFile(dir / "p", dir / "in"), 0);
  Bytes packed = ReadHostBytes(dir / "p");
  packed[0] = kFilterX86;
  WriteHost(dir / "p1", packed);
  ASSERT_EQ(UnPackFile(dir / "u", dir / "p1"), static_cast<int>(code.size()));
  const Bytes out = ReadHostBytes(dir / "u");

  // The converter turns each absolute target back into a displacement: the operand after
  // an E8/E9 at position p becomes operand - (p + 5), its top byte the sign of bit 24.
  Bytes expected = code;
  for (std::size_t at : calls) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | code[at + 1 + i];
    std::uint32_t dest = v - static_cast<std::uint32_t>(at + 5);
    dest = (dest & 0x00FFFFFF) | ((dest >> 24) & 1 ? 0xFF000000u : 0);
    for (int i = 0; i < 4; ++i) expected[at + 1 + i] = static_cast<std::uint8_t>(dest >> (8 * i));
  }
  ASSERT_NE(expected, code);
  EXPECT_EQ(out, expected);
}

TEST(X86Filter, FlagOneUndoesTheEncodingDirectionOfLiblzma) {
  // Data with many E8/E9 bytes in every context, converted by liblzma's own encoder chain.
  Bytes code = MakeData(300 * 1024, 22);
  for (std::size_t i = 0; i < code.size(); i += 11) code[i] = i % 3 ? 0xE8 : 0xE9;
  lzma_options_lzma options;
  ASSERT_FALSE(lzma_lzma_preset(&options, 9));
  options.dict_size = kDictSize;
  options.ext_flags = 0;
  const lzma_filter filters[] = {
      {LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes stream(code.size() * 2 + 65536);
  std::size_t streamSize = 0;
  ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, code.data(), code.size(), stream.data(),
                                   &streamSize, stream.size()),
            LZMA_OK);
  PackedHeader header;
  header.filterFlag = kFilterX86;
  header.unpackedSize64 = code.size();
  Bytes packed(kPackedHeaderSize);
  WritePackedHeader(header, packed);
  packed.insert(packed.end(), stream.begin(), stream.begin() + streamSize);

  TempDir dir;
  WriteHost(dir / "p1", packed);
  ASSERT_EQ(UnPackFile(dir / "u1", dir / "p1"), static_cast<int>(code.size()));
  EXPECT_EQ(ReadHostBytes(dir / "u1"), code);
  // The same stream without the filter gives the converted bytes, not the input.
  packed[0] = kFilterPlain;
  WriteHost(dir / "p0", packed);
  ASSERT_EQ(UnPackFile(dir / "u0", dir / "p0"), static_cast<int>(code.size()));
  EXPECT_NE(ReadHostBytes(dir / "u0"), code);
}

}  // namespace
}  // namespace qor::archive
