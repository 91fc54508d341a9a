// Deterministic content for sample installations: a seeded generator, text records in the
// manner of an estimates database, and program-like images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::patch::sample {

/// A small, fast, seeded pseudo-random generator (splitmix64). Equal seeds give equal
/// sequences on every platform.
class Random {
 public:
  /// A generator for `seed` and a stream `tag` (each file uses its own tag).
  Random(std::uint64_t seed, std::string_view tag);
  /// The next 64 random bits.
  std::uint64_t Next();
  /// A number in [0, bound) (bound > 0).
  std::uint32_t Below(std::uint32_t bound);
  /// A number in [low, high] (low <= high).
  std::uint32_t Between(std::uint32_t low, std::uint32_t high);

 private:
  std::uint64_t state_;
};

/// Appends to `out` one text record's data of exactly `length` bytes (1251): words of an
/// estimates catalogue, codes and quantities separated by blanks. Never the single byte "@".
void AppendTextRecord(Random& random, std::size_t length, std::vector<std::uint8_t>& out);

/// One text record's data of a length in [minLength, maxLength].
std::vector<std::uint8_t> TextRecord(Random& random, std::size_t minLength, std::size_t maxLength);

/// A program-like image of exactly `size` bytes: an "MZ"/"PE" header, a code section of
/// instruction-like byte patterns and a data section of texts and tables; compresses about
/// as well as real program code.
std::vector<std::uint8_t> ProgramImage(Random& random, std::size_t size);

/// Little-endian stores into a byte vector.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace qor::patch::sample
