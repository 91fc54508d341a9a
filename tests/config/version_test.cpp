// Version records: parsing of version texts, comparison with the current version, loading.
#include "config/usqorver.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp1251.hpp"

namespace qor::config {
namespace {

struct Current {
  std::uint8_t product, type, edition, version, upgrade;
};

// Sets the current version for one test and restores the start values afterwards.
class Versions : public ::testing::Test {
 protected:
  void TearDown() override { Set({5, 0, 2, 9, 0}), ClearQORVER = "2.10.0"; }
  static void Set(const Current& c) {
    cNumQOR = c.product;
    cTypeQOR = c.type;
    cNumEdit = c.edition;
    cNumVer = c.version;
    cNumUpgr = c.upgrade;
  }
};

TEST_F(Versions, StartValues) {
  EXPECT_EQ(cNumQOR, 5);
  EXPECT_EQ(cTypeQOR, 0);
  EXPECT_EQ(cNumEdit, 2);
  EXPECT_EQ(cNumVer, 9);
  EXPECT_EQ(cNumUpgr, 0);
  EXPECT_STREQ(QORVER, "5-2.10.0");
  EXPECT_EQ(ClearQORVER, "2.10.0");
  const SQORVER fresh;
  EXPECT_EQ(fresh.NumQOR + fresh.TypeQOR + fresh.NumEdit + fresh.NumVer + fresh.NumUpgr +
                fresh.Suffix + fresh.SavQOR + fresh.SavEdit + fresh.SavVer,
            0);
  EXPECT_TRUE(fresh.Text.empty());
}

TEST_F(Versions, ParsingAFreshRecord) {
  const std::string letterU = "5У-2.10.0"_cp;
  const struct {
    std::string text;
    int product, type, edition, version, upgrade, suffix;
  } cases[] = {
      {"5-2.10.0", 5, 0, 2, 10, 0, 0},
      {"2.10.0", 3, 0, 2, 10, 0, 0},  // no product part
      {"5-2.10", 5, 0, 2, 10, 0, 0},
      {"5-2", 5, 0, 2, 0, 0, 0},
      {"5-2.", 5, 0, 2, 0, 0, 0},
      {"5-2.10.0a", 5, 0, 2, 10, 0, 1},
      {"5-2.10.7 beta", 5, 0, 2, 10, 7, 1},
      {"5L-2.10.1", 5, 1, 2, 10, 1, 0},
      {letterU, 5, 2, 2, 10, 0, 0},
      {"", 3, 0, 0, 0, 0, 0},
      {"x-1.2.3", 0, 0, 1, 2, 3, 0},              // no digits where the product is: 0
      {"5-300.10.0", 5, 0, 300 % 256, 10, 0, 0},  // kept in 8 bits
      // 29 digits make one number; the 30th starts the next one
      {"5-" + std::string(29, '0') + "7.1.2", 5, 0, 0, 7, 1, 1},
      {"5-2..3", 5, 0, 2, 0, 3, 0},
  };
  for (const auto& c : cases) {
    SQORVER v;
    v.ParserVersion(c.text.c_str());
    EXPECT_EQ(v.Text, c.text);
    EXPECT_EQ(v.NumQOR, c.product) << c.text;
    EXPECT_EQ(v.TypeQOR, c.type) << c.text;
    EXPECT_EQ(v.NumEdit, c.edition) << c.text;
    EXPECT_EQ(v.NumVer, c.version) << c.text;
    EXPECT_EQ(v.NumUpgr, c.upgrade) << c.text;
    EXPECT_EQ(v.Suffix, c.suffix) << c.text;
  }
}

TEST_F(Versions, FieldsTheTextDoesNotSupplyKeepTheirValues) {
  SQORVER v;
  v.ParserVersion("7L-4.5.6x");
  v.ParserVersion("2.10");
  EXPECT_EQ(v.NumQOR, 3);  // always set
  EXPECT_EQ(v.NumEdit, 2);
  EXPECT_EQ(v.NumVer, 10);
  EXPECT_EQ(v.NumUpgr, 6);  // kept
  EXPECT_EQ(v.TypeQOR, 1);  // kept
  EXPECT_EQ(v.Suffix, 1);   // kept
  v.ParserVersion(nullptr);
  EXPECT_EQ(v.NumQOR, 3);
  EXPECT_EQ(v.NumEdit, 2);
  EXPECT_TRUE(v.Text.empty());
}

TEST_F(Versions, CompareAgainstTheCurrentVersion) {
  const std::string letterU = "5У-2.10.0"_cp;
  const struct {
    Current current;
    std::string text;
    int expected;
  } cases[] = {
      {{5, 0, 2, 9, 0}, "5-2.10.0", 0x10},    {{5, 0, 2, 10, 0}, "5-2.10.0", 0x01},
      {{5, 0, 2, 10, 0}, "5-2.10", 0x01},     {{5, 0, 2, 10, 0}, "5-2.10.0a", 0x21},
      {{5, 0, 2, 10, 0}, letterU, 0x09},      {{5, 0, 2, 9, 0}, letterU, 0x18},
      {{5, 2, 2, 10, 0}, letterU, 0x01},      {{5, 0, 2, 10, 2}, "5-2.10.1", 0x04},
      {{5, 0, 2, 10, 0}, "5-2.9.5", 0x02},    {{5, 0, 2, 10, 0}, "5-2.10.1", 0x10},
      {{5, 0, 2, 10, 0}, "6-1.0.0", 0x10},  // product decides first
      {{5, 0, 2, 10, 0}, "4-9.99.9", 0x02},   {{5, 0, 2, 10, 0}, "5-3.0.0", 0x10},
      {{5, 0, 2, 10, 0}, "5-1.99.0", 0x02},   {{5, 0, 2, 10, 0}, "2.10.0", 0x02},  // product 3
      {{5, 0, 2, 10, 0}, "5L-2.10.0", 0x09},  {{5, 0, 2, 10, 2}, "5L-2.10.1", 0x0C},
      {{5, 0, 2, 10, 0}, "5L-2.10.0a", 0x21},  // the type bit is not part of 0x21
      {{5, 0, 2, 10, 0}, "5-200.10.0", 0x10},  // compared unsigned
  };
  for (const auto& c : cases) {
    Set(c.current);
    SQORVER v;
    EXPECT_EQ(v.CompareVersion(c.text.c_str()), c.expected) << c.text;
  }
}

TEST_F(Versions, CompareTwoTexts) {
  const struct {
    const char* text;
    const char* other;
    bool equal;
  } cases[] = {
      {"5-2.10.0", "5-2.10.0", true},   {"5-2.10.0", "5-2.10.3", true},  // upgrade does not count
      {"5L-2.10.0", "5-2.10.0x", true},                                  // nor type and suffix
      {"5-2.10.0", "5-2.11.0", false},  {"5-2.10.0", "4-2.10.0", false},
      {"5-2.10.0", "5-3.10.0", false},  {"2.10.0", "5-2.10.0", false},  // product 3 against 5
      {"5-2.10.0", "", false},          {"5-2.10.0", nullptr, false},
  };
  for (const auto& c : cases) {
    SQORVER v;
    EXPECT_EQ(v.CompareVersion(c.text, c.other), c.equal)
        << c.text << " / " << (c.other ? c.other : "(null)");
    EXPECT_STREQ(v.Text.c_str(), c.text);
  }
  SQORVER v;
  v.CompareVersion("5-2.10.0", "6-7.8.9");
  EXPECT_EQ(v.SavQOR, 6);
  EXPECT_EQ(v.SavEdit, 7);
  EXPECT_EQ(v.SavVer, 8);
}

TEST_F(Versions, LoadVerCfgMakesTheTextCurrent) {
  SQORVER v;
  v.LoadVerCfg("5-2.10.0");
  EXPECT_EQ(ClearQORVER, "2.10.0");
  EXPECT_EQ(cNumVer, 10);
  SQORVER other;
  EXPECT_EQ(other.CompareVersion("5-2.10.0"), 0x01);

  const std::string letterU = "7У-3.12.4"_cp;
  v.LoadVerCfg(letterU.c_str());
  EXPECT_EQ(cNumQOR, 7);
  EXPECT_EQ(cTypeQOR, 2);
  EXPECT_EQ(cNumEdit, 3);
  EXPECT_EQ(cNumVer, 12);
  EXPECT_EQ(cNumUpgr, 4);
  EXPECT_EQ(ClearQORVER, "3.12.4");
  EXPECT_EQ(other.CompareVersion(letterU.c_str()), 0x01);
}

}  // namespace
}  // namespace qor::config
