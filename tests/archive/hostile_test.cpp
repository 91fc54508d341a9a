// Damaged and hostile packed items: the unpacker stays inside its input and output,
// refuses sizes the stream cannot justify, and leaves no output file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/libmain.hpp"
#include "archive/packer.hpp"
#include "archive/packhdr.hpp"
#include "archive/unpacker.hpp"
#include "archive_fixture.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::Exists;
using testing::MakeData;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

Bytes Pack(const Bytes& data) {
  Bytes out(PackCapacity(data.size()));
  out.resize(PackToBuffer(data, out, {}, nullptr));
  return out;
}

void SetSize(Bytes& packed, std::uint64_t size) {
  for (int i = 0; i < 8; ++i) packed[6 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

struct HeaderCase {
  const char* what;
  std::uint8_t flag;
  std::uint8_t props;
  std::uint64_t size;
  std::uint64_t streamBytes;
  HeaderFault fault;
};

TEST(CheckPackedHeader, RefusesWhatCannotBeUnpacked) {
  const HeaderCase cases[] = {
      {"standard", 0, 0x5D, 1000, 300, HeaderFault::kNone},
      {"x86 filter", 1, 0x5D, 1000, 300, HeaderFault::kNone},
      {"filter 2", 2, 0x5D, 1000, 300, HeaderFault::kFilter},
      {"lc 4 lp 0", 0, 4, 1000, 300, HeaderFault::kNone},
      {"lc 4 lp 1", 0, 13, 1000, 300, HeaderFault::kProps},
      {"props 225", 0, 225, 1000, 300, HeaderFault::kProps},
      {"size 0", 0, 0x5D, 0, 300, HeaderFault::kEmpty},
      {"largest int", 0, 0x5D, 0x7FFFFFFF, 1u << 20, HeaderFault::kNone},
      {"2^31", 0, 0x5D, 0x80000000u, 1u << 20, HeaderFault::kTooLarge},
      {"2^40", 0, 0x5D, 1ull << 40, 1u << 20, HeaderFault::kTooLarge},
      {"2^32 + 100 (low word small)", 0, 0x5D, (1ull << 32) + 100, 300, HeaderFault::kTooLarge},
      {"at the expansion limit", 0, 0x5D, 300 * kMaxExpansion, 300, HeaderFault::kNone},
      {"past the expansion limit", 0, 0x5D, 300 * kMaxExpansion + 1, 300,
       HeaderFault::kImplausible},
      {"no stream at all", 0, 0x5D, 1, 0, HeaderFault::kImplausible},
  };
  for (const HeaderCase& c : cases) {
    PackedHeader h;
    h.filterFlag = c.flag;
    h.props = c.props;
    h.unpackedSize64 = c.size;
    EXPECT_EQ(CheckPackedHeader(h, c.streamBytes), c.fault) << c.what;
  }
}

TEST(PackedHeader, WritesAndReadsLittleEndianFields) {
  PackedHeader h;
  h.filterFlag = 1;
  h.props = 0x5D;
  h.dictSize = 0x01020304;
  h.unpackedSize64 = 0x1122334455667788ull;
  Bytes raw(14);
  WritePackedHeader(h, raw);
  EXPECT_EQ(raw, (Bytes{1, 0x5D, 4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  const auto back = ReadPackedHeader(raw);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dictSize, h.dictSize);
  EXPECT_EQ(back->unpackedSize64, h.unpackedSize64);
  EXPECT_FALSE(ReadPackedHeader(std::span(raw).first(13)));
}

// A size whose low 32 bits are those of the true size must not pass as that size.
TEST(HostileSize, HighWordsAreNotSilentlyDropped) {
  TempDir dir;
  const Bytes data = MakeData(5000, 31);
  Bytes packed = Pack(data);
  SetSize(packed, (1ull << 32) + data.size());
  WriteFile(dir / "p", packed);
  PackError error;
  EXPECT_EQ(UnPackFile(dir / "u", dir / "p", {}, &error), 0);
  EXPECT_EQ(error, PackError::kBadSize);
  EXPECT_FALSE(Exists(dir / "u"));
  EXPECT_EQ(GetUnpFileSize(dir / "p"), 0);
}

// A small file claiming a huge output is refused before any output is created.
TEST(HostileSize, ClaimsBeyondTheStreamCreateNothing) {
  TempDir dir;
  Bytes packed = Pack(MakeData(100, 32));
  for (std::uint64_t size : {std::uint64_t{0x7FFFFFFF}, std::uint64_t{1} << 40,
                             (packed.size() - 14) * kMaxExpansion + 1}) {
    SetSize(packed, size);
    WriteFile(dir / "p", packed);
    PackError error;
    EXPECT_EQ(UnPackFile(dir / "u", dir / "p", {}, &error), 0) << size;
    EXPECT_EQ(error, PackError::kBadSize);
    EXPECT_FALSE(Exists(dir / "u"));
    EXPECT_EQ(GetUnpFileSize(dir / "p"), 0);
  }
}

// A size the stream can justify but does not deliver: the decoder runs dry, fails, and
// the output file is removed.
TEST(HostileSize, SizeLargerThanTheStreamDeliversFails) {
  TempDir dir;
  const Bytes data = MakeData(20000, 33);
  Bytes packed = Pack(data);
  SetSize(packed, data.size() + 1);
  WriteFile(dir / "p", packed);
  PackError error;
  EXPECT_EQ(UnPackFile(dir / "u", dir / "p", {}, &error), 0);
  EXPECT_EQ(error, PackError::kCorrupt);
  EXPECT_FALSE(Exists(dir / "u"));
  EXPECT_EQ(GetUnpFileSize(dir / "p"), static_cast<int>(data.size() + 1));
}

// A smaller size stops decoding when the output is full: the declared size is the contract.
TEST(HostileSize, SmallerSizeGivesThatManyBytes) {
  const Bytes data = MakeData(20000, 34);
  Bytes packed = Pack(data);
  SetSize(packed, 12345);
  Bytes out(12345);
  EXPECT_EQ(UnpackToBuffer(packed, out, {}, nullptr), 12345u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

// The dictionary size of a header is not trusted for memory: a hostile 4 GiB dictionary
// decodes a small item with a dictionary no larger than the output.
TEST(HostileHeader, HugeDictionaryDoesNotMatter) {
  const Bytes data = MakeData(30000, 35);
  Bytes packed = Pack(data);
  for (int i = 0; i < 4; ++i) packed[2 + i] = 0xFF;
  Bytes out(data.size());
  EXPECT_EQ(UnpackToBuffer(packed, out, {}, nullptr), data.size());
  EXPECT_EQ(out, data);
}

TEST(HostileHeader, BadPropertiesAreRefused) {
  TempDir dir;
  Bytes packed = Pack(MakeData(3000, 36));
  packed[1] = 0xE1;  // 225: no lc/lp/pb combination
  WriteFile(dir / "p", packed);
  PackError error;
  EXPECT_EQ(UnPackFile(dir / "u", dir / "p", {}, &error), 0);
  EXPECT_EQ(error, PackError::kBadProps);
  EXPECT_FALSE(Exists(dir / "u"));
}

// Every truncation of a packed item: never a read past the input (the sanitizer build
// checks), and a success only when all bytes came out right.
TEST(DamagedStream, TruncationsFailOrGiveTheData) {
  const Bytes data = MakeData(3000, 37);
  const Bytes packed = Pack(data);
  int failures = 0;
  for (std::size_t len = 14; len < packed.size(); ++len) {
    const Bytes cut(packed.begin(), packed.begin() + len);
    Bytes out(data.size());
    const std::size_t n = UnpackToBuffer(cut, out, {}, nullptr);
    if (n == 0) {
      ++failures;
    } else {
      EXPECT_EQ(out, data) << len;
    }
  }
  EXPECT_GT(failures, 0);
}

// Random damage anywhere in the stream: results stay inside the output buffer (its exact
// size, so the sanitizer build catches any stray write) and never claim a wrong size.
TEST(DamagedStream, RandomDamageStaysInBounds) {
  const Bytes data = MakeData(60000, 38);
  const Bytes packed = Pack(data);
  std::uint64_t x = 0x2545F4914F6CDD1Dull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  int decodedWrong = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bad = packed;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = 14 + next() % (bad.size() - 14);
      bad[at] ^= static_cast<std::uint8_t>(1 + next() % 255);
    }
    auto out = std::make_unique<std::uint8_t[]>(data.size());
    const std::size_t n = UnpackToBuffer(bad, {out.get(), data.size()}, {}, nullptr);
    EXPECT_TRUE(n == 0 || n == data.size());
    if (n != 0 && !std::equal(data.begin(), data.end(), out.get())) ++decodedWrong;
  }
  // LZMA carries no check of its own: damage can decode to other bytes of the right size.
  // That is what the patch file's checksum is for; nothing here may crash or overrun.
  SUCCEED() << decodedWrong << " damaged items decoded to other bytes";
}

TEST(DamagedStream, DamagedFileLeavesNoOutput) {
  TempDir dir;
  const Bytes data = MakeData(40000, 39);
  Bytes packed = Pack(data);
  packed.resize(packed.size() / 2);
  WriteFile(dir / "p", packed);
  WriteFile(dir / "u", {1});
  PackError error;
  EXPECT_EQ(UnPackFile(dir / "u", dir / "p", {}, &error), 0);
  EXPECT_EQ(error, PackError::kCorrupt);
  EXPECT_FALSE(Exists(dir / "u"));
}

}  // namespace
}  // namespace qor::archive
