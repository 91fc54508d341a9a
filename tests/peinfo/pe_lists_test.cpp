// PE inspection: signature kinds, directory and section lists, the export list, sorting
// with lengths and checksums, lookups by name, iterators, and file mode through the Env.
#include <gtest/gtest.h>

#include <filesystem>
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

using testing::BetaBody;
using testing::BlockStamp;
using testing::FileImage;
using testing::ImageLayout;
using testing::MemoryImage;
using testing::SampleLayout;

std::vector<std::string> Names(TPE_Class& pe) {
  std::vector<std::string> names;
  for (int i = 0; i < pe.CountExps(); ++i) names.push_back(pe.GSExp(i)->name);
  return names;
}

struct SignatureCase {
  const char* what;
  std::array<std::uint8_t, 2> magic;
  std::uint16_t word24;
  std::array<std::uint8_t, 4> signature;
  std::uint32_t lfanew;
  std::uint8_t expected;
};

TEST(PeSignature, KindsTable) {
  const SignatureCase cases[] = {
      {"MZ and PE", {'M', 'Z'}, 0x40, {'P', 'E', 0, 0}, 0x80, kSigPe},
      {"no MZ but PE behind a valid word", {'X', 'Y'}, 0x40, {'P', 'E', 0, 0}, 0x80, kSigPe},
      {"NE", {'M', 'Z'}, 0x40, {'N', 'E', 0, 0}, 0x80, kSigNe},
      {"LE", {'M', 'Z'}, 0x40, {'L', 'E', 0, 0}, 0x80, kSigLe},
      {"PE with non-zero tail", {'M', 'Z'}, 0x40, {'P', 'E', 0, 1}, 0x80, kSigOther},
      {"word 24 below 64: DOS only", {'M', 'Z'}, 0x3F, {'P', 'E', 0, 0}, 0x80, kSigDos},
      {"neither", {'Z', 'M'}, 0x00, {'P', 'E', 0, 0}, 0x80, kSigOther},
      {"e_lfanew past the end", {'M', 'Z'}, 0x40, {'P', 'E', 0, 0}, 0x7FFFFFF0, kSigDos},
  };
  for (const auto& c : cases) {
    ImageLayout layout;
    layout.dosMagic = c.magic;
    layout.dosWord24 = c.word24;
    layout.signature = c.signature;
    std::vector<std::uint8_t> image = MemoryImage(layout);
    testing::Put32(image, 60, c.lfanew);
    TPE_Class pe;
    pe.SFUPE(image.data(), image.size());
    EXPECT_EQ(pe.GSignKind(), c.expected) << c.what;
    EXPECT_EQ(pe.GDosHeader()[0], c.magic[0]) << c.what;
  }
}

class SampleTest : public ::testing::TestWithParam<bool> {
 protected:
  // Loads the sample in memory mode (param false) or through a file (param true).
  void SetUp() override {
    const ImageLayout layout = SampleLayout();
    if (GetParam()) {
      drives_ = std::make_unique<platform::FakeDrives>(
          std::vector<platform::FakeDriveOptions>{{'C', {}}});
      scoped_ = std::make_unique<platform::ScopedEnv>(drives_->env());
      const std::vector<std::uint8_t> file = FileImage(layout);
      qor::testing::WriteHost(drives_->HostRoot('C') + "/sample.dll", file);
      ASSERT_TRUE(pe_.Open("C:\\sample.dll"));
      ASSERT_NE(pe_.GBase(), nullptr);
      EXPECT_EQ(pe_.GImageSize(), file.size());
    } else {
      image_ = MemoryImage(layout);
      pe_.SFUPE(image_.data(), image_.size());
    }
  }
  void TearDown() override { pe_.Close(); }

  std::unique_ptr<platform::FakeDrives> drives_;
  std::unique_ptr<platform::ScopedEnv> scoped_;
  std::vector<std::uint8_t> image_;
  TPE_Class pe_;
};

