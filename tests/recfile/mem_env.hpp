// An in-memory Env for record-file tests: files live in a map, names are compared exactly,
// and reads can be cut short to imitate a failing device.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.hpp"

namespace qor::testing {

/// Files held in memory. Folders are not modelled: every name is a file.
class MemEnv : public platform::Env {
 public:
  using Bytes = std::vector<std::uint8_t>;

  /// The contents of `name`, or an empty vector.
  Bytes Get(const std::string& name) const;
  /// Puts a file.
  void Put(const std::string& name, Bytes bytes);
  /// True when `name` exists.
  bool Has(const std::string& name) const;
  /// Number of Read calls made on files so far.
  std::uint64_t ReadCalls() const { return readCalls_; }
  /// Number of Write calls made on files so far.
  std::uint64_t WriteCalls() const { return writeCalls_; }
  /// Makes the n-th following Write call (1 = the next) fail with disk full; 0 disables.
  void FailWriteAfter(std::uint64_t n) { failWriteAt_ = n ? writeCalls_ + n : 0; }

  std::unique_ptr<platform::File> Open(std::string_view path, platform::Access access,
                                       platform::Share share, platform::Disposition disposition,
                                       std::uint32_t flags) override;
  bool DeleteFile(std::string_view path) override;
  bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) override;
  bool MoveFile(std::string_view from, std::string_view to, bool replaceExisting) override;
  bool CreateDirectory(std::string_view) override { return true; }
  bool RemoveDirectory(std::string_view) override { return true; }
  std::uint32_t GetAttributes(std::string_view path) override;
  bool SetAttributes(std::string_view, std::uint32_t) override { return true; }
  std::unique_ptr<platform::DirSearch> FindFirst(std::string_view, platform::FindData*) override;
  std::unique_ptr<platform::MappedRegion> MapFile(platform::File& file, bool writable,
                                                  std::uint64_t size) override;
  std::unique_ptr<platform::MappedRegion> MapAnonymous(std::size_t size) override;
  std::uint32_t GetLogicalDrives() override { return 1u << 2; }
  platform::DriveType GetDriveType(std::string_view) override {
    return platform::DriveType::kFixed;
  }
  bool GetFreeSpace(std::string_view, std::uint64_t* freeBytes) override {
    *freeBytes = 1ull << 40;
    return true;
  }
  bool GetCurrentDirectory(std::string* out) override {
    *out = "C:\\";
    return true;
  }
  bool SetCurrentDirectory(std::string_view) override { return true; }
  std::string ErrorText(std::uint32_t code) override {
    return "error " + std::to_string(code) + "\r\n";
  }

 private:
  friend class MemFile;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::uint64_t readCalls_ = 0;
  std::uint64_t writeCalls_ = 0;
  std::uint64_t failWriteAt_ = 0;
};

}  // namespace qor::testing
