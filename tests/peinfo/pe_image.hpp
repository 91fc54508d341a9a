// Builders of small PE32 test images: headers, sections and an export table, laid out
// either as a file (sections at their raw pointers) or as a loaded image (at their RVAs).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::peinfo::testing {

/// One section of a test image.
struct SectionLayout {
  std::string name;  ///< up to 8 bytes; 8 bytes leave no terminator
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawPointer = 0;
  std::uint32_t characteristics = 0;
  std::vector<std::uint8_t> data;        ///< raw data; SizeOfRawData is its size ...
  std::optional<std::uint32_t> rawSize;  ///< ... unless given here
};

/// A whole test image.
struct ImageLayout {
  std::array<std::uint8_t, 2> dosMagic = {'M', 'Z'};
  std::uint16_t dosWord24 = 0x40;  ///< must be >= 64 for the new header to count
  std::uint32_t lfanew = 0x80;     ///< e_lfanew
  std::array<std::uint8_t, 4> signature = {'P', 'E', 0, 0};
  std::optional<std::uint16_t> declaredSections;  ///< NumberOfSections; default the real count
  std::uint32_t numberOfRvaAndSizes = 16;
  std::array<std::pair<std::uint32_t, std::uint32_t>, 16> dirs{};  ///< (VirtualAddress, Size)
  std::vector<SectionLayout> sections;
  std::uint32_t fileSize = 0;  ///< 0: up to the end of the last raw data
};

/// The image as a file: headers, then each section's raw data at its raw pointer.
std::vector<std::uint8_t> FileImage(const ImageLayout& layout);

/// The image as loaded: headers, then each section's raw data at its virtual address.
std::vector<std::uint8_t> MemoryImage(const ImageLayout& layout);

/// An export table to lay at RVA `rva`: the directory, the address table, the name table,
/// the ordinal table, the DLL name and the names, in this order.
struct ExportTable {
  std::string dllName;
  std::uint32_t base = 1;
  std::vector<std::uint32_t> functions;                      ///< address table (0 = gap)
  std::vector<std::pair<std::string, std::uint16_t>> names;  ///< (name, unbiased index)
};
std::vector<std::uint8_t> ExportBlock(const ExportTable& table, std::uint32_t rva);

/// Little-endian stores into a byte vector (grown as needed).
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value);

/// The checksum an export gets for `bytes` (a multiple of 4 long): the 64-bit sum of the
/// little-endian words, low word plus high word.
std::uint32_t BlockStamp(const std::vector<std::uint8_t>& bytes);

}  // namespace qor::peinfo::testing
