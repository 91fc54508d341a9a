// The fault-injecting Env wrapper and its wrapped files and searches.
#include "platform/fault_env.hpp"

#include <bit>

#include "platform/errors.hpp"

namespace qor::platform {
namespace {

class FaultFile final : public File {
 public:
  FaultFile(FaultEnv& env, std::unique_ptr<File> inner) : env_(env), inner_(std::move(inner)) {}

  bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
    if (env_.Enter(kOpRead)) {
      if (done != nullptr) *done = 0;
      return false;
    }
    return inner_->Read(buffer, count, done);
  }
  bool Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    if (env_.Enter(kOpWrite)) {
      if (done != nullptr) *done = 0;
      return false;
    }
    return inner_->Write(buffer, count, done);
  }
  bool Seek(std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) override {
    return !env_.Enter(kOpSeek) && inner_->Seek(distance, from, newPosition);
  }
  bool GetSize(std::uint64_t* size) override {
    return !env_.Enter(kOpGetSize) && inner_->GetSize(size);
  }
  bool SetEnd() override { return !env_.Enter(kOpSetEnd) && inner_->SetEnd(); }
  bool Flush() override { return !env_.Enter(kOpFlush) && inner_->Flush(); }
  bool GetCreationTime(std::uint64_t* fileTime) override {
    return !env_.Enter(kOpGetTime) && inner_->GetCreationTime(fileTime);
  }

  /// The wrapped file (for maps).
  File& Inner() { return *inner_; }

 private:
  FaultEnv& env_;
  std::unique_ptr<File> inner_;
};

class FaultDirSearch final : public DirSearch {
 public:
  FaultDirSearch(FaultEnv& env, std::unique_ptr<DirSearch> inner)
      : env_(env), inner_(std::move(inner)) {}
  bool Next(FindData* out) override { return !env_.Enter(kOpFindNext) && inner_->Next(out); }

 private:
  FaultEnv& env_;
  std::unique_ptr<DirSearch> inner_;
};

bool MayCreate(Disposition disposition) {
  return disposition != Disposition::kOpenExisting;
}

}  // namespace

void FaultEnv::FailNth(std::uint32_t ops, std::uint64_t n, std::uint32_t error) {
  failOps_.store(0, std::memory_order_release);
  failError_.store(error, std::memory_order_relaxed);
  failCountdown_.store(n, std::memory_order_relaxed);
  if (n != 0) failOps_.store(ops, std::memory_order_release);
}

void FaultEnv::SetHook(std::uint32_t ops, Hook hook) {
  std::lock_guard<std::mutex> lock(hookMutex_);
  hookOps_.store(0, std::memory_order_release);
  hook_ = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
  hookCount_.store(0, std::memory_order_relaxed);
  if (hook_) hookOps_.store(ops, std::memory_order_release);
}

std::uint64_t FaultEnv::Count(std::uint32_t ops) const {
  std::uint64_t total = 0;
  for (int i = 0; i < kOpKinds; ++i) {
    if ((ops & (1u << i)) != 0) total += counts_[i].load(std::memory_order_relaxed);
  }
  return total;
}

void FaultEnv::ResetCounts() {
  for (auto& count : counts_) count.store(0, std::memory_order_relaxed);
}

bool FaultEnv::Enter(Op op) {
  counts_[std::countr_zero(static_cast<std::uint32_t>(op))].fetch_add(1, std::memory_order_relaxed);
  if ((hookOps_.load(std::memory_order_acquire) & op) != 0) {
    std::shared_ptr<const Hook> hook;
    std::uint64_t count = 0;
    {
      std::lock_guard<std::mutex> lock(hookMutex_);
      if (hook_ && (hookOps_.load(std::memory_order_relaxed) & op) != 0) {
        hook = hook_;
        count = hookCount_.fetch_add(1, std::memory_order_relaxed) + 1;
      }
    }
    if (hook) (*hook)(op, count);
  }
  if ((failOps_.load(std::memory_order_acquire) & op) == 0) return false;
  std::uint64_t left = failCountdown_.load(std::memory_order_relaxed);
  while (left != 0) {
    if (failCountdown_.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
      if (left != 1) return false;
      SetLastError(failError_.load(std::memory_order_relaxed));
      return true;
    }
  }
  return false;
}

