// Test helper: drive letters backed by fresh temporary host folders.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.hpp"

namespace qor::platform {

/// One drive to fake: its letter and, optionally, the free bytes it reports at most.
struct FakeDriveOptions {
  char letter = 'C';
  std::optional<std::uint64_t> freeCap;
};

/// Makes one empty temporary host folder per letter and a POSIX Env whose drive table maps
/// exactly those letters. Destruction removes the folders with everything in them (links
/// are removed as links, never followed) and, if the process's current directory is inside
/// them, first moves it out to the temporary base's parent.
class FakeDrives {
 public:
  /// Throws std::runtime_error when a folder cannot be made.
  explicit FakeDrives(std::vector<FakeDriveOptions> drives);
  ~FakeDrives();
  FakeDrives(const FakeDrives&) = delete;
  FakeDrives& operator=(const FakeDrives&) = delete;

  /// The Env over the fake drives.
  Env& env() { return *env_; }
  /// The host folder (UTF-8) holding the root of drive `letter` (either case); throws
  /// std::out_of_range for a letter that is not faked.
  const std::string& HostRoot(char letter) const;
  /// The host folder that holds every drive folder.
  const std::string& Base() const { return base_; }

 private:
  std::string base_;
  std::vector<std::pair<char, std::string>> roots_;
  std::unique_ptr<Env> env_;
};

}  // namespace qor::platform
