// The plain file with line writing and end-of-file tracking.
#include "baselib/tsfile.hpp"

#include <cstring>
#include <limits>

namespace qor::baselib {

std::uint32_t TSFile::Read(void* buffer, std::uint32_t count) {
  const std::uint32_t done = TFLBase::Read(buffer, count);
  SIsEof(done == 0);
  return done;
}

std::uint32_t TSFile::Write(std::string_view text) {
  std::uint32_t total = 0;
  while (!text.empty()) {
    const std::uint32_t part = static_cast<std::uint32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max()));
    const std::uint32_t done = TFLBase::Write(text.data(), part);
    total += done;
    if (done < part) break;
    text.remove_prefix(part);
  }
  return total;
}

std::uint32_t TSFile::WriteCR(const char* buffer, int length) {
  std::size_t size = 0;
  if (length < 0) {
    size = buffer ? std::strlen(buffer) : 0;
  } else if (buffer) {
    size = static_cast<std::size_t>(length);
  }
  std::uint32_t written = 0;
  if (size >= 1) written = Write(std::string_view(buffer, size));
  return written + TFLBase::Write("\r\n", 2);
}

std::uint32_t TSFile::WriteCR(std::string_view text) {
  std::uint32_t written = 0;
  if (!text.empty()) written = Write(text);
  return written + TFLBase::Write("\r\n", 2);
}

std::int64_t TSFile::Seek(std::int32_t offset, int origin) {
  const std::int64_t position = TFLBase::Seek(offset, origin);
  if (!GIsErr()) SIsEof(origin == 2 && offset == 0);
  return position;
}

}  // namespace qor::baselib
