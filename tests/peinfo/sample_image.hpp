// The sample DLL used by most PE inspection tests: four sections, four data directories
// and six named exports with ordinal gaps and unnamed functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "peinfo/pe_image.hpp"

namespace qor::peinfo::testing {

/// Beta's 32 body bytes, at .text + 0x40: i * 7 for i = 0x40..0x5F.
inline std::vector<std::uint8_t> BetaBody() {
  std::vector<std::uint8_t> bytes;
  for (int i = 0x40; i < 0x60; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

/// The checksum of Beta's body as the reports write it: 8 upper-case hex digits.
inline std::string BetaStampHex() {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(BlockStamp(BetaBody())));
  return hex;
}

/// Layout of the sample (RVAs):
///   .text    VA 1000, raw 400 (200 bytes), exec+read; function bodies at 1000..1060
///   .rdata   VA 2000, raw 600: export directory (dir 0) at 2000, debug (dir 6) at 2100
///   .data    VA 3000, raw 800: imports (dir 1) at 3000, import addresses (dir 12) at 3010
///   ABCDEFGH VA 4000, no raw data: an 8-byte name without terminator
/// Exports, base 5, in name-table order: @Alpha$qv (1014, index 2), @AlphaLong$qqrv
/// (1000, index 4), Beta (1040, index 0), Delta (1060, index 6), Gamma (1010, index 3),
/// Zdata (2050 in .rdata, index 5); index 1 is a gap. The file header claims 7 sections.
inline ImageLayout SampleLayout() {
  ImageLayout layout;
  layout.declaredSections = 7;

  SectionLayout text{".text", 0x1000, 0x1F0, 0x400, 0x60000020, {}, {}};
  text.data.assign(0x200, 0x90);
  for (int i = 0x00; i < 0x10; ++i) text.data[i] = 0x01;
  for (int i = 0x10; i < 0x14; ++i) text.data[i] = 0xCC;
  for (int i = 0x14; i < 0x40; ++i) text.data[i] = 0xFF;
  const std::vector<std::uint8_t> beta = BetaBody();
  std::copy(beta.begin(), beta.end(), text.data.begin() + 0x40);

  ExportTable exports;
  exports.dllName = "sample.dll";
  exports.base = 5;
  exports.functions = {0x1040, 0, 0x1014, 0x1010, 0x1000, 0x2050, 0x1060};
  exports.names = {{"@Alpha$qv", 2}, {"@AlphaLong$qqrv", 4}, {"Beta", 0},
                   {"Delta", 6},     {"Gamma", 3},           {"Zdata", 5}};
  SectionLayout rdata{".rdata", 0x2000, 0x180, 0x600, 0x40000040, ExportBlock(exports, 0x2000), {}};
  const auto exportSize = static_cast<std::uint32_t>(rdata.data.size());
  rdata.data.resize(0x200, 0);

  SectionLayout data{".data", 0x3000, 0x100, 0x800, 0xC0000040, std::vector<std::uint8_t>(0x200),
                     {}};
  SectionLayout bss{"ABCDEFGH", 0x4000, 0x80, 0, 0xC0000080, {}, {}};

  layout.sections = {text, rdata, data, bss};
  layout.dirs[0] = {0x2000, exportSize};
  layout.dirs[1] = {0x3000, 0x28};
  layout.dirs[6] = {0x2100, 0x1C};
  layout.dirs[12] = {0x3010, 0x10};
  return layout;
}

}  // namespace qor::peinfo::testing
