// Test fixture for the base library over a fake drive D: host helpers to build folder trees
// and links, and the drive installed as the Env in use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::baselib::testing {

/// Drive D backed by a temporary host folder, in use for the test's lifetime.
class DriveTest : public ::testing::Test {
 protected:
  /// The host path (UTF-8) of `relative` (slashes) on drive D.
  std::string Host(std::string_view relative) const {
    return drives_.HostRoot('D') + "/" + std::string(relative);
  }
  /// Makes the folder `relative` on drive D with its parents.
  void MakeDir(std::string_view relative) const {
    std::filesystem::create_directories(Host(relative));
  }
  /// Writes a file `relative` on drive D, making its folders.
  void MakeFile(std::string_view relative, std::string_view content = "x") const {
    qor::testing::WriteHost(Host(relative), content);
  }
  /// Makes `relative` a symbolic link to the host path `target`.
  void MakeLink(std::string_view relative, const std::string& target) const {
    std::filesystem::create_symlink(target, Host(relative));
  }
  /// True when `relative` exists on the host (a link counts as itself).
  bool Exists(std::string_view relative) const { return qor::testing::HostExists(Host(relative)); }
  /// Clears the write bits of a host file (read-only in the Windows sense).
  void MakeReadOnly(std::string_view relative) const {
    qor::testing::MakeHostReadOnly(Host(relative));
  }
  /// True when a host file has no write bit left.
  bool IsReadOnly(std::string_view relative) const {
    using std::filesystem::perms;
    const perms p = std::filesystem::status(Host(relative)).permissions();
    return (p & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
  }

  platform::FakeDrives drives_{{{'D', std::nullopt}}};
  platform::ScopedEnv scopedEnv_{drives_.env()};
};

/// Moves the process's current directory for the lifetime of the object.
using ScopedCwd = qor::testing::ScopedHostCwd;

}  // namespace qor::baselib::testing
