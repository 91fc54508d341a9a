// Damaged and hostile packed items: the unpacker stays inside its input and output,
// refuses sizes the stream cannot justify, and leaves no output file behind.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "archive/libmain.hpp"
#include "archive/packer.hpp"
#include "archive/packhdr.hpp"
#include "archive/unpacker.hpp"
#include "archive_fixture.hpp"

namespace qor::archive {
namespace {

using testing::Bytes;
using testing::HostExists;
using testing::MakeData;
using testing::ReadHostBytes;
using testing::TempDir;
using testing::UnpackRefused;
using testing::WriteHost;

/// `size` bytes that end right before an inaccessible page: any access past them faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::size_t size) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    span_ = (size + page - 1) / page * page + page;
    void* p = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<std::uint8_t*>(p);
    if (mprotect(base_ + span_ - page, page, PROT_NONE) != 0) {
      munmap(base_, span_);
      throw std::runtime_error("cannot protect the guard page: the bounds would go unchecked");
    }
    data_ = base_ + span_ - page - size;
  }
  ~GuardedBytes() { munmap(base_, span_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  std::span<std::uint8_t> Span() { return {data_, size_}; }

 private:
  std::size_t size_;
  std::size_t span_;
  std::uint8_t* base_;
  std::uint8_t* data_;
};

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
  WriteHost(dir / "p", packed);
  EXPECT_TRUE(UnpackRefused(dir / "p", dir / "u", PackError::kBadSize));
  EXPECT_EQ(GetUnpFileSize(dir / "p"), 0);
}

// A small file claiming a huge output is refused before any output is created.
TEST(HostileSize, ClaimsBeyondTheStreamCreateNothing) {
  TempDir dir;
  Bytes packed = Pack(MakeData(100, 32));
  for (std::uint64_t size : {std::uint64_t{0x7FFFFFFF}, std::uint64_t{1} << 40,
                             (packed.size() - 14) * kMaxExpansion + 1}) {
    SetSize(packed, size);
    WriteHost(dir / "p", packed);
    EXPECT_TRUE(UnpackRefused(dir / "p", dir / "u", PackError::kBadSize)) << size;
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
  WriteHost(dir / "p", packed);
  EXPECT_TRUE(UnpackRefused(dir / "p", dir / "u", PackError::kCorrupt));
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

/// In a child process: limits the address space to 1 GiB, then unpacks. The exit code:
/// 0 the data came back, 1 it did not, 2 the limit could not be set.
int UnpackUnderOneGiB(const Bytes& packed, const Bytes& data) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    std::fprintf(stderr, "setrlimit failed: the memory bound would go unchecked\n");
    return 2;
  }
  Bytes out(data.size());
  return UnpackToBuffer(packed, out, {}, nullptr) == data.size() && out == data ? 0 : 1;
}

// The dictionary size of a header is not trusted for memory: a hostile 4 GiB dictionary
// decodes a small item within an address space of 1 GiB.
TEST(HostileHeader, HugeDictionaryAllocatesNoMoreThanTheOutputNeeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
  const Bytes data = MakeData(30000, 35);
  Bytes packed = Pack(data);
  for (int i = 0; i < 4; ++i) packed[2 + i] = 0xFF;
  EXPECT_EXIT(std::exit(UnpackUnderOneGiB(packed, data)), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(HostileHeader, BadPropertiesAreRefused) {
  TempDir dir;
  Bytes packed = Pack(MakeData(3000, 36));
  packed[1] = 0xE1;  // 225: no lc/lp/pb combination
  WriteHost(dir / "p", packed);
  EXPECT_TRUE(UnpackRefused(dir / "p", dir / "u", PackError::kBadProps));
  EXPECT_EQ(GetUnpFileSize(dir / "p"), 3000);  // only the declared size is judged there
}

// Every truncation of a packed item: never a read past the input (the sanitizer build
// checks), and a success only when all bytes came out right.
TEST(DamagedStream, TruncationsFailOrGiveTheData) {
  const Bytes data = MakeData(3000, 37);
  const Bytes packed = Pack(data);
  int failures = 0;
  GuardedBytes out(data.size());
  for (std::size_t len = 14; len < packed.size(); ++len) {
    GuardedBytes cut(len);  // ends right before a guard page
    std::memcpy(cut.Span().data(), packed.data(), len);
    const std::size_t n = UnpackToBuffer(cut.Span(), out.Span(), {}, nullptr);
    if (n == 0) {
      ++failures;
    } else {
      EXPECT_TRUE(std::equal(data.begin(), data.end(), out.Span().begin())) << len;
    }
  }
  // The decoder may finish without the last bytes of the range coder's flush (at most 4);
  // any shorter cut removes data it needs and must fail.
  EXPECT_GE(failures, static_cast<int>(packed.size() - 14) - 4);
}

// Random damage anywhere in the stream: input and output both end at a guard page, so a
// read or write past either faults; a result never claims a wrong size.
TEST(DamagedStream, RandomDamageStaysInBounds) {
  const Bytes data = MakeData(60000, 38);
  const Bytes packed = Pack(data);
  testing::XorShift64 next(0x2545F4914F6CDD1Dull);
  int decodedWrong = 0;
  GuardedBytes bad(packed.size());
  GuardedBytes out(data.size());
  for (int round = 0; round < 300; ++round) {
    std::memcpy(bad.Span().data(), packed.data(), packed.size());
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = 14 + next() % (packed.size() - 14);
      bad.Span()[at] ^= static_cast<std::uint8_t>(1 + next() % 255);
    }
    const std::size_t n = UnpackToBuffer(bad.Span(), out.Span(), {}, nullptr);
    if (n != 0 && !std::equal(data.begin(), data.end(), out.Span().begin())) ++decodedWrong;
  }
  // LZMA carries no checksum, but a stream of known size must leave the range decoder in
  // its final state (a 32-bit condition), so damage decodes to other bytes only by a
  // one-in-four-billion chance: none of these rounds may. The patch file's checksum covers
  // the rest. The guard pages check that no round reads or writes out of bounds.
  EXPECT_EQ(decodedWrong, 0);
}

TEST(DamagedStream, DamagedFileLeavesNoOutput) {
  TempDir dir;
  const Bytes data = MakeData(40000, 39);
  Bytes packed = Pack(data);
  packed.resize(packed.size() / 2);
  WriteHost(dir / "p", packed);
  WriteHost(dir / "u", Bytes{1});
  EXPECT_TRUE(UnpackRefused(dir / "p", dir / "u", PackError::kCorrupt));
}

}  // namespace
}  // namespace qor::archive
