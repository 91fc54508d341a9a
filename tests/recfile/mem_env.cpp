// The in-memory Env of the record-file tests.
#include "recfile/mem_env.hpp"

#include <algorithm>
#include <cstring>

#include "platform/errors.hpp"

namespace qor::testing {

using platform::SetLastError;

class MemFile : public platform::File {
 public:
  MemFile(MemEnv& env, std::shared_ptr<MemEnv::Bytes> bytes, bool read, bool write)
      : env_(env), bytes_(std::move(bytes)), read_(read), write_(write) {}

  bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
    ++env_.readCalls_;
    *done = 0;
    if (!read_) return SetLastError(platform::kErrorAccessDenied), false;
    if (pos_ < bytes_->size()) {
      *done = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, bytes_->size() - pos_));
      std::memcpy(buffer, bytes_->data() + pos_, *done);
      pos_ += *done;
    }
    return true;
  }
  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    ++env_.writeCalls_;
    *done = 0;
    if (!write_) return SetLastError(platform::kErrorAccessDenied), false;
    if (env_.failWriteAt_ && env_.writeCalls_ >= env_.failWriteAt_) {
      return SetLastError(platform::kErrorDiskFull), false;
    }
    if (bytes_->size() < pos_ + count) bytes_->resize(pos_ + count);
    std::memcpy(bytes_->data() + pos_, buffer, count);
    pos_ += count;
    *done = count;
    return true;
  }
  bool Seek(std::int64_t distance, platform::SeekFrom from, std::uint64_t* newPosition) override {
    std::int64_t base = 0;
    if (from == platform::SeekFrom::kCurrent) base = static_cast<std::int64_t>(pos_);
    if (from == platform::SeekFrom::kEnd) base = static_cast<std::int64_t>(bytes_->size());
    if (base + distance < 0) return SetLastError(platform::kErrorNegativeSeek), false;
    pos_ = static_cast<std::uint64_t>(base + distance);
    if (newPosition) *newPosition = pos_;
    return true;
  }
  bool GetSize(std::uint64_t* size) override {
    *size = bytes_->size();
    return true;
  }
  bool SetEnd() override {
    bytes_->resize(pos_);
    return true;
  }
  bool Flush() override { return true; }
  bool GetCreationTime(std::uint64_t* t) override {
    *t = 1;
    return true;
  }
  const MemEnv::Bytes& Bytes() const { return *bytes_; }

 private:
  MemEnv& env_;
  std::shared_ptr<MemEnv::Bytes> bytes_;
  bool read_;
  bool write_;
  std::uint64_t pos_ = 0;
};

namespace {

class MemRegion : public platform::MappedRegion {
 public:
  explicit MemRegion(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint8_t* Data() override { return bytes_.data(); }
  std::size_t Size() const override { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

MemEnv::Bytes MemEnv::Get(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(name);
  return it == files_.end() ? Bytes{} : *it->second;
}

void MemEnv::Put(const std::string& name, Bytes bytes) {
  std::lock_guard lock(mutex_);
  files_[name] = std::make_shared<Bytes>(std::move(bytes));
}

bool MemEnv::Has(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return files_.count(name) != 0;
}

std::unique_ptr<platform::File> MemEnv::Open(std::string_view path, platform::Access access,
                                             platform::Share, platform::Disposition disposition,
                                             std::uint32_t) {
  std::lock_guard lock(mutex_);
  const std::string name(path);
  auto it = files_.find(name);
  using D = platform::Disposition;
  if (it == files_.end()) {
    if (disposition == D::kOpenExisting || disposition == D::kTruncateExisting) {
      SetLastError(platform::kErrorFileNotFound);
      return nullptr;
    }
    it = files_.emplace(name, std::make_shared<Bytes>()).first;
  } else {
    if (disposition == D::kCreateNew) {
      SetLastError(platform::kErrorFileExists);
      return nullptr;
    }
    if (disposition == D::kCreateAlways || disposition == D::kTruncateExisting) it->second->clear();
  }
  const auto bits = static_cast<std::uint32_t>(access);
  return std::make_unique<MemFile>(*this, it->second, bits & 1u, bits & 2u);
}

bool MemEnv::DeleteFile(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (files_.erase(std::string(path)) == 0)
    return SetLastError(platform::kErrorFileNotFound), false;
  return true;
}

bool MemEnv::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(std::string(from));
  if (it == files_.end()) return SetLastError(platform::kErrorFileNotFound), false;
  if (failIfExists && files_.count(std::string(to)))
    return SetLastError(platform::kErrorFileExists), false;
  files_[std::string(to)] = std::make_shared<Bytes>(*it->second);
  return true;
}

bool MemEnv::MoveFile(std::string_view from, std::string_view to, bool replaceExisting) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(std::string(from));
  if (it == files_.end()) return SetLastError(platform::kErrorFileNotFound), false;
  if (!replaceExisting && files_.count(std::string(to))) {
    return SetLastError(platform::kErrorAlreadyExists), false;
  }
  auto bytes = it->second;
  files_.erase(it);
  files_[std::string(to)] = std::move(bytes);
  return true;
}

std::uint32_t MemEnv::GetAttributes(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (!files_.count(std::string(path))) {
    SetLastError(platform::kErrorFileNotFound);
    return platform::kInvalidAttributes;
  }
  return platform::kAttrArchive;
}

std::unique_ptr<platform::DirSearch> MemEnv::FindFirst(std::string_view, platform::FindData*) {
  SetLastError(platform::kErrorFileNotFound);
  return nullptr;
}

std::unique_ptr<platform::MappedRegion> MemEnv::MapFile(platform::File& file, bool, std::uint64_t) {
  const auto& bytes = static_cast<MemFile&>(file).Bytes();
  if (bytes.empty()) return SetLastError(platform::kErrorInvalidParameter), nullptr;
  return std::make_unique<MemRegion>(bytes);
}

std::unique_ptr<platform::MappedRegion> MemEnv::MapAnonymous(std::size_t size) {
  return std::make_unique<MemRegion>(std::vector<std::uint8_t>(size));
}

}  // namespace qor::testing
