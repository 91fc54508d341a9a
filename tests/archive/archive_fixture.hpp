// Shared helpers of the archive tests: a temporary folder, host file access, test data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qor::archive::testing {

using Bytes = std::vector<std::uint8_t>;

/// A fresh host folder removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qor_arch_XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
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
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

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
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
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
