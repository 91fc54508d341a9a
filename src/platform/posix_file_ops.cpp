// Whole-file and folder operations of the POSIX Env: delete, copy, move, create and remove
// folders, read and change attributes. Windows rules are checked here, not left to host
// permissions, so that they hold for the superuser too.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool PointsToFolder(const std::string& host) {
  struct stat target {};
  return ::stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

// The host path `host` with every link resolved; false with errno set.
bool RealHostPath(const std::string& host, std::string* out) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(host.c_str(), nullptr),
                                                         &std::free);
  if (!real) return false;
  *out = real.get();
  return true;
}

std::string_view BaseName(std::string_view host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// The common checks of an operation on an existing entry: 3 for a missing folder on the
// way, 2 for a missing entry.
bool ResolveExisting(const DriveTable& drives, std::string_view path, ResolvedPath* out) {
  if (!ResolvePath(drives, path, out)) return false;
  if (out->parentMissing) return Fail(kErrorPathNotFound);
  if (!out->leafExists) return Fail(out->isRoot ? kErrorPathNotFound : kErrorFileNotFound);
  return true;
}

// Copies the rest of `in` into `out`; false with errno set.
bool CopyContents(int in, int out) {
  bool useCopyRange = true;
  std::vector<unsigned char> buffer;
  for (;;) {
    if (useCopyRange) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EBADF) {
        return false;
      }
      useCopyRange = false;  // not supported between these files: copy through memory
      buffer.resize(256 * 1024);
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    ssize_t written = 0;
    while (written < n) {
      const ssize_t w =
          ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      written += w;
    }
  }
}

}  // namespace

bool PosixEnv::DeleteFile(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveExisting(drives_, path, &resolved)) return false;
  const struct stat& st = resolved.leafStat;
  if (resolved.isRoot || S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
  if (S_ISLNK(st.st_mode) && PointsToFolder(resolved.host)) return Fail(kErrorAccessDenied);
  if (IsReadOnlyMode(st.st_mode)) return Fail(kErrorAccessDenied);
  if (::unlink(resolved.host.c_str()) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool PosixEnv::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  ResolvedPath source;
  if (!ResolveExisting(drives_, from, &source)) return false;
  if (source.isRoot) return Fail(kErrorAccessDenied);
  UniqueFd in(::open(source.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in) {
    SetErrorFromErrno(errno);
    return false;
  }
  struct stat sourceStat {};
  if (::fstat(in.Get(), &sourceStat) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  if (!S_ISREG(sourceStat.st_mode)) return Fail(kErrorAccessDenied);

  ResolvedPath target;
  if (!ResolvePath(drives_, to, &target)) return false;
  if (target.parentMissing) return Fail(kErrorPathNotFound);
  if (target.isRoot) return Fail(kErrorAccessDenied);
  struct stat targetStat {};
  const bool targetExists = StatFollowingLinks(target, &targetStat);
  if (targetExists) {
    if (failIfExists) return Fail(kErrorFileExists);
    if (!S_ISREG(targetStat.st_mode)) return Fail(kErrorAccessDenied);
    if (IsReadOnlyMode(targetStat.st_mode)) return Fail(kErrorAccessDenied);
    if (SameEntry(sourceStat, targetStat)) return Fail(kErrorSharingViolation);
  } else if (target.leafExists && failIfExists) {
    return Fail(kErrorFileExists);  // a dangling link holds the name
  }

  // An existing file is replaced through a fresh file beside it and one rename, so that a
  // failed copy (a full disk, say) leaves the old target whole. Through a link, the file
  // the link points to is the one replaced (a Windows copy writes through a link); the
  // link itself stays. Only a name too long for the temporary makes the copy go in place.
  std::string replaced = target.host;
  std::string written = target.host;
  UniqueFd out;
  if (targetExists) {
    if (S_ISLNK(target.leafStat.st_mode) && !RealHostPath(target.host, &replaced)) {
      SetErrorFromErrno(errno);
      return false;
    }
    std::string temporary = replaced.substr(0, replaced.rfind('/') + 1);
    temporary += ".";
    temporary += BaseName(replaced);
    temporary += ".qorcopy-XXXXXX";
    out = UniqueFd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out) {
      written = std::move(temporary);
    } else if (errno != ENAMETOOLONG) {
      SetErrorFromErrno(errno);
      return false;
    }
  }
  const bool throughTemporary = static_cast<bool>(out);
  if (!out) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    out = UniqueFd(::open(target.host.c_str(), flags, 0666));
    if (!out) {
      SetErrorFromErrno(errno, false, kErrorFileExists);
      return false;
    }
  }
  bool ok = CopyContents(in.Get(), out.Get());
  if (ok) {
    // The copy takes the source's read-only state and its time of last change.
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ok = ::fchmod(out.Get(), sourceStat.st_mode & 07777) == 0 && ::futimens(out.Get(), times) == 0;
  }
  if (ok) ok = out.Close() == 0;
  if (ok && throughTemporary) ok = ::rename(written.c_str(), replaced.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    out.Reset();
    ::unlink(written.c_str());  // never leave a partial copy behind
    SetErrorFromErrno(err);
    return false;
  }
  return true;
}

bool PosixEnv::MoveFile(std::string_view from, std::string_view to, bool replaceExisting) {
  ResolvedPath source;
  if (!ResolveExisting(drives_, from, &source)) return false;
  if (source.isRoot) return Fail(kErrorAccessDenied);
  ResolvedPath target;
  if (!ResolvePath(drives_, to, &target)) return false;
  if (target.parentMissing) return Fail(kErrorPathNotFound);
  if (target.isRoot) return Fail(kErrorAccessDenied);

  std::string targetHost = target.host;
  bool targetExists = target.leafExists;
  if (targetExists && SameEntry(source.leafStat, target.leafStat)) {
    if (source.parent == target.parent && Cp1251EqualNoCase(Utf8ToCp1251(BaseName(source.host)),
                                                            Utf8ToCp1251(BaseName(target.host)))) {
      // The same entry under another letter case: a rename that changes only the case.
      targetHost = target.parent;
      if (targetHost.back() != '/') targetHost.push_back('/');
      targetHost += target.leafWritten;
      if (targetHost == source.host) return true;
      targetExists = false;
    } else {
      // Two names of one file: replacing one by the other leaves only the target name.
      if (!replaceExisting) return Fail(kErrorAlreadyExists);
      if (::unlink(source.host.c_str()) != 0) {
        SetErrorFromErrno(errno);
        return false;
      }
      return true;
    }
  }
  if (targetExists) {
    if (!replaceExisting) return Fail(kErrorAlreadyExists);
    const mode_t targetMode = target.leafStat.st_mode;
    if (S_ISDIR(targetMode) || S_ISDIR(source.leafStat.st_mode)) return Fail(kErrorAccessDenied);
    if (S_ISLNK(targetMode) && PointsToFolder(target.host)) return Fail(kErrorAccessDenied);
    if (IsReadOnlyMode(targetMode)) return Fail(kErrorAccessDenied);
    if (::rename(source.host.c_str(), targetHost.c_str()) != 0) {
      SetErrorFromErrno(errno);
      return false;
    }
    return true;
  }
  // No target: never replace one that appears meanwhile.
  if (::renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, targetHost.c_str(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    struct stat st {};
    if (::lstat(targetHost.c_str(), &st) == 0) return Fail(kErrorAlreadyExists);
    if (::rename(source.host.c_str(), targetHost.c_str()) == 0) return true;
  }
  SetErrorFromErrno(errno, target.parentMissing, kErrorAlreadyExists);
  return false;
}

bool PosixEnv::CreateDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolvePath(drives_, path, &resolved)) return false;
  if (resolved.parentMissing) return Fail(kErrorPathNotFound);
  if (resolved.leafExists) return Fail(kErrorAlreadyExists);
  if (::mkdir(resolved.host.c_str(), 0777) != 0) {
    SetErrorFromErrno(errno, errno == ENOENT, kErrorAlreadyExists);
    return false;
  }
  return true;
}