TEST_P(SampleTest, HeadersAndDirectories) {
  EXPECT_EQ(pe_.GFileMode(), GetParam());
  EXPECT_EQ(pe_.GSignKind(), kSigPe);
  EXPECT_EQ(pe_.GetSignature(), pe_.GBase());
  EXPECT_EQ(pe_.FILE_Header(), pe_.GBase() + 0x84);
  EXPECT_EQ(pe_.OPTION_Header(), pe_.GBase() + 0x98);
  EXPECT_EQ(pe_.GOptHeader()[0], 0x0B);  // PE32 magic 0x010B
  ASSERT_EQ(pe_.CountDirs(), 16);
  for (int i = 0; i < 16; ++i) {
    const S_Dir* d = pe_.GSHDir(i);
    EXPECT_EQ(d->entryOffset, 0x80u + 120 + 8 * i);
    EXPECT_EQ(d->entryOffsetMem, d->entryOffset);
    // Only the first directory of a section is recorded: 6 shares .rdata with 0, and 12
    // shares .data with 1.
    EXPECT_EQ(d->IndxSect, i == 0 ? 1 : i == 1 ? 2 : -1) << i;
  }
  EXPECT_EQ(pe_.GSHDir(0)->VirtualAddress, 0x2000u);
  EXPECT_EQ(pe_.GSHDir(12)->VirtualAddress, 0x3010u);
  EXPECT_EQ(pe_.GSHDir(12)->Size, 0x10u);
  EXPECT_EQ(pe_.GSHDir(16), nullptr);
  EXPECT_EQ(pe_.GSHDir(-1), nullptr);
}

