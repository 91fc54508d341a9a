// PE inspection of truncated and inconsistent images: lists come out empty or partial and
// nothing is read outside the image (every image here is an exactly sized heap block, so
// the asan build catches any read past its end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "peinfo/pe_class.hpp"
#include "peinfo/pe_image.hpp"
#include "peinfo/sample_image.hpp"
#include "platform/env.hpp"
#include "platform/fake_drives.hpp"
#include "support/host_files.hpp"

namespace qor::peinfo {
namespace {

using testing::FileImage;
using testing::ImageLayout;
using testing::MemoryImage;
using testing::Put32;
using testing::SampleLayout;

// Everything the inspector can be asked once an image is loaded.
void Exercise(TPE_Class& pe) {
  pe.SortExpList();
  pe.DataDirLines();
  pe.SectionsLines();
  pe.ExportTblLines();
  pe.FindNameInExpList("A");
}

// What must hold for any image, however damaged.
void ExpectSane(const TPE_Class& pe, const char* what) {
  const auto size = static_cast<std::uint64_t>(pe.GImageSize());
  EXPECT_LE(static_cast<std::uint64_t>(pe.CountDirs()) * 8, size) << what;
  EXPECT_LE(static_cast<std::uint64_t>(pe.CountSects()) * 40, size) << what;
  TPE_Class& p = const_cast<TPE_Class&>(pe);
  for (int i = 0; i < pe.CountSects(); ++i) EXPECT_LE(p.GSSect(i)->name.size(), 8u) << what;
  for (int i = 0; i < pe.CountExps(); ++i) {
    const S_Exp* x = p.GSExp(i);
    EXPECT_LE(x->name.size(), 255u) << what;
    if (x->length != 0) {
      const std::uint64_t at = pe.GFileMode() ? x->funcOffset : x->funcRva;
      EXPECT_LE(at + static_cast<std::uint64_t>(x->length), size) << what;
      EXPECT_GE(x->length, 8) << what;
    } else {
      EXPECT_EQ(x->checksum, 0u) << what;
    }
  }
}

std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& image, std::size_t n) {
  return std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(PeBounds, EveryTruncationOfTheSample) {
  const std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  std::size_t lastExps = 0;
  // Every length through the headers and the export table, a sample of the rest.
  const auto nextCut = [](std::size_t n) {
    return n < 0x300 || (n >= 0x2000 && n < 0x2100) ? n + 1 : n + 7;
  };
  for (std::size_t n = 0; n <= image.size();
       n = n == image.size() ? n + 1 : std::min(nextCut(n), image.size())) {
    const std::vector<std::uint8_t> cut = Cut(image, n);
    TPE_Class pe;
    pe.SFUPE(cut.empty() ? nullptr : cut.data(), cut.size());
    Exercise(pe);
    ExpectSane(pe, "truncated");
    EXPECT_EQ(pe.GetSignature() != nullptr, n >= 64) << n;
    EXPECT_LE(pe.CountExps(), 6) << n;
    EXPECT_GE(static_cast<std::size_t>(pe.CountExps()), lastExps) << n;  // grows with n
    lastExps = static_cast<std::size_t>(pe.CountExps());
  }
  EXPECT_EQ(lastExps, 6u);
}

TEST(PeBounds, RandomDamageToHeadersAndTables) {
  const std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> damaged = image;
    const int flips = 1 + static_cast<int>(next() % 6);
    for (int f = 0; f < flips; ++f) {
      // Mostly the headers and the export table, where the offsets and counts live.
      const std::size_t at = next() % 2 == 0 ? next() % 0x240 : 0x2000 + next() % 0xA8;
      if (next() % 3 == 0 && at + 4 <= damaged.size()) {
        Put32(damaged, at, next() % 2 ? 0xFFFFFFF0u : next() * 131u);
      } else {
        damaged[at] = static_cast<std::uint8_t>(next());
      }
    }
    damaged.resize(damaged.size() - next() % 64);
    TPE_Class pe;
    pe.SFUPE(damaged.data(), damaged.size());
    Exercise(pe);
    ExpectSane(pe, "damaged");
  }
}

TEST(PeBounds, NewHeaderOffsetPastTheEnd) {
  std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  for (std::uint32_t lfanew :
       {0xFFFFFFFCu, 0x80000000u, static_cast<std::uint32_t>(image.size())}) {
    Put32(image, 60, lfanew);
    TPE_Class pe;
    pe.SFUPE(image.data(), image.size());
    EXPECT_EQ(pe.GSignKind(), kSigDos);
    EXPECT_NE(pe.GetSignature(), nullptr);
    EXPECT_EQ(pe.FILE_Header(), nullptr);
    EXPECT_EQ(pe.OPTION_Header(), nullptr);
    EXPECT_EQ(pe.DATA_DIR_Header(), nullptr);
    EXPECT_EQ(pe.SECT_Tabl(), nullptr);
    EXPECT_EQ(pe.CountDirs() + pe.CountSects() + pe.CountExps(), 0);
  }
}

TEST(PeBounds, ImageShorterThanTheDosHeader) {
  const std::vector<std::uint8_t> image = {'M', 'Z', 0x90};
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  EXPECT_EQ(pe.GSignKind(), kSigDos);
  EXPECT_EQ(pe.GetSignature(), nullptr);
  EXPECT_EQ(pe.GDosHeader()[2], 0x90);
  EXPECT_EQ(pe.GDosHeader()[3], 0);
  EXPECT_EQ(pe.CountDirs() + pe.CountSects() + pe.CountExps(), 0);
}

TEST(PeBounds, HugeDirectoryCountStopsAtTheImageEnd) {
  ImageLayout layout = SampleLayout();
  layout.numberOfRvaAndSizes = 0xFFFFFFFF;
  const std::vector<std::uint8_t> image = MemoryImage(layout);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  EXPECT_EQ(static_cast<std::size_t>(pe.CountDirs()), (image.size() - (0x80 + 120)) / 8);
  EXPECT_EQ(pe.GSHDir(0)->IndxSect, 1);
  EXPECT_EQ(pe.CountExps(), 6);
}

TEST(PeBounds, ManyEmptySectionsAgainstManyDirectories) {
  // A 4 MB image whose directory count runs to the image end (half a million entries,
  // the section table among them) and whose section table holds a hundred thousand
  // headers, nearly all without raw data. Each section still gets the directory of the
  // lowest index inside it, and a directory keeps the last section that chose it.
  constexpr std::size_t kImageSize = 4u << 20;
  constexpr std::size_t kSectTable = 0x80 + 248;
  constexpr std::size_t kSections = (kImageSize - kSectTable) / 40 - 1;  // one ending zero
  ImageLayout layout;
  layout.numberOfRvaAndSizes = 0xFFFFFFFF;
  for (std::uint32_t i = 0; i < 16; ++i) layout.dirs[i] = {0x100000 + i, 8};
  layout.dirs[5].first = 0x7008;  // in the first and the last section
  layout.dirs[9].first = 0x8000;  // both in the middle section: index 7 is the lower
  layout.dirs[7].first = 0x8004;
  std::vector<std::uint8_t> image = MemoryImage(layout);
  image.resize(kImageSize, 0);
  for (std::size_t i = 0; i < kSections; ++i) {
    const std::size_t h = kSectTable + 40 * i;
    image[h] = '.';
    Put32(image, h + 36, 0x40000040);  // Characteristics: the header counts
  }
  const auto giveRawData = [&image](std::size_t section, std::uint32_t va) {
    Put32(image, kSectTable + 40 * section + 12, va);
    Put32(image, kSectTable + 40 * section + 16, 0x10);
  };
  giveRawData(0, 0x7000);
  giveRawData(kSections / 2, 0x8000);
  giveRawData(kSections - 1, 0x7000);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  ASSERT_EQ(static_cast<std::size_t>(pe.CountSects()), kSections);
  EXPECT_EQ(static_cast<std::size_t>(pe.CountDirs()), (kImageSize - (0x80 + 120)) / 8);
  EXPECT_EQ(pe.GSSect(0)->IndxDir, 5);
  EXPECT_EQ(pe.GSSect(0)->dirRva, 0x7008u);
  EXPECT_EQ(pe.GSSect(1)->IndxDir, -1);
  EXPECT_EQ(pe.GSSect(static_cast<int>(kSections / 2))->IndxDir, 7);
  EXPECT_EQ(pe.GSSect(static_cast<int>(kSections - 1))->IndxDir, 5);
  EXPECT_EQ(pe.GSHDir(5)->IndxSect, static_cast<int>(kSections - 1));
  EXPECT_EQ(pe.GSHDir(7)->IndxSect, static_cast<int>(kSections / 2));
  EXPECT_EQ(pe.GSHDir(9)->IndxSect, -1);
  int matched = 0;
  for (int i = 0; i < pe.CountSects(); ++i) matched += pe.GSSect(i)->IndxDir >= 0 ? 1 : 0;
  EXPECT_EQ(matched, 3);
}

TEST(PeBounds, NamesSharingOneLongNameStopAtTheImageSize) {
  // Sixteen thousand name-table entries all pointing at one 255-character name: the list
  // keeps no more names than separate entries and strings could fill the image with.
  std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  constexpr std::uint32_t kNames = 16384;
  const auto names = static_cast<std::uint32_t>((image.size() + 3) & ~std::size_t{3});
  const std::uint32_t ordinals = names + 4 * kNames;  // all zero: the first function
  const std::uint32_t longName = ordinals + 2 * kNames;
  image.resize(longName + 256, 0);
  std::fill(image.begin() + longName, image.begin() + longName + 255, 'N');
  for (std::uint32_t i = 0; i < kNames; ++i) Put32(image, names + 4 * i, longName);
  Put32(image, 0x2000 + 24, 0xFFFFFFFF);  // NumberOfNames
  Put32(image, 0x2000 + 32, names);       // AddressOfNames
  Put32(image, 0x2000 + 36, ordinals);    // AddressOfNameOrdinals
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  ASSERT_GT(pe.CountExps(), 0);
  EXPECT_EQ(pe.GSExp(0)->name, std::string(255, 'N'));
  std::uint64_t claimed = 0;
  for (int i = 0; i < pe.CountExps(); ++i) claimed += 4 + 2 + pe.GSExp(i)->name.size() + 1;
  EXPECT_LE(claimed, image.size());
  // The walk ends only when the next entry would not fit.
  EXPECT_GT(claimed + 4 + 2 + 256, image.size());
  ExpectSane(pe, "shared names");
}

TEST(PeBounds, HugeNameCountGivesThePartialList) {
  std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  Put32(image, 0x2000 + 24, 0xFFFFFFFF);  // NumberOfNames
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  // The seventh entry's address-table index points far outside the image: the walk ends.
  EXPECT_EQ(pe.CountExps(), 6);
  EXPECT_EQ(pe.GSExp(5)->name, "Zdata");
}

TEST(PeBounds, TablesOutsideTheImageGiveNoExports) {
  for (std::size_t field : {28u, 32u, 36u}) {  // functions, names, ordinals
    std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
    Put32(image, 0x2000 + field, 0xFFFFFF00);
    TPE_Class pe;
    pe.SFUPE(image.data(), image.size());
    EXPECT_EQ(pe.CountExps(), 0) << field;
    EXPECT_EQ(pe.GExpDir().NumberOfNames, 6u) << field;
  }
}

TEST(PeBounds, NameWithoutTerminatorAtTheEnd) {
  const std::vector<std::uint8_t> full = MemoryImage(SampleLayout());
  const char kName[] = "Zdata";
  const auto it = std::search(full.begin(), full.end(), kName, kName + 5);
  ASSERT_NE(it, full.end());
  const std::vector<std::uint8_t> image =
      Cut(full, static_cast<std::size_t>(it - full.begin()) + 2);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  ASSERT_EQ(pe.CountExps(), 6);
  EXPECT_EQ(pe.GSExp(5)->name, "Zd");
  EXPECT_EQ(pe.GSExp(5)->nameLen, 2);
}

TEST(PeBounds, SectionTableCutInsideAHeader) {
  const std::vector<std::uint8_t> full = MemoryImage(SampleLayout());
  const std::vector<std::uint8_t> image = Cut(full, 0x80 + 248 + 2 * 40 + 20);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  EXPECT_EQ(pe.CountSects(), 2);
  EXPECT_EQ(pe.GFileHeader()[2], 2);
  EXPECT_EQ(pe.CountExps(), 0);  // the export directory lies beyond the end
}

TEST(PeBounds, FunctionBodiesCutOffInAFile) {
  // .rdata's raw data before .text's, and the file ends 0x20 bytes into .text.
  ImageLayout layout = SampleLayout();
  layout.sections[1].rawPointer = 0x400;
  layout.sections[0].rawPointer = 0x600;
  layout.fileSize = 0x620;
  const std::vector<std::uint8_t> file = FileImage(layout);
  platform::FakeDrives drives(std::vector<platform::FakeDriveOptions>{{'C', {}}});
  platform::ScopedEnv scoped(drives.env());
  qor::testing::WriteHost(drives.HostRoot('C') + "/cut.dll", file);
  TPE_Class pe;
  ASSERT_TRUE(pe.Open("C:\\cut.dll"));
  ASSERT_EQ(pe.GImageSize(), 0x620u);
  ASSERT_EQ(pe.CountExps(), 6);
  pe.SortExpList();
  EXPECT_EQ(pe.GSExp(0)->funcOffset, 0x600u);  // AlphaLong: 16 bytes, all in the file
  EXPECT_EQ(pe.GSExp(0)->length, 16);
  EXPECT_EQ(pe.GSExp(0)->checksum, 0x04040404u);
  EXPECT_EQ(pe.GSExp(2)->length, 0);  // Alpha: 44 bytes from 0x614, past the end
  EXPECT_EQ(pe.GSExp(2)->checksum, 0u);
  ExpectSane(pe, "cut file");
  pe.Close();
  EXPECT_EQ(pe.GBase(), nullptr);
}

}  // namespace
}  // namespace qor::peinfo
