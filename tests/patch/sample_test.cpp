// The sample generator: the same seed gives the same bytes, the shape the update expects,
// and the Std1Size that matches the items.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/payload.hpp"
#include "config/cfg.hpp"
#include "patch/sample/sample.hpp"
#include "patch_fixture.hpp"

namespace qor::patch::testing {
namespace {

class SampleTest : public PatchTest {
 protected:
  sample::SampleResult Make(const char* dir, std::uint64_t seed, sample::Variant variant) {
    sample::SampleOptions options;
    options.outDir = std::string("C:\\") + dir;
    options.seed = seed;
    options.variant = variant;
    return sample::GenerateSample(options);
  }
};

TEST_F(SampleTest, TheSameSeedGivesTheSameBytesAndAnotherSeedOtherBytes) {
  Make("one", 3, sample::Variant::kLpd);
  Make("two", 3, sample::Variant::kLpd);
  Make("three", 4, sample::Variant::kLpd);
  const Tree one = ReadTree(DriveHost('C', "one"));
  EXPECT_GT(one.size(), 50u);
  EXPECT_TRUE(one == ReadTree(DriveHost('C', "two")));
  const Tree three = ReadTree(DriveHost('C', "three"));
  EXPECT_NE(one.at("install/Base/std1"), three.at("install/Base/std1"));
  EXPECT_NE(one.at("items/a3"), three.at("items/a3"));
}

TEST_F(SampleTest, MakesTheInstallationTheItemsAndTheirStd1Size) {
  const sample::SampleResult made = Make("s", 5, sample::Variant::kBasic);
  const Tree tree = ReadTree(DriveHost('C', "s"));

  const Bytes& cfg = tree.at("install/CFG/cfg.qor");
  ASSERT_EQ(cfg.size(), config::kCfgSize);
  EXPECT_EQ(std::string(cfg.begin() + 24, cfg.begin() + 32), "5-2.10.0");
  EXPECT_EQ(cfg[config::kCfgVariant], 0);
  for (std::string_view name : archive::ItemNames) {
    EXPECT_TRUE(tree.count("items/" + std::string(name))) << name;
  }

  const Bytes& std1 = tree.at("install/Base/std1");
  EXPECT_EQ(std1.size(), made.oldStd1Size);
  EXPECT_FALSE(SimpleRecords(std1).empty());
  const Bytes merged = MergedStd1(std1, tree.at("items/korstd"), tree.at("items/appstd"));
  EXPECT_EQ(merged.size(), made.std1Size);
  EXPECT_GT(made.std1Size, std1.size() + tree.at("items/appstd").size());
  const Bytes& text = tree.at("std1size.txt");
  EXPECT_EQ(std::string(text.begin(), text.end()), std::to_string(made.std1Size) + "\n");

  // The records the update steps look at.
  EXPECT_EQ(LogicalFile(tree.at("items/dop.qor"), 0)[0].data,
            Bytes({'5', '-', '2', '.', '1', '0', '.', '0'}));
  EXPECT_FALSE(LogicalFile(tree.at("items/dop.qor"), 40).empty());
  EXPECT_FALSE(LogicalFile(tree.at("items/dop.qor"), 41).empty());
  const Bytes& adm = tree.at("install/Rus/LSS/admss.rus");
  EXPECT_NE(ClearedAdm(adm), adm);
  EXPECT_TRUE(KbQualifies(tree.at("install/Rus/LPD/pkb3z.dat")));
  EXPECT_TRUE(KbQualifies(tree.at("install/Ukr/LPD/sub/akb3.dat")));
  EXPECT_TRUE(KbQualifies(tree.at("install/Rus/LPD/ABKB3.DAT")));
  EXPECT_FALSE(KbQualifies(tree.at("install/Rus/LPD/kb3.dat")));
  EXPECT_FALSE(KbQualifies(tree.at("install/Rus/LPD/xkb3y.dat")));
  EXPECT_TRUE(LogicalFile(tree.at("install/Rus/LPD/ekb3.dat"), 3).empty());
}

}  // namespace
}  // namespace qor::patch::testing
