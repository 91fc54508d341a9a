// Host-side helpers shared by the test programs: make and inspect files, folders and
// temporary folders directly on the host, and run code in a child process.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testing {

namespace host_files_detail {

/// Writes `size` bytes at `data` to the host file `path`, making its folders; records a
/// test failure when the file cannot be written whole.
inline void Write(const std::string& path, const char* data, std::size_t size) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

/// The whole host file `path` as a string or byte vector, or nullopt when it cannot be
/// opened.
template <typename Content>
std::optional<Content> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  Content content;
  if (size > 0) {
    content.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(content.data()), size);
    content.resize(static_cast<std::size_t>(in.gcount()));
  }
  return content;
}

}  // namespace host_files_detail

/// Writes `content` to the host file `path`, making its folders; records a test failure
/// when it cannot be written whole.
inline void WriteHost(const std::string& path, std::string_view content) {
  host_files_detail::Write(path, content.data(), content.size());
}

/// Writes the bytes `content` to the host file `path`, making its folders; records a test
/// failure when it cannot be written whole.
inline void WriteHost(const std::string& path, const std::vector<std::uint8_t>& content) {
  host_files_detail::Write(path, reinterpret_cast<const char*>(content.data()), content.size());
}

/// The whole host file `path`, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadHost(const std::string& path) {
  return host_files_detail::Read<std::string>(path);
}

/// The whole host file `path` as text; empty when it cannot be opened.
inline std::string ReadHostString(const std::string& path) {
  return host_files_detail::Read<std::string>(path).value_or(std::string());
}

/// The whole host file `path` as bytes; empty when it cannot be opened.
inline std::vector<std::uint8_t> ReadHostBytes(const std::string& path) {
  return host_files_detail::Read<std::vector<std::uint8_t>>(path).value_or(
      std::vector<std::uint8_t>());
}

/// Every regular file below the host folder `root` by its path relative to it, with its
/// whole content (`Content` is std::vector<std::uint8_t> or std::string); empty when the
/// folder does not exist.
template <typename Content = std::vector<std::uint8_t>>
std::map<std::string, Content> ReadTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, Content> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), root).string()] =
        host_files_detail::Read<Content>(entry.path().string()).value_or(Content());
  }
  return tree;
}

/// True when `path` exists on the host (a link counts, whatever it points to).
inline bool HostExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

/// Clears every write bit of a host file (read-only in the Windows sense).
inline void MakeHostReadOnly(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  ::chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
}

/// A fresh host folder, named `prefix` and six random characters, below `base` (the
/// system's temporary folder when empty); removed with its contents when the object goes.
/// Records a test failure when it cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "qor_test_", const std::string& base = "") {
    std::string pattern =
        (base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base)) /
        (prefix + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// Host path of `name` inside the folder (also accepted by the platform layer).
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  /// Host path of the folder.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Changes the process's current directory for the lifetime of the object.
class ScopedHostCwd {
 public:
  explicit ScopedHostCwd(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedHostCwd() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  ScopedHostCwd(const ScopedHostCwd&) = delete;
  ScopedHostCwd& operator=(const ScopedHostCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

/// Runs `body` in a forked child and returns the child's exit status: the value `body`
/// returned, or -1 when the child did not exit normally. Buffered output is flushed first
/// so that the child does not print it again.
template <typename Body>
int RunInChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/// RunInChild with files that may not grow beyond `limit` bytes in the child: writes past
/// it fail with EFBIG, as on a full disk.
template <typename Body>
int RunWithFileSizeLimit(rlim_t limit, Body body) {
  return RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 99;
    return body();
  });
}

}  // namespace qor::testing
