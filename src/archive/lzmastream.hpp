// An owned liblzma coding stream (released on destruction).
#pragma once

#include <lzma.h>

namespace qor::archive {

/// One liblzma stream; lzma_end runs when it goes out of scope.
class LzmaStream {
 public:
  LzmaStream() = default;
  ~LzmaStream() { lzma_end(&stream_); }
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;

  /// The underlying stream, for lzma_raw_encoder/decoder and lzma_code.
  lzma_stream* operator->() { return &stream_; }
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace qor::archive
