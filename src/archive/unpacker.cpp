// The LZMA decoder behind the unpackers: header checks, known-size raw decoding, x86 filter.
#include "archive/unpacker.hpp"

#include <algorithm>

#include "archive/lzmastream.hpp"
#include "archive/packhdr.hpp"

namespace qor::archive {
namespace {

/// Output produced between two progress reports.
constexpr std::size_t kDecodeChunk = 512 * 1024;

std::size_t Fail(PackError* error, PackError why) {
  if (error) *error = why;
  return 0;
}

}  // namespace

std::uint64_t CheckUnpackable(std::span<const std::uint8_t> packed, PackError* error) {
  if (error) *error = PackError::kNone;
  const auto header = ReadPackedHeader(packed);
  if (!header) return Fail(error, PackError::kShortHeader);
  switch (CheckPackedHeader(*header, packed.size() - kPackedHeaderSize)) {
    case HeaderFault::kNone:
      return header->unpackedSize64;
    case HeaderFault::kFilter:
      return Fail(error, PackError::kBadFilter);
    case HeaderFault::kProps:
      return Fail(error, PackError::kBadProps);
    case HeaderFault::kEmpty:
    case HeaderFault::kTooLarge:
    case HeaderFault::kImplausible:
      return Fail(error, PackError::kBadSize);
  }
  return Fail(error, PackError::kBadSize);
}

std::size_t UnpackToBuffer(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                           const ProgressHandler& handler, PackError* error) {
  const std::uint64_t size = CheckUnpackable(packed, error);
  if (size == 0) return 0;
  if (out.size() != size) return Fail(error, PackError::kMapOutput);
  const PackedHeader header = *ReadPackedHeader(packed);

  lzma_options_lzma options{};
  options.lc = header.Lc();
  options.lp = header.Lp();
  options.pb = header.Pb();
  // A dictionary larger than the output is never referenced: keep the allocation to what
  // the output can use, whatever the header claims.
  options.dict_size = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(header.dictSize, size)));
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(options, size);
  lzma_filter filters[3];
  int n = 0;
  if (header.filterFlag == kFilterX86) filters[n++] = {LZMA_FILTER_X86, nullptr};
  filters[n++] = {LZMA_FILTER_LZMA1EXT, &options};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};

  LzmaStream stream;
  if (lzma_raw_decoder(stream.get(), filters) != LZMA_OK) return Fail(error, PackError::kCodec);
  stream->next_in = packed.data() + kPackedHeaderSize;
  stream->avail_in = packed.size() - kPackedHeaderSize;

  void* const marker = const_cast<ProgressHandler*>(&handler);
  std::size_t produced = 0;
  while (produced < out.size()) {
    stream->next_out = out.data() + produced;
    stream->avail_out = std::min(kDecodeChunk, out.size() - produced);
    const std::uint64_t inBefore = stream->total_in;
    const lzma_ret ret = lzma_code(stream.get(), stream->avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
    const std::size_t now = static_cast<std::size_t>(stream->total_out);
    const bool moved = now != produced || stream->total_in != inBefore;
    produced = now;
    if (ret == LZMA_MEM_ERROR || ret == LZMA_OPTIONS_ERROR || ret == LZMA_PROG_ERROR) {
      return Fail(error, PackError::kCodec);
    }
    if (ret != LZMA_OK || !moved) break;  // end of stream, damage, or input exhausted
    if (produced < out.size() && handler && handler(marker, produced, 0) != 0) {
      return Fail(error, PackError::kCancelled);
    }
  }
  if (produced != out.size()) return Fail(error, PackError::kCorrupt);
  return produced;
}

}  // namespace qor::archive
