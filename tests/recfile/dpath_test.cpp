// Tests of alias registration and resolution.
#include <gtest/gtest.h>

#include "config/cfg.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dpath.hpp"
#include "recfile/rec_fixture.hpp"

namespace qor::testing {
namespace {

using namespace qor::recfile;

class Alias : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAliases();
    RegisterAlias("CFG", "E:\\QOR3\\CFG\\");
    RegisterAlias("base", std::string("\x04") + "E:\\RUS\\" + "\x05" + "E:\\UKR\\");
  }
  void TearDown() override {
    ClearAliases();
    config::Cfg[config::kCfgAliasLang] = 0;
  }
};

struct NameCase {
  std::string name;
  std::string real;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class AliasNames : public Alias, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AliasNames, Resolve) {
  EXPECT_EQ(GetRealName(GetParam().name), GetParam().real);
}

INSTANTIATE_TEST_SUITE_P(Cases, AliasNames,
                         ::testing::Values(NameCase{"CFG#cfg.qor", "E:\\QOR3\\CFG\\cfg.qor"},
                                           NameCase{"  cfg #  cfg.qor ", "E:\\QOR3\\CFG\\cfg.qor"},
                                           NameCase{"cfg#", "CFG"},
                                           NameCase{"C:\\a\\b.dat", "C:\\a\\b.dat"},
                                           NameCase{"", ""}));

TEST_F(Alias, ErrorsNameTheProblem) {
  try {
    GetRealName("#");
    FAIL();
  } catch (const messages::ZError& e) {
    EXPECT_EQ(e.Number(), 6);
  }
  try {
    GetRealName("nope#x.dat");
    FAIL();
  } catch (const messages::ZError& e) {
    EXPECT_EQ(e.Number(), 7);
    EXPECT_EQ(e.Message(), "NOPE");
  }
}

TEST_F(Alias, BilingualPathFollowsTheAliasLanguage) {
  config::Cfg[config::kCfgAliasLang] = 1;
  EXPECT_EQ(GetRealName("BASE#std1"), "E:\\RUS\\std1");
  config::Cfg[config::kCfgAliasLang] = 0;
  EXPECT_EQ(GetRealName("BASE#std1"), "E:\\UKR\\std1");
}

TEST_F(Alias, CyrillicNamesAreMatchedWithoutCase) {
  RegisterAlias("база"_cp, "D:\\B\\");
  EXPECT_EQ(GetAliasPath("БАЗА"_cp), "D:\\B\\");
}

TEST_F(Alias, RegisteringAgainReplacesThePath) {
  RegisterAlias("cfg", "F:\\CFG\\");
  EXPECT_EQ(GetRealName("CFG#cfg.qor"), "F:\\CFG\\cfg.qor");
}

}  // namespace
}  // namespace qor::testing
