// Shared helpers of the archive tests: test data and shell commands; host files and
// temporary folders come from the shared test support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/libmain.hpp"
#include "archive/packerror.hpp"
#include "support/host_files.hpp"

namespace qor::archive::testing {

using Bytes = std::vector<std::uint8_t>;

using qor::testing::HostExists;
using qor::testing::ReadHostBytes;
using qor::testing::TempDir;
using qor::testing::WriteHost;

/// Unpacks `packed` to `out` expecting the refusal `why`: a 0 result, that reason, and no
/// file at `out`.
inline ::testing::AssertionResult UnpackRefused(const std::string& packed, const std::string& out,
                                                PackError why) {
  PackError error = PackError::kNone;
  const int result = UnPackFile(out, packed, {}, &error);
  if (result != 0) return ::testing::AssertionFailure() << "unpacked " << result << " bytes";
  if (error != why) {
    return ::testing::AssertionFailure()
           << "refused for " << PackErrorText(error) << ", not " << PackErrorText(why);
  }
  if (HostExists(out)) return ::testing::AssertionFailure() << "left a file at " << out;
  return ::testing::AssertionSuccess();
}

/// Marsaglia's xorshift64 (shifts 13, 7, 17): the same noise from the same start on every
/// run. Each call gives the next value; `state` must not be 0.
class XorShift64 {
 public:
  explicit XorShift64(std::uint64_t state) : x_(state) {}
  std::uint64_t operator()() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }

 private:
  std::uint64_t x_;
};

/// Deterministic data that compresses like program and data files: words, numbers,
/// repeated records and some noise, from `seed`.
inline Bytes MakeData(std::size_t size, std::uint64_t seed) {
  static const char* const kWords[] = {"smeta",
                                       "rabota",
                                       "beton ",
                                       "kirpich",
                                       "M200",
                                       "\xF1\xEC\xE5\xF2\xE0",
                                       "\xF0\xE0\xE1\xEE\xF2\xE0",
                                       "0.00",
                                       "1250",
                                       "\r\n",
                                       "truba",
                                       "ed.izm"};
  Bytes out;
  out.reserve(size);
  XorShift64 next(seed * 0x9E3779B97F4A7C15ull + 1);
  while (out.size() < size) {
    const std::uint64_t r = next();
    if (r % 16 == 0) {
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(next()));
    } else {
      const char* w = kWords[r % std::size(kWords)];
      while (*w) out.push_back(static_cast<std::uint8_t>(*w++));
      out.push_back(static_cast<std::uint8_t>('0' + (r >> 8) % 10));
    }
  }
  out.resize(size);
  return out;
}

/// Runs a shell command; true when it exits with 0.
inline bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace qor::archive::testing
