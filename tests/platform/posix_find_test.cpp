// Folder searches: Windows masks, letter case, "." and "..", order, attributes and errors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/fake_drives.hpp"
#include "platform/wildcard.hpp"
#include "support/host_files.hpp"

namespace qor::platform {
namespace {

using qor::operator""_cp;
using qor::testing::MakeHostReadOnly;
using qor::testing::WriteHost;

TEST(MatchMaskTest, WindowsMaskRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case kCases[] = {
      {"*.*", "README", true},  // "*.*" takes names without a period too
      {"*.*", "a.b.c", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "anything.at.all", true},
      {"*.std", "r320.std", true},
      {"*.STD", "r320.std", true},  // case does not matter
      {"*.std", "r320.std2", false},
      {"*.std", "a.std.bak", false},  // the extension is what follows the last period
      {"*.std", "a.b.std", true},
      {"*.", "README", true},  // "*." takes the names without an extension
      {"*.", "read.me", false},
      {"rf?81", "rf181", true},
      {"rf?81", "rf81", false},
      {"file?.txt", "file.txt", true},  // "?" may match nothing before a period
      {"file?.txt", "file1.txt", true},
      {"file?.txt", "file12.txt", false},
      {"???", "ab", true},  // ... and at the end of the name
      {"???", "abcd", false},
      {"a?c", "a.c", false},  // but never the period itself
      {"name.*", "name", true},
      {"name.*", "name.ext", true},
      {"name.*", "names.ext", false},
      {"updt.016", "UPDT.016", true},
      {"*updt*", "rupdt.016", true},
      {"*x", "abc", false},
  };
  // A mask compiled once answers alike for every name it meets, as in a folder search.
  std::map<std::string, CompiledMask> compiled;
  for (const Case& c : kCases) {
    EXPECT_EQ(MatchMask(c.mask, c.name), c.matches) << c.mask << " vs " << c.name;
    const CompiledMask& mask = compiled.try_emplace(c.mask, c.mask).first->second;
    EXPECT_EQ(mask.Matches(c.name), c.matches) << "compiled " << c.mask << " vs " << c.name;
  }
  EXPECT_TRUE(MatchMask("Ф*.STD"_cp, "ф320.std"_cp));
  EXPECT_TRUE(MatchMask("*.ЇЇ"_cp, "файл.її"_cp));
  EXPECT_FALSE(MatchMask("ф*"_cp, "х320"_cp));
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHost(Host("dir/b.std"), "12345");
    WriteHost(Host("dir/A.std"), "1");
    WriteHost(Host("dir/README"), "readme");
    WriteHost(Host("dir/Ґ.txt"), "");
    WriteHost(Host("dir/Я.txt"), "");
    WriteHost(Host("dir/sub/inner"), "");
    WriteHost(Host("top.txt"), "");
    MakeHostReadOnly(Host("dir/A.std"));
  }
  std::string Host(const std::string& relative) { return drives_.HostRoot('C') + "/" + relative; }

  // Every name the search returns, or "error N" when it cannot start.
  std::vector<std::string> Names(std::string_view pattern) {
    FindData data;
    auto search = drives_.env().FindFirst(pattern, &data);
    if (!search) return {"error " + std::to_string(GetLastError())};
    std::vector<std::string> names{data.name};
    while (search->Next(&data)) names.push_back(data.name);
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
    return names;
  }

  FakeDrives drives_{{{'C', std::nullopt}}};
};

TEST_F(FindTest, MasksOrderAndDots) {
  using Names_ = std::vector<std::string>;
  // Windows lists "." and ".." in every folder but a drive root; NTFS orders by the
  // upper-case letters' Unicode values, so "Я" (U+042F) comes before "Ґ" (U+0490) although
  // its 1251 byte is the larger one.
  EXPECT_EQ(Names("C:\\dir\\*.*"),
            (Names_{".", "..", "A.std", "b.std", "README", "sub", "Я.txt"_cp, "Ґ.txt"_cp}));
  EXPECT_EQ(Names("C:\\DIR\\*.STD"), (Names_{"A.std", "b.std"}));
  EXPECT_EQ(Names("C:\\dir\\*."), (Names_{".", "..", "README", "sub"}));
  EXPECT_EQ(Names("C:\\*"), (Names_{"dir", "top.txt"}));
  EXPECT_EQ(Names("C:\\dir\\ґ.TXT"_cp), (Names_{"Ґ.txt"_cp}));  // a plain name, any case
  EXPECT_EQ(Names("C:\\dir\\readme"), (Names_{"README"}));
  EXPECT_EQ(Names("C:\\DIR"), (Names_{"dir"}));
}

TEST_F(FindTest, RelativePatternsUseTheCurrentDirectory) {
  qor::testing::ScopedHostCwd cwd(Host("dir"));
  EXPECT_EQ(Names("*.std"), (std::vector<std::string>{"A.std", "b.std"}));
  EXPECT_EQ(Names("sub\\*"), (std::vector<std::string>{".", "..", "inner"}));
  EXPECT_EQ(Names("..\\*.txt"), (std::vector<std::string>{"top.txt"}));
}

TEST_F(FindTest, EntriesCarryAttributesAndSizes) {
  FindData data;
  auto search = drives_.env().FindFirst("C:\\dir\\*", &data);
  ASSERT_TRUE(search);
  std::vector<FindData> all{data};
  while (search->Next(&data)) all.push_back(data);
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[0].attributes, static_cast<std::uint32_t>(kAttrDirectory));  // "."
  EXPECT_EQ(all[2].name, "A.std");
  EXPECT_EQ(all[2].attributes, static_cast<std::uint32_t>(kAttrReadOnly | kAttrArchive));
  EXPECT_EQ(all[2].size, 1u);
  EXPECT_EQ(all[3].name, "b.std");
  EXPECT_EQ(all[3].attributes, static_cast<std::uint32_t>(kAttrArchive));
  EXPECT_EQ(all[3].size, 5u);
  EXPECT_EQ(all[5].name, "sub");
  EXPECT_EQ(all[5].attributes, static_cast<std::uint32_t>(kAttrDirectory));
  EXPECT_EQ(all[5].size, 0u);
}

TEST_F(FindTest, Failures) {
  using Names_ = std::vector<std::string>;
  EXPECT_EQ(Names("C:\\missing\\*.*"), (Names_{"error 3"}));
  EXPECT_EQ(Names("C:\\missing\\deeper\\*.*"), (Names_{"error 3"}));
  EXPECT_EQ(Names("C:\\top.txt\\*"), (Names_{"error 3"}));
  EXPECT_EQ(Names("C:\\dir\\*.none"), (Names_{"error 2"}));
  EXPECT_EQ(Names("C:\\dir\\nothing"), (Names_{"error 2"}));
  EXPECT_EQ(Names("C:\\dir\\"), (Names_{"error 2"}));
  EXPECT_EQ(Names("C:\\dir\\a|*"), (Names_{"error 123"}));
  EXPECT_EQ(Names("Q:\\*"), (Names_{"error 3"}));
  EXPECT_EQ(drives_.env().ErrorText(kErrorNoMoreFiles), std::string("Больше файлов нет.\r\n"_cp));
}

}  // namespace
}  // namespace qor::platform
