// Open host files: creation dispositions, read-only files, reading, writing, seeking,
// size, end of file, flushing and the creation time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

bool Truncates(Disposition disposition) {
  return disposition == Disposition::kCreateAlways || disposition == Disposition::kTruncateExisting;
}

}  // namespace

std::unique_ptr<File> PosixEnv::Open(std::string_view path, Access access, Share /*share*/,
                                     Disposition disposition, std::uint32_t flags) {
  const auto accessBits = static_cast<std::uint32_t>(access);
  const auto dispositionValue = static_cast<std::uint32_t>(disposition);
  const bool wantRead = (accessBits & 1u) != 0;
  const bool wantWrite = (accessBits & 2u) != 0;
  if (accessBits == 0 || accessBits > 3 || dispositionValue < 1 || dispositionValue > 5 ||
      (disposition == Disposition::kTruncateExisting && !wantWrite)) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  ResolvedPath resolved;
  if (!ResolvePath(drives_, path, &resolved)) return nullptr;
  if (resolved.parentMissing) {
    Fail(kErrorPathNotFound);
    return nullptr;
  }
  if (resolved.isRoot) {
    Fail(kErrorAccessDenied);  // a folder cannot be opened as a file
    return nullptr;
  }

  // The existing file, seen through a link as open(2) will see it.
  struct stat st {};
  const bool exists = StatFollowingLinks(resolved, &st);
  if (exists) {
    if (disposition == Disposition::kCreateNew) {
      Fail(kErrorFileExists);
      return nullptr;
    }
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      Fail(kErrorAccessDenied);
      return nullptr;
    }
    if ((wantWrite || Truncates(disposition)) && IsReadOnlyMode(st.st_mode)) {
      Fail(kErrorAccessDenied);
      return nullptr;
    }
  } else if (disposition == Disposition::kOpenExisting ||
             disposition == Disposition::kTruncateExisting) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }

  int openFlags = O_CLOEXEC;
  if (wantWrite && wantRead) {
    openFlags |= O_RDWR;
  } else if (wantWrite) {
    openFlags |= O_WRONLY;
  } else {
    // Truncating needs a writable descriptor even when the caller only reads.
    openFlags |= Truncates(disposition) ? O_RDWR : O_RDONLY;
  }
  switch (disposition) {
    case Disposition::kCreateNew:
      openFlags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kCreateAlways:
      openFlags |= O_CREAT | O_TRUNC;
      break;
    case Disposition::kOpenExisting:
      break;
    case Disposition::kOpenAlways:
      openFlags |= O_CREAT;
      break;
    case Disposition::kTruncateExisting:
      openFlags |= O_TRUNC;
      break;
  }
  UniqueFd fd(OpenRetrying(resolved.host.c_str(), openFlags, 0666));
  if (!fd) {
    SetErrorFromErrno(errno, resolved.parentMissing, kErrorFileExists);
    return nullptr;
  }
  if ((flags & kOpenSequentialScan) != 0) {
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  // Windows reports whether an "always" disposition found the file already there.
  if (disposition == Disposition::kCreateAlways || disposition == Disposition::kOpenAlways) {
    SetLastError(exists ? kErrorAlreadyExists : kErrorSuccess);
  }
  return std::make_unique<PosixFile>(std::move(fd), access);
}

bool PosixFile::Read(void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!CanRead()) return Fail(kErrorAccessDenied);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    const ssize_t n = ::read(fd_.Get(), bytes + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrorFromErrno(errno);
      if (done != nullptr) *done = total;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return true;
}

bool PosixFile::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!CanWrite()) return Fail(kErrorAccessDenied);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    const ssize_t n = ::write(fd_.Get(), bytes + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that makes no progress means the device is full.
      SetErrorFromErrno(n < 0 ? errno : ENOSPC);
      if (done != nullptr) *done = total;
      return false;
    }
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return true;
}

bool PosixFile::Seek(std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) {
  int whence = SEEK_SET;
  switch (from) {
    case SeekFrom::kBegin:
      whence = SEEK_SET;
      break;
    case SeekFrom::kCurrent:
      whence = SEEK_CUR;
      break;
    case SeekFrom::kEnd:
      whence = SEEK_END;
      break;
    default:
      return Fail(kErrorInvalidParameter);
  }
  if (from == SeekFrom::kBegin && distance < 0) return Fail(kErrorNegativeSeek);
  const off_t position = ::lseek(fd_.Get(), static_cast<off_t>(distance), whence);
  if (position < 0) {
    // lseek refuses a negative result with EINVAL, which Windows reports as 131.
    return Fail(errno == EINVAL ? kErrorNegativeSeek : ErrorFromErrno(errno));
  }
  if (newPosition != nullptr) *newPosition = static_cast<std::uint64_t>(position);
  return true;
}

bool PosixFile::GetSize(std::uint64_t* size) {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool PosixFile::SetEnd() {
  if (!CanWrite()) return Fail(kErrorAccessDenied);
  const off_t position = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (position < 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  for (;;) {
    if (::ftruncate(fd_.Get(), position) == 0) return true;
    if (errno != EINTR) break;
  }
  SetErrorFromErrno(errno);
  return false;
}

bool PosixFile::Flush() {
  if (!CanWrite()) return Fail(kErrorAccessDenied);
  if (::fsync(fd_.Get()) == 0) return true;
  if (errno == EINVAL || errno == EROFS) return true;  // nothing to flush (not a disk file)
  SetErrorFromErrno(errno);
  return false;
}

bool PosixFile::GetCreationTime(std::uint64_t* fileTime) {
  struct statx stx {};
  if (::statx(fd_.Get(), "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME | STATX_CTIME, &stx) == 0) {
    if ((stx.stx_mask & STATX_BTIME) != 0) {
      *fileTime = ToFileTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
      return true;
    }
    const auto& earliest = (stx.stx_mtime.tv_sec < stx.stx_ctime.tv_sec ||
                            (stx.stx_mtime.tv_sec == stx.stx_ctime.tv_sec &&
                             stx.stx_mtime.tv_nsec <= stx.stx_ctime.tv_nsec))
                               ? stx.stx_mtime
                               : stx.stx_ctime;
    *fileTime = ToFileTime(earliest.tv_sec, earliest.tv_nsec);
    return true;
  }
  if (errno != ENOSYS) {
    SetErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  const struct timespec& earliest =
      (st.st_mtim.tv_sec < st.st_ctim.tv_sec ||
       (st.st_mtim.tv_sec == st.st_ctim.tv_sec && st.st_mtim.tv_nsec <= st.st_ctim.tv_nsec))
          ? st.st_mtim
          : st.st_ctim;
  *fileTime = ToFileTime(earliest.tv_sec, static_cast<std::uint32_t>(earliest.tv_nsec));
  return true;
}

}  // namespace qor::platform::posix
