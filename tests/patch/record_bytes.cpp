// Test helper: record chains read straight from bytes and the expected update results.
#include "record_bytes.hpp"

#include <stdexcept>

namespace qor::patch::testing {

std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::out_of_range("u32 past the end");
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

namespace {

std::vector<FoundRecord> Chain(const Bytes& bytes, std::size_t p) {
  std::vector<FoundRecord> out;
  for (int guard = 0; guard < 1'000'000; ++guard) {
    if (p + 7 > bytes.size()) throw std::out_of_range("record prefix past the end");
    const std::uint8_t type = bytes[p];
    const std::uint32_t next = U32At(bytes, p + 1);
    const std::uint16_t len = static_cast<std::uint16_t>(bytes[p + 5] | (bytes[p + 6] << 8));
    if (len == 0 || p + 7 + len > bytes.size()) throw std::out_of_range("bad record length");
    if (type & 0x80) {
      p = next == 0xFFFFFFFFu ? p + 7 + len : next;
      continue;
    }
    if (len == 1 && bytes[p + 7] == '@') return out;
    FoundRecord record;
    record.address = static_cast<std::uint32_t>(p);
    record.type = type;
    record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p + 7),
                       bytes.begin() + static_cast<std::ptrdiff_t>(p + 7 + len));
    out.push_back(std::move(record));
    p = next == 0xFFFFFFFFu ? p + 7 + len : next;
  }
  throw std::runtime_error("chain does not end");
}

}  // namespace

std::vector<FoundRecord> LogicalFile(const Bytes& bytes, std::uint32_t n) {
  if (n >= U32At(bytes, 4)) throw std::out_of_range("no such logical file");
  return Chain(bytes, U32At(bytes, 8 + 8 * std::size_t{n}));
}

std::vector<FoundRecord> SimpleRecords(const Bytes& bytes) {
  return Chain(bytes, 0);
}

Bytes MergedStd1(Bytes std1, const Bytes& korstd, const Bytes& appstd) {
  std::size_t p = 0;
  while (p + 4 <= korstd.size()) {
    const std::uint16_t word = static_cast<std::uint16_t>(korstd[p] | (korstd[p + 1] << 8));
    const std::uint16_t len = static_cast<std::uint16_t>(korstd[p + 2] | (korstd[p + 3] << 8));
    if ((word & 0x6000) == 0x6000) break;
    if (p + 4 + len > korstd.size()) break;
    if (len >= 4) {
      const std::uint32_t offset = U32At(korstd, p + 4);
      if (std1.size() < offset + len - 4u) std1.resize(offset + len - 4u, 0);
      std::copy(korstd.begin() + static_cast<std::ptrdiff_t>(p + 8),
                korstd.begin() + static_cast<std::ptrdiff_t>(p + 4 + len), std1.begin() + offset);
    }
    p += 4 + len;
  }
  std1.insert(std1.end(), appstd.begin(), appstd.end());
  return std1;
}

Bytes ClearedAdm(Bytes adm) {
  for (const FoundRecord& record : LogicalFile(adm, 1)) {
    if (record.data.size() > 5) adm[record.address + 7 + 5] &= 0xFE;
  }
  return adm;
}

bool KbQualifies(const Bytes& kb) {
  const auto records = LogicalFile(kb, 3);
  return !records.empty() && records[0].data.size() >= 3 && records[0].data[1] == 0 &&
         records[0].data[2] == 0;
}

}  // namespace qor::patch::testing
