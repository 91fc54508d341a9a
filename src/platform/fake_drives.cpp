// Temporary host folders standing in for drive letters, for tests.
#include "platform/fake_drives.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/cp1251.hpp"
#include "platform/posix_env.hpp"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;

// Gives the owner full rights on every folder below `root` (links not followed), so that
// the whole tree can be removed whatever a test did to it.
void OpenUp(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
}

}  // namespace

FakeDrives::FakeDrives(std::vector<FakeDriveOptions> drives) {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  std::string pattern = (temp / "qor-drives-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder under " + temp.string());
  }
  base_ = pattern;
  std::vector<DriveMapping> mappings;
  for (const FakeDriveOptions& wanted : drives) {
    const char letter = Cp1251UpperChar(wanted.letter);
    std::string root = base_ + "/" + letter;
    if (::mkdir(root.c_str(), 0777) != 0) {
      fs::remove_all(base_, ec);
      throw std::runtime_error("cannot make drive folder " + root);
    }
    roots_.emplace_back(letter, root);
    mappings.push_back(DriveMapping{letter, root, wanted.freeCap});
  }
  env_ = NewPosixEnv(std::move(mappings));
}

FakeDrives::~FakeDrives() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const std::string cwdText = cwd.string();
  if (!ec && (cwdText == base_ || cwdText.rfind(base_ + "/", 0) == 0)) {
    fs::current_path(fs::path(base_).parent_path(), ec);
  }
  OpenUp(base_);
  fs::remove_all(base_, ec);
}

const std::string& FakeDrives::HostRoot(char letter) const {
  const char upper = Cp1251UpperChar(letter);
  for (const auto& [drive, root] : roots_) {
    if (drive == upper) return root;
  }
  throw std::out_of_range(std::string("drive not faked: ") + letter);
}

}  // namespace qor::platform
