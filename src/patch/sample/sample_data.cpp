// Deterministic sample content: the seeded generator, catalogue-like text records and
// program-like images.
#include "patch/sample/sample_data.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp1251.hpp"

namespace qor::patch::sample {
namespace {

using qor::operator""_cp;

// Words of a construction-estimates catalogue, 1251.
constexpr std::array<std::string_view, 48> kWords = {
    "Бетон"_cp,
    "Кирпич"_cp,
    "Раствор"_cp,
    "Монтаж"_cp,
    "Устройство"_cp,
    "Разборка"_cp,
    "Кладка"_cp,
    "стен"_cp,
    "перекрытий"_cp,
    "фундаментов"_cp,
    "арматуры"_cp,
    "опалубки"_cp,
    "м3"_cp,
    "м2"_cp,
    "т"_cp,
    "шт"_cp,
    "100"_cp,
    "марки"_cp,
    "класса"_cp,
    "B15"_cp,
    "B25"_cp,
    "цементный"_cp,
    "Штукатурка"_cp,
    "поверхностей"_cp,
    "Окраска"_cp,
    "Гидроизоляция"_cp,
    "Утепление"_cp,
    "кровли"_cp,
    "рулонными"_cp,
    "материалами"_cp,
    "Прокладка"_cp,
    "трубопроводов"_cp,
    "из"_cp,
    "стальных"_cp,
    "труб"_cp,
    "диаметром"_cp,
    "мм"_cp,
    "Земляные"_cp,
    "работы"_cp,
    "грунт"_cp,
    "группы"_cp,
    "вручную"_cp,
    "экскаватором"_cp,
    "Засыпка"_cp,
    "траншей"_cp,
    "Демонтаж"_cp,
    "конструкций"_cp,
    "Ремонт"_cp,
};

constexpr std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void AppendNumber(Random& random, std::vector<std::uint8_t>& out) {
  char text[24];
  const std::uint32_t whole = random.Below(10000);
  const std::uint32_t part = random.Below(100);
  int n = 0;
  std::uint32_t v = whole;
  char digits[12];
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int k = 0;
  while (n > 0) text[k++] = digits[--n];
  text[k++] = ',';
  text[k++] = static_cast<char>('0' + part / 10);
  text[k++] = static_cast<char>('0' + part % 10);
  out.insert(out.end(), text, text + k);
}

}  // namespace

Random::Random(std::uint64_t seed, std::string_view tag) {
  std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a of the tag
  for (char c : tag) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  state_ = Mix(seed ^ Mix(h));
}

std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return Mix(state_);
}

std::uint32_t Random::Below(std::uint32_t bound) {
  return static_cast<std::uint32_t>((Next() >> 32) * bound >> 32);
}

std::uint32_t Random::Between(std::uint32_t low, std::uint32_t high) {
  return low + Below(high - low + 1);
}

void AppendTextRecord(Random& random, std::size_t length, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  // A record starts with a catalogue code such as "E10-01-002".
  char code[16];
  const std::uint32_t c = random.Below(1000000);
  std::memcpy(code, "E00-00-000 ", 11);
  code[1] = static_cast<char>('0' + c / 100000 % 10);
  code[2] = static_cast<char>('0' + c / 10000 % 10);
  code[4] = static_cast<char>('0' + c / 1000 % 10);
  code[5] = static_cast<char>('0' + c / 100 % 10);
  code[7] = static_cast<char>('0' + c / 10 % 10);
  code[8] = static_cast<char>('0' + c % 10);
  code[9] = static_cast<char>('0' + random.Below(10));
  out.insert(out.end(), code, code + 11);
  while (out.size() - start < length) {
    if (random.Below(6) == 0) {
      AppendNumber(random, out);
    } else {
      const std::string_view word = kWords[random.Below(kWords.size())];
      out.insert(out.end(), word.begin(), word.end());
    }
    out.push_back(' ');
  }
  out.resize(start + length);
  if (length == 1 && out[start] == '@') out[start] = 'E';  // "@" alone is the end marker
}

std::vector<std::uint8_t> TextRecord(Random& random, std::size_t minLength, std::size_t maxLength) {
  std::vector<std::uint8_t> out;
  const std::size_t length =
      random.Between(static_cast<std::uint32_t>(minLength), static_cast<std::uint32_t>(maxLength));
  out.reserve(length + 32);
  AppendTextRecord(random, length, out);
  return out;
}

std::vector<std::uint8_t> ProgramImage(Random& random, std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(size + 64);
  // Header: "MZ", the offset of "PE\0\0" at 0x3C, and a plausible file header after it.
  out.resize(std::min<std::size_t>(size, 0x200), 0);
  if (out.size() >= 0x100) {
    out[0] = 'M';
    out[1] = 'Z';
    out[0x3C] = 0x80;
    std::memcpy(out.data() + 0x80, "PE\0\0\x4C\x01\x04\x00", 8);
  }
  // Instruction-like patterns: a fixed set of opcode sequences with varying operands.
  constexpr std::array<std::array<std::uint8_t, 3>, 16> kOps = {{
      {0x55, 0x8B, 0xEC},
      {0x8B, 0x45, 0x08},
      {0x89, 0x45, 0xFC},
      {0x83, 0xC4, 0x04},
      {0xE8, 0x00, 0x00},
      {0x50, 0x51, 0x52},
      {0x8B, 0x4D, 0x0C},
      {0x33, 0xC0, 0x40},
      {0x85, 0xC0, 0x74},
      {0x0F, 0x84, 0x00},
      {0xFF, 0x15, 0x00},
      {0x5D, 0xC3, 0x90},
      {0x6A, 0x00, 0x68},
      {0x8D, 0x45, 0xF8},
      {0xC7, 0x45, 0xF4},
      {0x3B, 0xC1, 0x75},
  }};
  const std::size_t codeEnd = size - size / 4;
  while (out.size() < codeEnd) {
    const auto& op = kOps[random.Below(kOps.size())];
    out.insert(out.end(), op.begin(), op.end());
    const std::uint32_t operand = random.Below(4) == 0 ? random.Below(0x10000) : random.Below(64);
    PutU32(out, operand);
  }
  // Data: texts and small tables.
  while (out.size() < size) {
    if (random.Below(3) == 0) {
      for (int i = 0; i < 8; ++i) PutU32(out, random.Below(256) * 4);
    } else {
      AppendTextRecord(random, random.Between(8, 40), out);
      out.push_back(0);
    }
  }
  out.resize(size);
  return out;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace qor::patch::sample
