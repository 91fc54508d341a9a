// Translation of host errno values into Windows error numbers; attribute and time helpers.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {

std::uint32_t ErrorFromErrno(int err, bool parentMissing, std::uint32_t existsCode) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      return parentMissing ? kErrorPathNotFound : kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrorAccessDenied;
    case EEXIST:
      return existsCode;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case EROFS:
      return kErrorWriteProtect;
    case ENAMETOOLONG:
      return kErrorFilenameExcedRange;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EINVAL:
    case EOVERFLOW:
    case EFAULT:
      return kErrorInvalidParameter;
    case ENOMEM:
    case EAGAIN:
      return kErrorNotEnoughMemory;
    case EXDEV:
      return kErrorNotSameDevice;
    case EBUSY:
      return kErrorBusy;
    case ETXTBSY:
      return kErrorSharingViolation;
    case EIO:
      return kErrorIoDevice;
    case EBADF:
      return kErrorInvalidHandle;
    case ELOOP:
      return kErrorCantResolveFilename;
    case ENODEV:
    case ENXIO:
      return kErrorNotReady;
    case ENOTSUP:
    case ENOSYS:
      return kErrorNotSupported;
    default:
      return kErrorGenFailure;
  }
}

void SetErrorFromErrno(int err, bool parentMissing, std::uint32_t existsCode) {
  SetLastError(ErrorFromErrno(err, parentMissing, existsCode));
}

bool Fail(std::uint32_t code) {
  SetLastError(code);
  return false;
}

namespace {

std::uint32_t LinkAttributes(bool pointsToFolder) {
  return kAttrReparsePoint | (pointsToFolder ? static_cast<std::uint32_t>(kAttrDirectory) : 0u);
}

std::uint32_t PlainAttributes(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  return kAttrArchive |
         (IsReadOnlyMode(st.st_mode) ? static_cast<std::uint32_t>(kAttrReadOnly) : 0u);
}

}  // namespace

std::uint32_t AttributesOf(const struct stat& st, const char* fullPath) {
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    return LinkAttributes(::stat(fullPath, &target) == 0 && S_ISDIR(target.st_mode));
  }
  return PlainAttributes(st);
}

std::uint32_t AttributesAt(int dirFd, const char* name, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    return LinkAttributes(::fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode));
  }
  return PlainAttributes(st);
}

std::uint64_t ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kEpochDifference = 11644473600;  // 1601-01-01 to 1970-01-01
  const std::int64_t since1601 = seconds + kEpochDifference;
  if (since1601 < 0) return 0;
  return static_cast<std::uint64_t>(since1601) * 10000000u + nanoseconds / 100u;
}

}  // namespace qor::platform::posix