bool PosixEnv::RemoveDirectory(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveExisting(drives_, path, &resolved)) return false;
  if (resolved.isRoot) return Fail(kErrorAccessDenied);
  const struct stat& st = resolved.leafStat;
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder is removed as a link; its target is not touched.
    if (!PointsToFolder(resolved.host)) return Fail(kErrorDirectory);
    if (::unlink(resolved.host.c_str()) != 0) {
      SetErrorFromErrno(errno);
      return false;
    }
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return Fail(kErrorDirectory);
  struct stat cwd {};
  if (::stat(".", &cwd) == 0 && SameEntry(cwd, st)) {
    return Fail(kErrorSharingViolation);  // Windows keeps the current directory open
  }
  if (::rmdir(resolved.host.c_str()) != 0) {
    SetErrorFromErrno(errno, false, kErrorDirNotEmpty);  // EEXIST also means "not empty"
    return false;
  }
  return true;
}

bool PosixEnv::FlushFolder(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveExisting(drives_, path, &resolved)) return false;
  UniqueFd fd(::open(resolved.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOTDIR) return Fail(kErrorDirectory);  // a file, not a folder
    SetErrorFromErrno(errno);
    return false;
  }
  if (::fsync(fd.Get()) == 0) return true;
  if (errno == EINVAL || errno == EROFS) return true;  // nothing to flush (not a disk folder)
  SetErrorFromErrno(errno);
  return false;
}

std::uint32_t PosixEnv::GetAttributes(std::string_view path) {
  ResolvedPath resolved;
  if (!ResolveExisting(drives_, path, &resolved)) return kInvalidAttributes;
  return AttributesOf(resolved.leafStat, resolved.host.c_str());
}

bool PosixEnv::SetAttributes(std::string_view path, std::uint32_t attributes) {
  ResolvedPath resolved;
  if (!ResolveExisting(drives_, path, &resolved)) return false;
  const mode_t mode = resolved.leafStat.st_mode;
  if (!S_ISREG(mode)) return true;  // folders and links keep no read-only state here
  const mode_t wanted = (attributes & kAttrReadOnly) != 0 ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  if ((wanted & 07777) == (mode & 07777)) return true;
  if (::chmod(resolved.host.c_str(), wanted & 07777) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool PosixEnv::SameFile(std::string_view a, std::string_view b) {
  ResolvedPath first;
  ResolvedPath second;
  if (!ResolveExisting(drives_, a, &first) || !ResolveExisting(drives_, b, &second)) {
    return false;
  }
  struct stat firstStat {};
  struct stat secondStat {};
  if (::stat(first.host.c_str(), &firstStat) != 0 ||
      ::stat(second.host.c_str(), &secondStat) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  return SameEntry(firstStat, secondStat);
}

}  // namespace qor::platform::posix
