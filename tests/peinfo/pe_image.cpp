// Builders of small PE32 test images.
#include "peinfo/pe_image.hpp"

#include <algorithm>

namespace qor::peinfo::testing {
namespace {

constexpr std::uint32_t kOptHeaderSize = 224;

std::uint32_t RawSize(const SectionLayout& s) {
  return s.rawSize.value_or(static_cast<std::uint32_t>(s.data.size()));
}

// DOS header, signature, file header, optional header, directories and section table.
std::vector<std::uint8_t> Headers(const ImageLayout& layout) {
  std::vector<std::uint8_t> h(0x40, 0);
  h[0] = layout.dosMagic[0];
  h[1] = layout.dosMagic[1];
  Put16(h, 24, layout.dosWord24);
  Put32(h, 60, layout.lfanew);
  const std::size_t pe = layout.lfanew;
  for (std::size_t i = 0; i < 4; ++i) {
    if (h.size() <= pe + i) h.resize(pe + i + 1, 0);
    h[pe + i] = layout.signature[i];
  }
  // File header.
  Put16(h, pe + 4, 0x014C);
  Put16(h, pe + 6,
        layout.declaredSections.value_or(static_cast<std::uint16_t>(layout.sections.size())));
  Put16(h, pe + 20, kOptHeaderSize);
  Put16(h, pe + 22, 0x2102);
  // Optional header.
  const std::size_t opt = pe + 24;
  Put16(h, opt, 0x010B);
  Put32(h, opt + 28, 0x10000000);  // ImageBase
  Put32(h, opt + 32, 0x1000);      // SectionAlignment
  Put32(h, opt + 36, 0x200);       // FileAlignment
  Put32(h, opt + 92, layout.numberOfRvaAndSizes);
  for (std::size_t i = 0; i < layout.dirs.size(); ++i) {
    Put32(h, opt + 96 + 8 * i, layout.dirs[i].first);
    Put32(h, opt + 100 + 8 * i, layout.dirs[i].second);
  }
  // Section table, then one empty header that ends it.
  std::size_t at = pe + 248;
  for (const SectionLayout& s : layout.sections) {
    if (h.size() < at + 40) h.resize(at + 40, 0);
    std::copy_n(s.name.begin(), std::min<std::size_t>(8, s.name.size()), h.begin() + at);
    Put32(h, at + 8, s.virtualSize);
    Put32(h, at + 12, s.virtualAddress);
    Put32(h, at + 16, RawSize(s));
    Put32(h, at + 20, s.rawPointer);
    Put32(h, at + 36, s.characteristics);
    at += 40;
  }
  h.resize(std::max(h.size(), at + 40), 0);
  return h;
}

std::vector<std::uint8_t> Lay(const ImageLayout& layout, bool asFile) {
  std::vector<std::uint8_t> image = Headers(layout);
  for (const SectionLayout& s : layout.sections) {
    const std::size_t at = asFile ? s.rawPointer : s.virtualAddress;
    const std::size_t end =
        at + (asFile ? s.data.size() : std::max<std::size_t>(s.data.size(), s.virtualSize));
    if (image.size() < end) image.resize(end, 0);
    std::copy(s.data.begin(), s.data.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (asFile && layout.fileSize != 0) image.resize(layout.fileSize, 0);
  return image;
}

}  // namespace

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t value) {
  if (v.size() < at + 2) v.resize(at + 2, 0);
  v[at] = static_cast<std::uint8_t>(value);
  v[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) {
  if (v.size() < at + 4) v.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> FileImage(const ImageLayout& layout) {
  return Lay(layout, true);
}

std::vector<std::uint8_t> MemoryImage(const ImageLayout& layout) {
  return Lay(layout, false);
}

std::vector<std::uint8_t> ExportBlock(const ExportTable& table, std::uint32_t rva) {
  const std::size_t eat = 40;
  const std::size_t namePtrs = eat + 4 * table.functions.size();
  const std::size_t ordinals = namePtrs + 4 * table.names.size();
  std::size_t strings = ordinals + 2 * table.names.size();
  std::vector<std::uint8_t> b(strings, 0);
  Put32(b, 4, 0x5F3759DF);  // TimeDateStamp
  Put16(b, 8, 1);
  Put16(b, 10, 2);
  Put32(b, 16, table.base);
  Put32(b, 20, static_cast<std::uint32_t>(table.functions.size()));
  Put32(b, 24, static_cast<std::uint32_t>(table.names.size()));
  Put32(b, 28, rva + static_cast<std::uint32_t>(eat));
  Put32(b, 32, rva + static_cast<std::uint32_t>(namePtrs));
  Put32(b, 36, rva + static_cast<std::uint32_t>(ordinals));
  for (std::size_t i = 0; i < table.functions.size(); ++i)
    Put32(b, eat + 4 * i, table.functions[i]);
  const auto addString = [&b](const std::string& s) {
    const auto at = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return at;
  };
  Put32(b, 12, rva + addString(table.dllName));
  for (std::size_t i = 0; i < table.names.size(); ++i) {
    Put32(b, namePtrs + 4 * i, rva + addString(table.names[i].first));
    Put16(b, ordinals + 2 * i, table.names[i].second);
  }
  return b;
}

std::uint32_t BlockStamp(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    sum += static_cast<std::uint64_t>(bytes[i]) | (static_cast<std::uint64_t>(bytes[i + 1]) << 8) |
           (static_cast<std::uint64_t>(bytes[i + 2]) << 16) |
           (static_cast<std::uint64_t>(bytes[i + 3]) << 24);
  }
  return static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(sum >> 32);
}

}  // namespace qor::peinfo::testing
