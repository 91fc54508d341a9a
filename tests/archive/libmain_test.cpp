// PackFile, PackFile2Buf, ReleaseBuf, UnPackFile and GetUnpFileSize on real files.
#include "archive/libmain.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "archive/packer.hpp"
#include "archive/packhdr.hpp"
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

/// One handler call as seen by the recorder.
struct Call {
  bool nullProgress;
  std::uint64_t first;
  std::uint64_t second;
};

/// Records every call; answers `answer` once `cancelAfter` calls were seen.
struct Recorder {
  std::vector<Call> calls;
  int cancelAfter = -1;
  int OnProgress(void* progress, std::uint64_t first, std::uint64_t second) {
    calls.push_back({progress == nullptr, first, second});
    return cancelAfter >= 0 && static_cast<int>(calls.size()) > cancelAfter ? 1 : 0;
  }
  ProgressHandler Handler() { return ProgressHandler::Bind<&Recorder::OnProgress>(*this); }
};

TEST(PackFile, EmptyInputGivesZeroAndNoOutput) {
  TempDir dir;
  WriteHost(dir / "empty", Bytes{});
  WriteHost(dir / "out", Bytes{1, 2, 3});  // left over from before: must not survive
  PackError error;
  EXPECT_EQ(PackFile(dir / "out", dir / "empty", {}, &error), 0);
  EXPECT_EQ(error, PackError::kEmptyInput);
  EXPECT_FALSE(HostExists(dir / "out"));
  EXPECT_EQ(UnPackFile(dir / "out", dir / "empty"), 0);
  EXPECT_FALSE(HostExists(dir / "out"));
}

TEST(PackFile, MissingInputGivesZeroAndNoOutput) {
  TempDir dir;
  PackError error;
  EXPECT_EQ(PackFile(dir / "out", dir / "missing", {}, &error), 0);
  EXPECT_EQ(error, PackError::kOpenInput);
  EXPECT_FALSE(HostExists(dir / "out"));
}

// The output spelled another way (letter case, a doubled separator) is still the input:
// both directions refuse without truncating or deleting it.
TEST(PackFile, OutputThatIsTheInputSpelledOtherwiseIsRefusedUntouched) {
  TempDir dir;
  const Bytes data = MakeData(5000, 7);
  WriteHost(dir / "in", data);
  ASSERT_NE(PackFile(dir / "packed", dir / "in"), 0);
  const Bytes packed = ReadHostBytes(dir / "packed");
  const std::string doubled = dir.path().string() + "//in";
  for (const std::string& dst : {dir / "IN", doubled}) {
    PackError error = PackError::kNone;
    EXPECT_EQ(PackFile(dst, dir / "in", {}, &error), 0) << dst;
    EXPECT_EQ(error, PackError::kSameFile) << dst;
    EXPECT_EQ(ReadHostBytes(dir / "in"), data) << dst;
  }
  PackError error = PackError::kNone;
  EXPECT_EQ(UnPackFile(dir / "PACKED", dir / "packed", {}, &error), 0);
  EXPECT_EQ(error, PackError::kSameFile);
  EXPECT_EQ(ReadHostBytes(dir / "packed"), packed);
  EXPECT_EQ(PackErrorText(PackError::kSameFile), "the input and the output are the same file");
}

TEST(PackFile, ThousandBytesGiveTheStandardHeader) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(1000, 1));
  const int packed = PackFile(dir / "out", dir / "in");
  ASSERT_GT(packed, 14);
  const Bytes out = ReadHostBytes(dir / "out");
  ASSERT_EQ(out.size(), static_cast<std::size_t>(packed));  // cut to the packed size
  const Bytes expected = {0x00, 0x5D, 0x00, 0x00, 0x80, 0x00, 0xE8, 0x03, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), expected);
}

TEST(PackFile, RoundTripGivesExactlyTheInput) {
  TempDir dir;
  // Sizes around the coder's chunking and tiny ones.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{5}, std::size_t{4096}, std::size_t{700 * 1024 + 3}}) {
    SCOPED_TRACE(size);
    const Bytes data = MakeData(size, size);
    WriteHost(dir / "in", data);
    const int packed = PackFile(dir / "p", dir / "in");
    ASSERT_GT(packed, 0);
    EXPECT_EQ(GetUnpFileSize(dir / "p"), static_cast<int>(size));
    EXPECT_EQ(UnPackFile(dir / "u", dir / "p"), static_cast<int>(size));
    EXPECT_EQ(ReadHostBytes(dir / "u"), data);  // exact size although no end marker was written
  }
}

