// The run's checks: each message of the failure table from its cause, in the order of
// precedence, with nothing changed; the CFG search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "archive/payload.hpp"
#include "patch/patch_texts.hpp"
#include "patch_fixture.hpp"

namespace qor::patch::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class CheckTest;

struct CheckCase {
  const char* name;
  std::function<void(CheckTest&)> spoil;  ///< makes the installation or patch faulty
  std::string message;                    ///< the one message expected
  bool smallDrives = false;               ///< drives with too little room for the items
  const char* cwd = "C:\\QOR\\Exe";
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckTest : public PatchTest, public ::testing::WithParamInterface<CheckCase> {
 public:
  using PatchTest::Host;
  void SetEdition(std::string_view edition) {
    Bytes cfg = ReadHostBytes(Host("CFG/cfg.qor"));
    std::copy(edition.begin(), edition.end(), cfg.begin() + 24);
    WriteHost(Host("CFG/cfg.qor"), cfg);
  }
  void FlipPatchByte(std::int64_t fromEnd) {
    const std::string path = Host("Exe/patch2100_1.exe");
    Bytes bytes = ReadHostBytes(path);
    bytes[static_cast<std::size_t>(static_cast<std::int64_t>(bytes.size()) + fromEnd)] ^= 0x01;
    WriteHost(path, bytes);
  }
};

std::string BadSum() {
  return std::string(kMsgBadChecksum) + "patch2100_1.exe";
}

std::int64_t FromEnd(std::size_t offset) {
  return static_cast<std::int64_t>(offset) -
         static_cast<std::int64_t>(ReadHostBytes(Sample().patchHost).size());
}

const CheckCase kCases[] = {
    {"NoCfgUpToTheRoot", [](CheckTest&) {}, std::string(kMsgNoCfg), false, "C:\\Elsewhere\\Deeper"},
    {"OtherEdition", [](CheckTest& c) { c.SetEdition("5-2.09.0"); }, std::string(kMsgNoCfg)},
    {"OneCharacterOfTheEditionDiffers", [](CheckTest& c) { c.SetEdition("5-2.10.1"); },
     std::string(kMsgNoCfg)},
    {"CfgShorterThanTheEdition",
     [](CheckTest& c) {
       Bytes cfg = ReadHostBytes(c.Host("CFG/cfg.qor"));
       cfg.resize(30);
       WriteHost(c.Host("CFG/cfg.qor"), cfg);
     },
     std::string(kMsgNoCfg)},
    {"Std1Missing", [](CheckTest& c) { fs::remove(c.Host("Base/std1")); }, std::string(kMsgNoStd1)},
    {"Std1IsAFolder",
     [](CheckTest& c) {
       fs::remove(c.Host("Base/std1"));
       fs::create_directory(c.Host("Base/std1"));
     },
     std::string(kMsgNoStd1)},
    {"QorExeMissing", [](CheckTest& c) { fs::remove(c.Host("Exe/qor.exe")); },
     std::string(kMsgNoQorExe)},
    {"RusMissing", [](CheckTest& c) { fs::remove_all(c.Host("Rus")); }, std::string(kMsgNoRus)},
    {"UkrMissing", [](CheckTest& c) { fs::remove_all(c.Host("Ukr")); }, std::string(kMsgNoUkr)},
    {"EditionBeforeStd1",
     [](CheckTest& c) {
       c.SetEdition("4-1.00.0");
       fs::remove(c.Host("Base/std1"));
     },
     std::string(kMsgNoCfg)},
    {"QorExeBeforeTheLanguageFolders",
     [](CheckTest& c) {
       fs::remove(c.Host("Exe/qor.exe"));
       fs::remove_all(c.Host("Rus"));
       fs::remove_all(c.Host("Ukr"));
     },
     std::string(kMsgNoQorExe)},
    {"RusBeforeUkr",
     [](CheckTest& c) {
       fs::remove_all(c.Host("Rus"));
       fs::remove_all(c.Host("Ukr"));
     },
     std::string(kMsgNoRus)},
    {"InstallationBeforeChecksum",
     [](CheckTest& c) {
       fs::remove_all(c.Host("Ukr"));
       c.FlipPatchByte(-1000);
     },
     std::string(kMsgNoUkr)},
    {"FlippedImageByte", [](CheckTest& c) { c.FlipPatchByte(FromEnd(100)); }, BadSum()},
    {"FlippedPayloadByte",
     [](CheckTest& c) { c.FlipPatchByte(FromEnd(Sample().trailer.PayloadOffset + 20)); }, BadSum()},
    {"FlippedTrailerSize", [](CheckTest& c) { c.FlipPatchByte(-archive::kTrailerSize + 4); },
     BadSum()},
    {"FlippedLastTrailerByteBeforeTheSum", [](CheckTest& c) { c.FlipPatchByte(-9); }, BadSum()},
    {"FlippedStoredSum", [](CheckTest& c) { c.FlipPatchByte(-1); }, BadSum()},
    {"ChecksumBeforeSpace", [](CheckTest& c) { c.FlipPatchByte(-20); }, BadSum(), true},
    {"TooLittleSpace", [](CheckTest&) {}, std::string(kMsgNoSpace), true},
};

TEST_P(CheckTest, ShowsOneMessageAndChangesNothing) {
  const CheckCase& c = GetParam();
  if (c.smallDrives) UseDrives({{'C', std::uint64_t{100'000}}, {'D', std::uint64_t{90'000}}});
  Install();
  c.spoil(*this);
  fs::create_directories(DriveHost('C', "Elsewhere/Deeper"));
  const Tree before = ReadTree(DriveHost('C'));

  EXPECT_EQ(Run(c.cwd), RunOutcome::kStopped);
  EXPECT_THAT(Messages(), ElementsAre(c.message));
  EXPECT_TRUE(Exceptions().empty());
  EXPECT_TRUE(ReadTree(DriveHost('C')) == before) << "the installation changed";
  EXPECT_FALSE(TempFolderExists('C'));
  EXPECT_FALSE(TempFolderExists('D'));
}

INSTANTIATE_TEST_SUITE_P(Failures, CheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CfgSearchTest : public PatchTest {};

TEST_F(CfgSearchTest, FindsTheCfgFolderFromTheRootAndFromBelowAndTakesTheNearest) {
  Install();
  platform::ui::Application app;
  Tfpatch210 form(app);
  auto& env = platform::CurrentEnv();
  ASSERT_TRUE(env.SetCurrentDirectory("C:\\QOR"));
  EXPECT_TRUE(platform::Cp1251EqualNoCase(form.FindCfgFolder(), "C:\\QOR\\CFG\\"));
  ASSERT_TRUE(env.SetCurrentDirectory("C:\\QOR\\Rus\\LPD\\sub"));
  EXPECT_TRUE(platform::Cp1251EqualNoCase(form.FindCfgFolder(), "C:\\QOR\\CFG\\"));
  fs::create_directory(Host("Rus/CFG"));
  EXPECT_TRUE(platform::Cp1251EqualNoCase(form.FindCfgFolder(), "C:\\QOR\\Rus\\CFG\\"));
  EXPECT_TRUE(Messages().empty());
  fs::create_directories(DriveHost('C', "Other"));
  ASSERT_TRUE(env.SetCurrentDirectory("C:\\Other"));
  EXPECT_EQ(form.FindCfgFolder(), "");
  EXPECT_THAT(Messages(), ElementsAre(std::string(kMsgNoCfg)));
}

}  // namespace
}  // namespace qor::patch::testing