std::unique_ptr<File> FaultEnv::Open(std::string_view path, Access access, Share share,
                                     Disposition disposition, std::uint32_t flags) {
  if (Enter(MayCreate(disposition) ? kOpCreate : kOpOpen)) return nullptr;
  auto file = inner_.Open(path, access, share, disposition, flags);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(*this, std::move(file));
}

bool FaultEnv::DeleteFile(std::string_view path) {
  return !Enter(kOpDelete) && inner_.DeleteFile(path);
}

bool FaultEnv::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  return !Enter(kOpCopy) && inner_.CopyFile(from, to, failIfExists);
}

bool FaultEnv::MoveFile(std::string_view from, std::string_view to, bool replaceExisting) {
  return !Enter(kOpMove) && inner_.MoveFile(from, to, replaceExisting);
}

bool FaultEnv::CreateDirectory(std::string_view path) {
  return !Enter(kOpCreateDir) && inner_.CreateDirectory(path);
}

bool FaultEnv::RemoveDirectory(std::string_view path) {
  return !Enter(kOpRemoveDir) && inner_.RemoveDirectory(path);
}

bool FaultEnv::FlushFolder(std::string_view path) {
  return !Enter(kOpFlush) && inner_.FlushFolder(path);
}

std::uint32_t FaultEnv::GetAttributes(std::string_view path) {
  return Enter(kOpGetAttributes) ? kInvalidAttributes : inner_.GetAttributes(path);
}

bool FaultEnv::SetAttributes(std::string_view path, std::uint32_t attributes) {
  return !Enter(kOpSetAttributes) && inner_.SetAttributes(path, attributes);
}

bool FaultEnv::SameFile(std::string_view a, std::string_view b) {
  return inner_.SameFile(a, b);
}

std::unique_ptr<DirSearch> FaultEnv::FindFirst(std::string_view pattern, FindData* first) {
  if (Enter(kOpFind)) return nullptr;
  auto search = inner_.FindFirst(pattern, first);
  if (!search) return nullptr;
  return std::make_unique<FaultDirSearch>(*this, std::move(search));
}

std::unique_ptr<MappedRegion> FaultEnv::MapFile(File& file, bool writable, std::uint64_t size) {
  if (Enter(writable ? kOpMapWrite : kOpMapRead)) return nullptr;
  auto* wrapped = dynamic_cast<FaultFile*>(&file);
  return inner_.MapFile(wrapped != nullptr ? wrapped->Inner() : file, writable, size);
}

std::unique_ptr<MappedRegion> FaultEnv::MapAnonymous(std::size_t size) {
  if (Enter(kOpMapAnonymous)) return nullptr;
  return inner_.MapAnonymous(size);
}

std::uint32_t FaultEnv::GetLogicalDrives() {
  return Enter(kOpDrives) ? 0 : inner_.GetLogicalDrives();
}

DriveType FaultEnv::GetDriveType(std::string_view root) {
  return Enter(kOpDrives) ? DriveType::kUnknown : inner_.GetDriveType(root);
}

bool FaultEnv::GetFreeSpace(std::string_view root, std::uint64_t* freeBytes) {
  return !Enter(kOpFreeSpace) && inner_.GetFreeSpace(root, freeBytes);
}

bool FaultEnv::GetCurrentDirectory(std::string* out) {
  return !Enter(kOpGetCurrentDir) && inner_.GetCurrentDirectory(out);
}

bool FaultEnv::SetCurrentDirectory(std::string_view path) {
  return !Enter(kOpSetCurrentDir) && inner_.SetCurrentDirectory(path);
}

std::string FaultEnv::ErrorText(std::uint32_t code) {
  return inner_.ErrorText(code);
}

}  // namespace qor::platform
