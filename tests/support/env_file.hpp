// Whole files written and read through the Env in use, for tests that set up or inspect
// files on a fake drive by their drive-table names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::testing {

/// Creates or truncates `name` through the Env in use and writes `content` to it; the
/// result fails with the platform's last error when the file cannot be opened or written.
inline ::testing::AssertionResult WriteEnvFile(std::string_view name, std::string_view content) {
  auto file = platform::CurrentEnv().Open(name, platform::Access::kWrite, platform::Share::kRead,
                                          platform::Disposition::kCreateAlways);
  if (!file) {
    return ::testing::AssertionFailure()
           << "cannot create " << name << ": error " << platform::GetLastError();
  }
  std::uint32_t done = 0;
  if (!content.empty() &&
      (!file->Write(content.data(), static_cast<std::uint32_t>(content.size()), &done) ||
       done != content.size())) {
    return ::testing::AssertionFailure()
           << "cannot write " << name << ": error " << platform::GetLastError();
  }
  return ::testing::AssertionSuccess();
}

/// The whole content of `name`, read through the Env in use; "<missing>" when it cannot be
/// opened, "<unreadable>" when a read fails.
inline std::string ReadEnvFile(std::string_view name) {
  auto file = platform::CurrentEnv().Open(name, platform::Access::kRead, platform::Share::kRead,
                                          platform::Disposition::kOpenExisting);
  if (!file) return "<missing>";
  std::string out;
  char buffer[4096];
  for (;;) {
    std::uint32_t done = 0;
    if (!file->Read(buffer, sizeof buffer, &done)) return "<unreadable>";
    if (done == 0) return out;
    out.append(buffer, done);
  }
}

}  // namespace qor::testing
