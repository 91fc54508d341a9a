// Memory maps of the POSIX Env: read-only and writable views of files, anonymous memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

// Owns one mmap(2) view; unmaps it on destruction.
class PosixMappedRegion final : public MappedRegion {
 public:
  PosixMappedRegion(void* data, std::size_t size) : data_(data), size_(size) {}
  ~PosixMappedRegion() override { ::munmap(data_, size_); }
  PosixMappedRegion(const PosixMappedRegion&) = delete;
  PosixMappedRegion& operator=(const PosixMappedRegion&) = delete;

  std::uint8_t* Data() override { return static_cast<std::uint8_t*>(data_); }
  std::size_t Size() const override { return size_; }

 private:
  void* data_;
  std::size_t size_;
};

std::unique_ptr<MappedRegion> Map(int fd, std::size_t size, bool writable) {
  const int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
  void* data = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    SetLastError(errno == EACCES ? kErrorAccessDenied : kErrorNotEnoughMemory);
    return nullptr;
  }
  return std::make_unique<PosixMappedRegion>(data, size);
}

// Gives the file exactly `size` bytes with its blocks reserved, so that stores through a
// shared view can never meet a full disk; restores the old size when that fails.
bool SizeFile(int fd, std::uint64_t size, std::uint64_t oldSize) {
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    SetErrorFromErrno(errno);
    return false;
  }
  int err = 0;
  do {
    err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  } while (err == EINTR);
  if (err != 0 && err != EOPNOTSUPP && err != ENOSYS) {
    if (::ftruncate(fd, static_cast<off_t>(oldSize)) != 0) {
      // The old size could not be restored; the reported error is the first one.
    }
    SetErrorFromErrno(err);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<MappedRegion> PosixEnv::MapFile(File& file, bool writable, std::uint64_t size) {
  auto* posixFile = dynamic_cast<PosixFile*>(&file);
  if (posixFile == nullptr) {
    Fail(kErrorInvalidHandle);
    return nullptr;
  }
  const auto access = static_cast<std::uint32_t>(posixFile->GetAccess());
  const bool canRead = (access & 1u) != 0;
  const bool canWrite = (access & 2u) != 0;
  if (!canRead || (writable && !canWrite)) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(posixFile->Fd(), &st) != 0) {
    SetErrorFromErrno(errno);
    return nullptr;
  }
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      size > std::numeric_limits<std::size_t>::max()) {
    Fail(kErrorNotEnoughMemory);
    return nullptr;
  }
  if (writable && size != 0) {
    if (!SizeFile(posixFile->Fd(), size, fileSize)) return nullptr;
    return Map(posixFile->Fd(), static_cast<std::size_t>(size), true);
  }
  if (fileSize == 0) {
    Fail(kErrorFileInvalid);  // an empty file has nothing to map
    return nullptr;
  }
  if (size > fileSize) {
    Fail(kErrorNotEnoughMemory);  // a read-only view cannot reach past the end
    return nullptr;
  }
  if (fileSize > std::numeric_limits<std::size_t>::max()) {
    Fail(kErrorNotEnoughMemory);
    return nullptr;
  }
  return Map(posixFile->Fd(), static_cast<std::size_t>(size == 0 ? fileSize : size), writable);
}

std::unique_ptr<MappedRegion> PosixEnv::MapAnonymous(std::size_t size) {
  if (size == 0) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) {
    Fail(kErrorNotEnoughMemory);
    return nullptr;
  }
  return std::make_unique<PosixMappedRegion>(data, size);
}

}  // namespace qor::platform::posix