TEST(UnPackFile, ThirteenBytesAreRefusedByBothReaders) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(1000, 2));
  ASSERT_GT(PackFile(dir / "p", dir / "in"), 0);
  Bytes packed = ReadHostBytes(dir / "p");
  packed.resize(13);
  WriteHost(dir / "short", packed);
  EXPECT_TRUE(UnpackRefused(dir / "short", dir / "u", PackError::kShortHeader));
  EXPECT_EQ(GetUnpFileSize(dir / "short"), 0);
}

TEST(UnPackFile, FilterFlagsAboveOneAreRefused) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(1000, 3));
  ASSERT_GT(PackFile(dir / "p", dir / "in"), 0);
  for (std::uint8_t flag : {2, 3, 0x80, 0xFF}) {
    Bytes packed = ReadHostBytes(dir / "p");
    packed[0] = flag;
    WriteHost(dir / "bad", packed);
    WriteHost(dir / "u", Bytes{9});  // an earlier result must not survive a failure
    EXPECT_TRUE(UnpackRefused(dir / "bad", dir / "u", PackError::kBadFilter)) << int{flag};
  }
}

TEST(GetUnpFileSize, MissingOrEmptyFileGivesZero) {
  TempDir dir;
  EXPECT_EQ(GetUnpFileSize(dir / "missing"), 0);
  WriteHost(dir / "empty", Bytes{});
  EXPECT_EQ(GetUnpFileSize(dir / "empty"), 0);
}

TEST(Progress, PackCallsNullTotalFirstAndTheFinalCallLast) {
  TempDir dir;
  const Bytes data = MakeData(600 * 1024, 4);  // more than one coder chunk
  WriteHost(dir / "in", data);
  Recorder rec;
  const int packed = PackFile(dir / "p", dir / "in", rec.Handler());
  ASSERT_GT(packed, 0);
  ASSERT_GE(rec.calls.size(), 3u);
  EXPECT_TRUE(rec.calls.front().nullProgress);
  EXPECT_EQ(rec.calls.front().first, data.size());
  EXPECT_EQ(rec.calls.front().second, 0u);
  EXPECT_FALSE(rec.calls.back().nullProgress);
  EXPECT_EQ(rec.calls.back().first, data.size());
  EXPECT_EQ(rec.calls.back().second, static_cast<std::uint64_t>(packed));
  std::uint64_t last = 0;
  for (std::size_t i = 1; i < rec.calls.size(); ++i) {
    EXPECT_FALSE(rec.calls[i].nullProgress);
    EXPECT_LE(rec.calls[i].first, data.size());  // input consumed so far
    EXPECT_GE(rec.calls[i].first, last);
    last = rec.calls[i].first;
  }
}

TEST(Progress, UnpackCallsNullTotalFirstAndTheFinalCallLast) {
  TempDir dir;
  const Bytes data = MakeData(1300 * 1024, 5);
  WriteHost(dir / "in", data);
  ASSERT_GT(PackFile(dir / "p", dir / "in"), 0);
  Recorder rec;
  ASSERT_EQ(UnPackFile(dir / "u", dir / "p", rec.Handler()), static_cast<int>(data.size()));
  ASSERT_GE(rec.calls.size(), 3u);
  EXPECT_TRUE(rec.calls.front().nullProgress);
  EXPECT_EQ(rec.calls.front().first, data.size());
  EXPECT_FALSE(rec.calls.back().nullProgress);
  EXPECT_EQ(rec.calls.back().first, data.size());
  std::uint64_t last = 0;
  for (std::size_t i = 1; i < rec.calls.size(); ++i) {
    EXPECT_FALSE(rec.calls[i].nullProgress);
    EXPECT_EQ(rec.calls[i].second, 0u);
    EXPECT_GE(rec.calls[i].first, last);  // bytes produced so far
    last = rec.calls[i].first;
  }
}

TEST(Progress, AbsentHandlerIsNeverCalled) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(600 * 1024, 6));
  // An object without a method is an absent handler: calling it would crash.
  int object = 0;
  const ProgressHandler absent{&object, nullptr};
  ASSERT_GT(PackFile(dir / "p", dir / "in", absent), 0);
  EXPECT_GT(UnPackFile(dir / "u", dir / "p", absent), 0);
  std::unique_ptr<platform::MappedRegion> mapping;
  std::uint8_t* buffer = nullptr;
  EXPECT_GT(PackFile2Buf(mapping, buffer, dir / "in", absent), 0);
  ReleaseBuf(mapping, buffer);
}