TEST_P(SampleTest, SectionsAreWalkedNotCounted) {
  ASSERT_EQ(pe_.CountSects(), 4);
  EXPECT_EQ(pe_.GFileHeader()[2], 4);  // NumberOfSections 7 replaced by the count walked
  EXPECT_EQ(pe_.GFileHeader()[3], 0);
  const S_Sect* text = pe_.GSSect(0);
  EXPECT_EQ(text->name, ".text");
  EXPECT_EQ(text->nameLen, 5);
  EXPECT_EQ(text->VirtualSize, 0x1F0u);
  EXPECT_EQ(text->SizeOfRawData, 0x200u);
  EXPECT_EQ(text->PointerToRawData, 0x400u);
  EXPECT_EQ(text->headerOffset, 0x80u + 248);
  EXPECT_EQ(text->fileDelta, -0xC00);
  EXPECT_EQ(text->memDelta, 0);
  EXPECT_EQ(text->IndxDir, -1);
  const S_Sect* rdata = pe_.GSSect(1);
  EXPECT_EQ(rdata->IndxDir, 0);
  EXPECT_EQ(rdata->dirRva, 0x2000u);
  EXPECT_EQ(rdata->dirDataOffset, 0x600u);
  EXPECT_EQ(pe_.GSSect(2)->IndxDir, 1);
  EXPECT_EQ(pe_.GSSect(2)->dirDataOffset, 0x800u);
  const S_Sect* bss = pe_.GSSect(3);
  EXPECT_EQ(bss->name, "ABCDEFGH");  // eight characters, no terminator
  EXPECT_EQ(bss->headerOffset, 0x80u + 248 + 3 * 40);
  EXPECT_EQ(bss->IndxDir, -1);

  int index = 99;
  EXPECT_EQ(pe_.FindSect(1, &index), pe_.GSSect(2));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(pe_.FindSect(6, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(pe_.FindEXECSect(), text);
}

TEST_P(SampleTest, ExportsInNameTableOrder) {
  const S_ExpDir& dir = pe_.GExpDir();
  EXPECT_EQ(dir.name, "sample.dll");
  EXPECT_EQ(dir.Base, 5u);
  EXPECT_EQ(dir.NumberOfFunctions, 7u);
  EXPECT_EQ(dir.NumberOfNames, 6u);
  EXPECT_EQ(dir.TimeDateStamp, 0x5F3759DFu);
  EXPECT_EQ(dir.MajorVersion, 1);
  EXPECT_EQ(dir.MinorVersion, 2);
  EXPECT_EQ(dir.sectIndex, 1);
  const std::int64_t delta = GetParam() ? -0x1A00 : 0;
  EXPECT_EQ(dir.delta, delta);
  EXPECT_EQ(dir.dirOffset, 0x2000 + delta);
  EXPECT_EQ(dir.functionsOffset, 0x2028 + delta);

  EXPECT_EQ(Names(pe_), (std::vector<std::string>{"@Alpha$qv", "@AlphaLong$qqrv", "Beta", "Delta",
                                                  "Gamma", "Zdata"}));
  const S_Exp* alpha = pe_.GSExp(0);
  EXPECT_EQ(alpha->nameLen, 9);
  EXPECT_EQ(alpha->ordinal, 7);  // base 5 + index 2
  EXPECT_EQ(alpha->funcRva, 0x1014u);
  EXPECT_EQ(alpha->funcOffset, 0x1014u);  // not sorted yet
  EXPECT_EQ(alpha->addrEntryRva, 0x2028u + 2 * 4);
  EXPECT_EQ(alpha->addrEntryOffset, 0x2028 + 2 * 4 + delta);
  EXPECT_EQ(alpha->ordEntryRva, 0x2028u + 7 * 4 + 6 * 4);
  EXPECT_EQ(alpha->ordEntryOffset, alpha->ordEntryRva + delta);
  EXPECT_EQ(alpha->nameOffset, alpha->nameRva + delta);
  EXPECT_EQ(alpha->length, 0);
  EXPECT_EQ(pe_.GSExp(2)->ordinal, 5);   // Beta: index 0
  EXPECT_EQ(pe_.GSExp(3)->ordinal, 11);  // Delta: index 6
  EXPECT_EQ(pe_.GSExp(6), nullptr);
}

TEST_P(SampleTest, SortDerivesLengthsAndChecksums) {
  pe_.SortExpList();
  EXPECT_EQ(Names(pe_), (std::vector<std::string>{"@AlphaLong$qqrv", "Gamma", "@Alpha$qv", "Beta",
                                                  "Delta", "Zdata"}));
  struct Expect {
    std::uint32_t frva;
    std::int32_t length;
    std::uint32_t checksum;
  };
  const Expect expected[] = {
      {0x400, 16, 0x04040404},              // sixteen bytes 01
      {0x410, 0, 0},                        // 4 bytes to the next: below 8
      {0x414, 44, 0xFFFFFFFF},              // 44 bytes FF: 0xA_FFFFFFF5, low + high
      {0x440, 32, BlockStamp(BetaBody())},  // Beta: its 32 body bytes
      {0x460, 0, 0},                        // runs past the end of .text
      {0x1450, 0, 0},                       // the last entry
  };
  for (int i = 0; i < 6; ++i) {
    const S_Exp* x = pe_.GSExp(i);
    EXPECT_EQ(x->funcOffset, expected[i].frva) << x->name;
    EXPECT_EQ(x->length, expected[i].length) << x->name;
    EXPECT_EQ(x->checksum, expected[i].checksum) << x->name;
  }
}

TEST_P(SampleTest, FindNameFollowsTheCurrentOrder) {
  // Both Alpha names match "Alpha" behind their '@'; the first in list order wins.
  EXPECT_EQ(pe_.FindNameInExpList("Alpha")->name, "@Alpha$qv");
  EXPECT_EQ(pe_.FindNameInExpList("AlphaL")->name, "@AlphaLong$qqrv");
  EXPECT_EQ(pe_.FindNameInExpList("Gamxyz", 3)->name, "Gamma");
  EXPECT_EQ(pe_.FindNameInExpList("Alpha$qv")->name, "@Alpha$qv");
  EXPECT_EQ(pe_.FindNameInExpList("Alpha$qvX"), nullptr);  // longer than the name
  EXPECT_EQ(pe_.FindNameInExpList("@Alpha"), nullptr);     // the '@' is dropped first
  EXPECT_EQ(pe_.FindNameInExpList("beta"), nullptr);       // bytes compared exactly
  pe_.SortExpList();
  EXPECT_EQ(pe_.FindNameInExpList("Alpha")->name, "@AlphaLong$qqrv");
}

TEST_P(SampleTest, IteratorsVisitEveryItemInOrder) {
  std::vector<std::string> seen;
  int marker = 0;
  pe_.IteratorSect(
      [&](int index, S_Sect& s, void* user) {
        EXPECT_EQ(user, &marker);
        seen.push_back(std::to_string(index) + s.name);
      },
      &marker);
  EXPECT_EQ(seen, (std::vector<std::string>{"0.text", "1.rdata", "2.data", "3ABCDEFGH"}));
  int dirs = 0;
  pe_.IteratorDataDir([&](int index, S_Dir&, void*) { EXPECT_EQ(index, dirs++); }, nullptr);
  EXPECT_EQ(dirs, 16);
  int exps = 0;
  pe_.IteratorExpList([&](int, S_Exp&, void*) { ++exps; }, nullptr);
  EXPECT_EQ(exps, 6);
  pe_.IteratorExpList(nullptr, nullptr);  // a null callback does nothing
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, SampleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(PeLifecycle, ReloadAndInitEmptyTheLists) {
  std::vector<std::uint8_t> image = MemoryImage(SampleLayout());
  TPE_Class pe;
  EXPECT_EQ(pe.GetSignature(), nullptr);  // no image yet
  EXPECT_EQ(pe.FindSect(0), nullptr);
  pe.SFUPE(image.data(), image.size());
  ASSERT_EQ(pe.CountExps(), 6);
  pe.SFUPE(image.data(), image.size());  // a reload does not append
  EXPECT_EQ(pe.CountExps(), 6);
  EXPECT_EQ(pe.CountSects(), 4);
  pe.Init(false);
  EXPECT_EQ(pe.CountExps() + pe.CountSects() + pe.CountDirs(), 0);
  EXPECT_EQ(pe.GBase(), nullptr);
  EXPECT_EQ(pe.GSignKind(), kSigOther);
  pe.SFUPE(nullptr, 100);
  EXPECT_EQ(pe.CountDirs(), 0);
  EXPECT_EQ(pe.GSHDir(0), nullptr);
}

TEST(PeLifecycle, SortWithoutExecutableSectionOnlySorts) {
  ImageLayout layout = SampleLayout();
  layout.sections[0].characteristics = 0x20000020;  // execute without read
  std::vector<std::uint8_t> image = MemoryImage(layout);
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  EXPECT_EQ(pe.FindEXECSect(), nullptr);
  pe.SortExpList();
  EXPECT_EQ(pe.GSExp(0)->name, "@AlphaLong$qqrv");
  EXPECT_EQ(pe.GSExp(0)->funcOffset, 0x1000u);  // left at the RVA
  EXPECT_EQ(pe.GSExp(0)->length, 0);
  EXPECT_EQ(pe.GSExp(0)->checksum, 0u);
}

TEST(PeName, StopsAtZeroMaximumAnd255) {
  std::vector<std::uint8_t> image(600, 'a');
  image[10] = 0;
  TPE_Class pe;
  pe.SFUPE(image.data(), image.size());
  EXPECT_EQ(pe.PE_Name(image.data(), 100), std::string(10, 'a'));
  EXPECT_EQ(pe.PE_Name(image.data() + 11, 4), "aaaa");
  EXPECT_EQ(pe.PE_Name(image.data() + 11, 1000).size(), 255u);
  EXPECT_EQ(pe.PE_Name(image.data() + 590, 255).size(), 10u);  // the image ends first
  EXPECT_EQ(pe.PE_Name(image.data() + 600, 255), "");          // outside the image
}

TEST(PeOpen, EmptyNameFailsMissingFileLeavesNoImage) {
  platform::FakeDrives drives(std::vector<platform::FakeDriveOptions>{{'C', {}}});
  platform::ScopedEnv scoped(drives.env());
  TPE_Class pe;
  EXPECT_FALSE(pe.Open(""));
  EXPECT_TRUE(pe.GFileName().empty());
  EXPECT_TRUE(pe.Open("C:\\missing.dll"));
  EXPECT_EQ(pe.GBase(), nullptr);
  EXPECT_EQ(pe.GFileName(), "C:\\missing.dll");
  EXPECT_EQ(pe.CountDirs() + pe.CountSects() + pe.CountExps(), 0);
  // An empty file cannot be mapped.
  qor::testing::WriteHost(drives.HostRoot('C') + "/empty.dll", "");
  EXPECT_TRUE(pe.WFNamePE("C:\\empty.dll"));
  EXPECT_EQ(pe.GBase(), nullptr);
  EXPECT_TRUE(pe.Open("C:\\empty.dll and more", 12));  // only the first 12 characters
  EXPECT_EQ(pe.GFileName(), "C:\\empty.dll");
  pe.Close();
}

}  // namespace
}  // namespace qor::peinfo
