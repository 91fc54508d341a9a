// The LZMA encoder behind the packers: fixed item settings, progress by input chunks.
#include "archive/packer.hpp"

#include <algorithm>
#include <limits>

#include "archive/lzmastream.hpp"
#include "archive/packhdr.hpp"

namespace qor::archive {
namespace {

/// Input fed to the encoder between two progress reports.
constexpr std::size_t kEncodeChunk = 256 * 1024;

std::size_t Fail(PackError* error, PackError why) {
  if (error) *error = why;
  return 0;
}

}  // namespace

std::uint64_t PackCapacity(std::uint64_t inSize) {
  return inSize / 20 * 21 + 65536;
}

std::uint64_t PackOutputCapacity(std::uint64_t inSize) {
  return std::min<std::uint64_t>(PackCapacity(inSize), std::numeric_limits<int>::max());
}

std::size_t PackToBuffer(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                         const ProgressHandler& handler, PackError* error) {
  if (error) *error = PackError::kNone;
  if (in.empty()) return Fail(error, PackError::kEmptyInput);
  if (out.size() < kPackedHeaderSize) return Fail(error, PackError::kCapacity);

  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 9)) return Fail(error, PackError::kCodec);
  options.dict_size = kDictSize;
  options.ext_flags = 0;  // no end marker: the size travels in the header
  lzma_set_ext_size(options, in.size());
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  LzmaStream stream;
  if (lzma_raw_encoder(stream.get(), filters) != LZMA_OK) return Fail(error, PackError::kCodec);

  PackedHeader header;
  header.props = static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
  header.unpackedSize64 = in.size();
  WritePackedHeader(header, out);

  stream->next_out = out.data() + kPackedHeaderSize;
  stream->avail_out = out.size() - kPackedHeaderSize;
  std::size_t fed = 0;
  void* const marker = const_cast<ProgressHandler*>(&handler);
  for (;;) {
    const std::size_t chunk = std::min(kEncodeChunk, in.size() - fed);
    stream->next_in = in.data() + fed;
    stream->avail_in = chunk;
    const lzma_action action = fed + chunk == in.size() ? LZMA_FINISH : LZMA_RUN;
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && stream->avail_in > 0 && stream->avail_out > 0) {
      ret = lzma_code(stream.get(), action);
    }
    if (action == LZMA_FINISH) {
      while (ret == LZMA_OK && stream->avail_out > 0) ret = lzma_code(stream.get(), action);
    }
    if (ret == LZMA_STREAM_END) break;
    if (ret == LZMA_BUF_ERROR || (ret == LZMA_OK && stream->avail_out == 0)) {
      return Fail(error, PackError::kCapacity);
    }
    if (ret != LZMA_OK) return Fail(error, PackError::kCodec);
    fed += chunk;
    if (handler && handler(marker, stream->total_in, stream->total_out) != 0) {
      return Fail(error, PackError::kCancelled);
    }
  }
  return kPackedHeaderSize + static_cast<std::size_t>(stream->total_out);
}

}  // namespace qor::archive