TEST(Progress, NonZeroAnswerCancelsAndRemovesTheOutput) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(1300 * 1024, 7));
  ASSERT_GT(PackFile(dir / "p", dir / "in"), 0);
  Recorder packRec;
  packRec.cancelAfter = 1;  // the first progress call after the null one
  PackError error;
  EXPECT_EQ(PackFile(dir / "p2", dir / "in", packRec.Handler(), &error), 0);
  EXPECT_EQ(error, PackError::kCancelled);
  EXPECT_FALSE(HostExists(dir / "p2"));
  Recorder unpackRec;
  unpackRec.cancelAfter = 1;
  EXPECT_EQ(UnPackFile(dir / "u", dir / "p", unpackRec.Handler(), &error), 0);
  EXPECT_EQ(error, PackError::kCancelled);
  EXPECT_FALSE(HostExists(dir / "u"));
}

TEST(PackFile2Buf, BufferHoldsWhatPackFileWrites) {
  TempDir dir;
  WriteHost(dir / "in", MakeData(50000, 8));
  const int fileSize = PackFile(dir / "p", dir / "in");
  ASSERT_GT(fileSize, 0);
  std::unique_ptr<platform::MappedRegion> mapping;
  std::uint8_t* buffer = nullptr;
  Recorder rec;
  const int size = PackFile2Buf(mapping, buffer, dir / "in", rec.Handler());
  ASSERT_EQ(size, fileSize);
  ASSERT_NE(mapping, nullptr);
  ASSERT_EQ(buffer, mapping->Data());
  EXPECT_GE(mapping->Size(), PackCapacity(50000));
  EXPECT_EQ(Bytes(buffer, buffer + size), ReadHostBytes(dir / "p"));
  EXPECT_TRUE(rec.calls.front().nullProgress);
  EXPECT_EQ(rec.calls.back().second, static_cast<std::uint64_t>(size));
  ReleaseBuf(mapping, buffer);
  EXPECT_EQ(mapping, nullptr);
  EXPECT_EQ(buffer, nullptr);
  ReleaseBuf(mapping, buffer);  // releasing nothing is harmless
}

TEST(PackFile2Buf, FailureLeavesBothNull) {
  TempDir dir;
  WriteHost(dir / "empty", Bytes{});
  std::unique_ptr<platform::MappedRegion> mapping;
  std::uint8_t* buffer = reinterpret_cast<std::uint8_t*>(&mapping);  // stale value
  PackError error;
  EXPECT_EQ(PackFile2Buf(mapping, buffer, dir / "empty", {}, &error), 0);
  EXPECT_EQ(error, PackError::kEmptyInput);
  EXPECT_EQ(mapping, nullptr);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(PackFile2Buf(mapping, buffer, dir / "missing"), 0);
  EXPECT_EQ(buffer, nullptr);
}

TEST(PackToBuffer, OutputCapacityExceededFails) {
  const Bytes data = MakeData(4000, 9);
  Bytes out(100);  // far too small for the packed data
  PackError error;
  EXPECT_EQ(PackToBuffer(data, out, {}, &error), 0u);
  EXPECT_EQ(error, PackError::kCapacity);
  Bytes tiny(13);
  EXPECT_EQ(PackToBuffer(data, tiny, {}, &error), 0u);
  EXPECT_EQ(error, PackError::kCapacity);
}

TEST(PackToBuffer, IncompressibleDataFitsTheCapacity) {
  Bytes data(300000);
  testing::XorShift64 next(88172645463325252ull);
  for (auto& b : data) b = static_cast<std::uint8_t>(next());
  Bytes out(PackCapacity(data.size()));
  const std::size_t packed = PackToBuffer(data, out, {}, nullptr);
  EXPECT_GT(packed, data.size());  // LZMA expands noise a little
  EXPECT_LE(packed, out.size());
}

// The largest input's fixed-rule capacity passes INT_MAX; the capacity the int-returning
// packers use must not, or a packed size could overflow their result.
TEST(PackOutputCapacity, NeverExceedsTheIntResult) {
  constexpr std::uint64_t kIntMax = std::numeric_limits<int>::max();
  EXPECT_GT(PackCapacity(kMaxUnpackedSize), kIntMax);
  EXPECT_EQ(PackOutputCapacity(kMaxUnpackedSize), kIntMax);
  EXPECT_GT(PackCapacity(2'100'000'000), kIntMax);
  EXPECT_EQ(PackOutputCapacity(2'100'000'000), kIntMax);
  EXPECT_EQ(PackOutputCapacity(1000), PackCapacity(1000));
  EXPECT_EQ(PackOutputCapacity(0), PackCapacity(0));
}

TEST(PackCapacity, FollowsTheFixedRule) {
  EXPECT_EQ(PackCapacity(0), 65536u);
  EXPECT_EQ(PackCapacity(19), 65536u);
  EXPECT_EQ(PackCapacity(20), 65536u + 21);
  EXPECT_EQ(PackCapacity(1000), 1050u + 65536);
}

}  // namespace
}  // namespace qor::archive
