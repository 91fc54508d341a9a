// The buffered simple binary file.
#include "recfile/dsfile.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "messages/zmsg.hpp"
#include "platform/errors.hpp"
#include "recfile/dpath.hpp"

namespace qor::recfile {
namespace {

constexpr std::uint32_t kBufSize = 128 * 1024;

}  // namespace

bool FileExists(std::string_view name) {
  return platform::CurrentEnv().GetAttributes(name) != platform::kInvalidAttributes;
}

SFile::SFile(std::string_view fileName, ZFileMode fileMode)
    : name(GetRealName(fileName)), mode(fileMode) {
  using platform::Access;
  using platform::Disposition;
  using platform::Share;
  auto& env = platform::CurrentEnv();
  switch (mode) {
    case zfmRead:
    case zfmReadWrite:
      if (!FileExists(name)) throw messages::ZError(name, 1);
      handle =
          env.Open(name, mode == zfmRead ? Access::kRead : Access::kReadWrite, Share::kReadWrite,
                   Disposition::kOpenExisting, platform::kOpenSequentialScan);
      if (!handle) messages::OutSystemError(name);
      break;
    case zfmCreate:
    case zfmRewrite:
      if (FileExists(name)) {
        if (mode == zfmCreate && !messages::OutSel(name, 1))
          throw messages::ZError(name, messages::kMsgSilent);
        if (!env.DeleteFile(name)) messages::OutSystemError(name);
      }
      handle = env.Open(name, Access::kWrite, Share::kReadWrite, Disposition::kCreateAlways,
                        platform::kOpenSequentialScan);
      if (!handle) messages::OutSystemError(name);
      break;
    default:
      throw std::invalid_argument("SFile: invalid ZFileMode");
  }
}

SFile::~SFile() {
  try {
    if (handle) FlushWrites();
  } catch (...) {
    // Reported by Close() for callers that need to know.
  }
}

void SFile::SystemError() {
  messages::OutSystemError(name);
}

void SFile::OsSeek(std::uint64_t target) {
  if (osPos_ == target) return;
  if (!handle->Seek(static_cast<std::int64_t>(target), platform::SeekFrom::kBegin, nullptr))
    SystemError();
  osPos_ = target;
}

void SFile::FlushWrites() {
  if (wLen_ == 0) return;
  const std::uint32_t len = wLen_;
  wLen_ = 0;  // a failed write is reported once, not again by the destructor
  OsSeek(wStart_);
  std::uint32_t done = 0;
  const bool ok = handle->Write(buf_.data(), len, &done);
  osPos_ += done;
  if (!ok) SystemError();
  if (done != len) {
    platform::SetLastError(platform::kErrorDiskFull);
    SystemError();
  }
}

std::uint32_t SFile::SRead(void* buffer, std::uint32_t count) {
  if (mode == zfmCreate || mode == zfmRewrite) throw messages::ZError(name, 17);
  if (!handle) throw messages::ZError(name, 17);
  FlushWrites();
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    if (rLen_ > 0 && pos_ >= rStart_ && pos_ < rStart_ + rLen_) {
      const auto n =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, rStart_ + rLen_ - pos_));
      std::memcpy(out + done, buf_.data() + (pos_ - rStart_), n);
      pos_ += n;
      done += n;
      continue;
    }
    const std::uint32_t rest = count - done;
    OsSeek(pos_);
    if (rest >= kBufSize) {
      std::uint32_t got = 0;
      if (!handle->Read(out + done, rest, &got)) SystemError();
      osPos_ += got;
      pos_ += got;
      done += got;
      if (got == 0) break;
      continue;
    }
    if (buf_.size() < kBufSize) buf_.resize(kBufSize);
    std::uint32_t got = 0;
    rLen_ = 0;
    if (!handle->Read(buf_.data(), kBufSize, &got)) SystemError();
    osPos_ += got;
    rStart_ = pos_;
    rLen_ = got;
    if (got == 0) break;
  }
  return done;
}

void SFile::SWrite(const void* buffer, std::uint32_t count) {
  if (mode == zfmRead || !handle) throw messages::ZError(name, 18);
  if (count == 0) return;
  rLen_ = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (wLen_ > 0 && pos_ == wStart_ + wLen_ && wLen_ + count <= kBufSize) {
    std::memcpy(buf_.data() + wLen_, in, count);
    wLen_ += count;
  } else {
    FlushWrites();
    if (count >= kBufSize) {
      OsSeek(pos_);
      std::uint32_t done = 0;
      const bool ok = handle->Write(in, count, &done);
      osPos_ += done;
      if (!ok) SystemError();
      if (done != count) {
        platform::SetLastError(platform::kErrorDiskFull);
        SystemError();
      }
    } else {
      if (buf_.size() < kBufSize) buf_.resize(kBufSize);
      std::memcpy(buf_.data(), in, count);
      wStart_ = pos_;
      wLen_ = count;
    }
  }
  pos_ += count;
}

void SFile::SWrite(std::string_view text) {
  SWrite(text.data(), static_cast<std::uint32_t>(text.size()));
  SWrite("\r\n", 2);
}

void SFile::Seek(std::int64_t position) {
  Seek(position, platform::SeekFrom::kBegin);
}

void SFile::Seek(std::int64_t distance, platform::SeekFrom method) {
  std::int64_t base = 0;
  if (method == platform::SeekFrom::kCurrent) base = static_cast<std::int64_t>(pos_);
  if (method == platform::SeekFrom::kEnd) base = static_cast<std::int64_t>(Size());
  const std::int64_t target = base + distance;
  if (target < 0) {
    platform::SetLastError(platform::kErrorNegativeSeek);
    SystemError();
  }
  pos_ = static_cast<std::uint64_t>(target);
}

std::uint64_t SFile::Size() {
  if (!handle) return 0;
  FlushWrites();
  std::uint64_t size = 0;
  if (!handle->GetSize(&size)) SystemError();
  return size;
}

void SFile::Flush() {
  if (handle) FlushWrites();
}

void SFile::Sync() {
  if (!handle) return;
  FlushWrites();
  if (!handle->Flush()) SystemError();
}

void SFile::Close() {
  if (!handle) return;
  try {
    FlushWrites();
  } catch (...) {
    handle.reset();
    throw;
  }
  handle.reset();
}

std::uint64_t SFile::CreationTime() {
  std::uint64_t t = 0;
  if (handle && !handle->GetCreationTime(&t)) SystemError();
  return t;
}

}  // namespace qor::recfile
