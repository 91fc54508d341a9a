// The default Env of a POSIX host and the factory of POSIX Envs.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/posix_env.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform {
namespace {

// The drive table of the default Env: QOR_DRIVES when set and well formed, else C: = "/".
std::vector<DriveMapping> DefaultDrives() {
  const char* text = std::getenv("QOR_DRIVES");
  if (text != nullptr) {
    try {
      return ParseDriveTable(text);
    } catch (const std::invalid_argument& error) {
      std::fprintf(stderr, "warning: QOR_DRIVES ignored (%s); using C=/\n", error.what());
    }
  }
  return {DriveMapping{'C', "/", std::nullopt}};
}

}  // namespace

std::unique_ptr<Env> NewPosixEnv(std::vector<DriveMapping> drives) {
  return std::make_unique<posix::PosixEnv>(std::move(drives));
}

Env& Env::Default() {
  // Built on first use and never destroyed, so that code running at exit can still use it.
  alignas(posix::PosixEnv) static unsigned char storage[sizeof(posix::PosixEnv)];
  static posix::PosixEnv* const env =
      ::new (static_cast<void*>(storage)) posix::PosixEnv(DefaultDrives());
  return *env;
}

}  // namespace qor::platform
