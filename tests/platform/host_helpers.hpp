// Host-side helpers for the platform tests: make and inspect files directly on the host.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace qor::platform::testing {

/// Writes `content` to the host file `path`, making its folders.
inline void WriteHost(const std::string& path, std::string_view content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

/// The whole host file `path`, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
/// returned, or -1 when the child did not exit normally.
template <typename Body>
int RunInChild(Body body) {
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

}  // namespace qor::platform::testing
