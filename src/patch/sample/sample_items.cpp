// The 17 payload items of a sample: update sets, dop.qor, the corrections and appendix of
// Base\std1, record files and program images.
#include <algorithm>
#include <string>

#include "archive/payload.hpp"
#include "baselib/bsrec.hpp"
#include "patch/sample/sample_parts.hpp"

namespace qor::patch::sample {
namespace {

/// Header word of a correction record: a record type (bit 14) numbered 1.
constexpr std::uint16_t kCorrectionWord = baselib::kRecIsType | 1;

void PutCorrection(std::vector<std::uint8_t>& out, std::uint32_t offset,
                   const std::vector<std::uint8_t>& bytes) {
  PutU16(out, kCorrectionWord);
  PutU16(out, static_cast<std::uint16_t>(bytes.size() + 4));
  PutU32(out, offset);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

/// Corrections of Base\std1: new text inside the data of chosen records, two that overlap
/// (the later one wins), and one that runs past the old end of the file; then the
/// end-of-file record.
std::vector<std::uint8_t> Corrections(Random& random, const Std1Layout& std1, std::size_t count) {
  std::vector<std::uint8_t> out;
  const std::size_t records = std1.records.size();
  for (std::size_t i = 0; i + 3 < count && records > 0; ++i) {
    const auto [address, length] = std1.records[random.Below(static_cast<std::uint32_t>(records))];
    const std::uint32_t skip = random.Below(std::max<std::uint32_t>(1, length / 2));
    const std::uint32_t room = length - skip;
    const std::size_t size = std::min<std::size_t>(room, random.Between(4, 300));
    std::vector<std::uint8_t> text;
    AppendTextRecord(random, size, text);
    PutCorrection(out, address + 7 + skip, text);
  }
  if (records > 0) {
    const auto [address, length] = std1.records[records / 2];
    std::vector<std::uint8_t> first;
    AppendTextRecord(random, std::min<std::size_t>(length, 120), first);
    PutCorrection(out, address + 7, first);
    std::vector<std::uint8_t> second;
    AppendTextRecord(random, std::min<std::size_t>(length, 60), second);
    PutCorrection(out, address + 7 + std::min<std::uint32_t>(length, 120) / 3, second);
  }
  std::vector<std::uint8_t> tail;
  AppendTextRecord(random, 240, tail);
  PutCorrection(out, static_cast<std::uint32_t>(std1.size - 40), tail);  // 200 bytes past the end
  PutU16(out, baselib::kRecEofWord);
  PutU16(out, baselib::kRecEofLen);
  return out;
}

/// The appendix: records of the product's base stored scrambled (opaque bytes here).
std::vector<std::uint8_t> Appendix(Random& random, std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(size + 2048);
  while (out.size() < size) {
    const std::size_t length = random.Between(60, 1500);
    PutU16(out, kCorrectionWord);
    PutU16(out, static_cast<std::uint16_t>(length));
    AppendTextRecord(random, length, out);
  }
  out.resize(size);
  std::uint32_t key = static_cast<std::uint32_t>(random.Next());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % 4 == 0) key = key * 1103515245u + 12345u;
    out[i] ^= static_cast<std::uint8_t>(key >> (8 * (i % 4)));
  }
  return out;
}

/// dop.qor: 42 logical files; 0 the edition, 40 and 41 the new knowledge (Russian,
/// Ukrainian), a few others with records.
void WriteDop(std::string_view path, Random& random) {
  LogicalFiles files;
  files[1] = TextRecords(random, 4000, 20, 300);
  files[7] = TextRecords(random, 2000, 20, 300);
  files[40] = TextRecords(random, 6000, 20, 400);
  files[41] = TextRecords(random, 5000, 20, 400);
  WriteCompositeFile(path, 42, kSampleEdition, files);
}

}  // namespace

std::vector<std::uint8_t> WriteItems(std::string_view dir, const SampleOptions& options,
                                     const SampleSizes& sizes, const Std1Layout& std1,
                                     std::uint64_t& appstdSize) {
  const std::uint64_t seed = options.seed;
  const auto item = [dir](std::size_t i) { return Join(dir, archive::ItemNames[i]); };
  {
    Random random(seed, "rupdt");
    WriteUpdateSet(item(0), random, sizes.updateSet);
  }
  {
    Random random(seed, "uupdt");
    WriteUpdateSet(item(1), random, sizes.updateSet);
  }
  {
    Random random(seed, "dop");
    WriteDop(item(2), random);
  }
  std::vector<std::uint8_t> korstd;
  {
    Random random(seed, "korstd");
    korstd = Corrections(random, std1, sizes.corrections);
    WriteBytes(item(3), korstd);
  }
  {
    Random random(seed, "appstd");
    const std::vector<std::uint8_t> appstd = Appendix(random, sizes.appstd);
    WriteBytes(item(4), appstd);
    appstdSize = appstd.size();
  }
  for (std::size_t i : {5, 6}) {
    Random random(seed, archive::ItemNames[i]);
    WriteSimpleFile(item(i), TextRecords(random, sizes.std320, 40, 900));
  }
  {
    Random random(seed, "a2");
    WriteBytes(item(7), ProgramImage(random, sizes.a2));
  }
  {
    Random random(seed, "a3");
    WriteBytes(item(8), ProgramImage(random, sizes.a3));
  }
  for (std::size_t i = 9; i < archive::kItemCount; ++i) {
    Random random(seed, archive::ItemNames[i]);
    WriteSimpleFile(item(i), TextRecords(random, sizes.formFile, 40, 900));
  }
  return korstd;
}

}  // namespace qor::patch::sample
