// Tests of the description database "boib.sfr": finding and mapping it, walking a
// description, building titles from it, and files that are damaged or missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "baselib/bsrec.hpp"
#include "baselib/cashsum.hpp"
#include "messages/exept.hpp"
#include "platform/fake_drives.hpp"
#include "platform/ui/scripted.hpp"
#include "schema/mboib.hpp"
#include "support/host_files.hpp"

namespace qor::schema {
namespace {

using Bytes = std::vector<std::uint8_t>;

using ScopedCwd = qor::testing::ScopedHostCwd;

struct Field {
  std::string name;
  std::uint8_t code;
};
using Description = std::vector<Field>;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutRec(Bytes& b, std::uint8_t first, std::uint32_t value, const Bytes& data) {
  b.push_back(first);
  Put32(b, value);
  Put16(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}
Bytes FieldData(const Field& f) {
  Bytes d;
  Put16(d, static_cast<std::uint32_t>(f.name.size()));
  d.insert(d.end(), f.name.begin(), f.name.end());
  d.push_back(f.code);
  return d;
}

// A description database: header, count, entry table, then each description as two
// leading records, one record per field and the end-of-file record.
Bytes MakeBoib(const std::vector<Description>& descs) {
  Bytes b = {'S', 'F', 'R', 0};
  Put32(b, static_cast<std::uint32_t>(descs.size()));
  const std::size_t table = b.size();
  b.resize(table + 8 * descs.size(), 0);
  for (std::size_t i = 0; i < descs.size(); ++i) {
    const std::uint32_t at = static_cast<std::uint32_t>(b.size());
    for (int k = 0; k < 4; ++k) b[table + 8 * i + k] = static_cast<std::uint8_t>(at >> (8 * k));
    PutRec(b, 1, 0x11111111, {'h', 'e', 'a', 'd'});
    PutRec(b, 2, 0x22222222, {'x'});
    for (const Field& f : descs[i]) PutRec(b, 3, 0, FieldData(f));
    PutRec(b, 0, 0xFFFFFFFF, {'@'});
  }
  return b;
}

const std::vector<Description> kSample = {
    {{"KOD", 8}, {"NAME", 1}, {"CENA", 9}},
    {{"A", 5}, {"B", 6}, {"C", 7}, {"D", 4}, {"E", 10}, {"F", 11}, {"G", 2}, {"H", 3}},
    {},
};

class BoibTest : public ::testing::Test {
 protected:
  BoibTest() : drives_({{'D', std::nullopt}}), env_(drives_.env()), ui_(frontend_) {
    TMBoib::SetBoibFolder("D:\\base");
  }
  ~BoibTest() override { TMBoib::SetBoibFolder(""); }

  std::string Host(const std::string& relative) const {
    return drives_.HostRoot('D') + "/" + relative;
  }
  void Write(const std::string& relative, const Bytes& bytes) const {
    qor::testing::WriteHost(Host(relative), bytes);
  }

  platform::FakeDrives drives_;
  platform::ScopedEnv env_;
  platform::ui::ScriptedFrontend frontend_;
  platform::ui::ScopedFrontend ui_;
};

TEST_F(BoibTest, BuildsTitlesFromDescriptions) {
  Write("base/boib.sfr", MakeBoib(kSample));
  TMBoib boib;
  EXPECT_EQ(TMBoib::GFileName(), "D:\\base\\boib.sfr");
  EXPECT_EQ(boib.GCount(), 3u);
  So_Title t;
  ASSERT_EQ(boib.LoadOpsRec(0, t), 3);
  EXPECT_EQ(t.NumOps, 0);
  ASSERT_EQ(t.Ops.size(), 3u);
  EXPECT_EQ(t.Ops[0], (So_Ops{2, 0, baselib::fmCalcCash("KOD", 3), 1}));
  EXPECT_EQ(t.Ops[1], (So_Ops{1, 0, baselib::fmCalcCash("NAME", 4), 0}));
  EXPECT_EQ(t.Ops[2], (So_Ops{3, 0, baselib::fmCalcCash("CENA", 4), 1}));
  EXPECT_EQ(t.Fast, (std::vector<Sf_Ops>{{'=', 4}, {'<', 1}, {'=', 8}}));
  EXPECT_EQ(t.LenStru, 16);
  EXPECT_EQ(t.LenEmptyRec, 14);
  EXPECT_EQ(t.Flags, kIsAnsiStr);

  ASSERT_EQ(boib.LoadOpsRec(1, t), 8);  // every type code
  std::vector<ETypeFields> types;
  for (const So_Ops& op : t.Ops) types.push_back(op.type);
  EXPECT_EQ(types, (std::vector<ETypeFields>{5, 6, 7, 11, 8, 14, 33, 34}));
  EXPECT_EQ(t.NumOps, 1);

  EXPECT_EQ(boib.LoadOpsRec(2, t), 0);  // no fields
  EXPECT_EQ(t.NumOps, 2);
  t.NumOps = 99;
  EXPECT_EQ(boib.LoadOpsRec(3, t), 0);  // out of range: the title is kept
  EXPECT_EQ(t.NumOps, 99);
  EXPECT_TRUE(frontend_.Shown().empty());
}

TEST(BoibTypes, TypeCodesMapToFieldTypes) {
  const ETypeFields expected[] = {0, 1, 33, 34, 11, 5, 6, 7, 2, 3, 8, 14, 0};
  for (std::uint8_t code = 0; code < std::size(expected); ++code) {
    EXPECT_EQ(BoibFieldType(code), expected[code]) << int(code);
  }
  EXPECT_EQ(BoibFieldType(255), 0);
}

TEST_F(BoibTest, ReadWalksTheSelectedDescription) {
  Write("base/boib.sfr", MakeBoib(kSample));
  TMBoib boib;
  const std::uint8_t* rec = nullptr;
  EXPECT_FALSE(boib.Read(rec));    // nothing selected
  EXPECT_FALSE(boib.WNumFile(3));  // the count selects nothing
  EXPECT_EQ(boib.RNumFile(), -1);
  ASSERT_TRUE(boib.WNumFile(0));
  EXPECT_EQ(boib.RNumFile(), 0);
  std::vector<std::uint8_t> firsts;
  while (boib.Read(rec)) firsts.push_back(baselib::So_CWRec(rec).GByte());
  EXPECT_EQ(firsts, (std::vector<std::uint8_t>{1, 2, 3, 3, 3}));
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(baselib::So_CWRec(rec).GIsEof());
  EXPECT_FALSE(boib.Read(rec));
  ASSERT_TRUE(boib.WNumFile(0));  // selecting again rewinds
  ASSERT_TRUE(boib.Read(rec));
  EXPECT_EQ(baselib::So_CWRec(rec).GValue(), 0x11111111u);
}

TEST_F(BoibTest, LoadsTitlesIntoTheListByNumberListOrText) {
  std::vector<Description> descs(6, Description{{"F", 8}});
  descs[4] = {{"BAD", 99}};
  Write("base/boib.sfr", MakeBoib(descs));
  TMBoib boib;
  EXPECT_EQ(boib.LoadOpsRec(1u), 1);
  EXPECT_EQ(boib.LoadOpsRec(1u), 0);  // held already
  EXPECT_EQ(boib.LoadOpsRec(9u), -1);
  EXPECT_TRUE(boib.Ops().RIsOps(1));
  EXPECT_EQ(boib.Ops().FindCurrOps(1)->Ops.size(), 1u);

  const std::uint32_t list[] = {2, 9, 3, 1, 0, 5};
  EXPECT_EQ(boib.LoadOpsRec(std::span(list)), 2);  // 9 skipped, 1 held, stops at 0
  EXPECT_FALSE(boib.Ops().RIsOps(5));

  EXPECT_EQ(boib.LoadOpsRec(std::string_view("5#x0##")), 2);  // other characters skipped
  EXPECT_TRUE(boib.Ops().RIsOps(0));
  boib.Ops().Clear();
  EXPECT_EQ(boib.LoadOpsRec(std::string_view("1#7#2")), -1);  // stops at 7
  EXPECT_TRUE(boib.Ops().RIsOps(1));
  EXPECT_FALSE(boib.Ops().RIsOps(2));
  EXPECT_EQ(boib.LoadOpsRec(std::string_view("99999999999")), -1);
  boib.Ops().Clear();
}

TEST_F(BoibTest, UnknownTypeCodeIsRejectedByTheFieldQuery) {
  Write("base/boib.sfr", MakeBoib({{{"OK", 1}, {"BAD", 12}}}));
  TMBoib boib;
  So_Title t;
  try {
    boib.LoadOpsRec(0, t);
    FAIL() << "no exception";
  } catch (const messages::TZExcept& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code), kErrUnknownField);
    EXPECT_EQ(e.Text, "IsFlagPoleOpsField");
  }
  EXPECT_TRUE(t.Ops.empty());
}

TEST_F(BoibTest, FoundInTheCfgFolderUpwardFromTheCurrentDirectory) {
  TMBoib::SetBoibFolder("");
  Write("inst/CFG/boib.sfr", MakeBoib(kSample));
  std::filesystem::create_directories(Host("inst/Exe/sub"));
  const ScopedCwd cwd(Host("inst/Exe/sub"));
  {
    TMBoib boib;
    EXPECT_EQ(TMBoib::GFileName(), "D:\\inst\\CFG\\boib.sfr");
    EXPECT_EQ(boib.GCount(), 3u);
  }
  std::filesystem::remove_all(Host("inst/CFG"));
  {
    TMBoib boib;  // no CFG anywhere upward: the fixed folder, which does not exist
    EXPECT_EQ(TMBoib::GFileName(), "e:\\qor3\\cfg\\boib.sfr");
    EXPECT_EQ(boib.GCount(), 0u);
  }
}

TEST_F(BoibTest, MissingFileIsReportedAndEveryDescriptionIsAbsent) {
  TMBoib::SetBoibFolder("D:\\nowhere");
  TMBoib boib;
  ASSERT_EQ(frontend_.Shown().size(), 1u);
  EXPECT_NE(frontend_.Shown()[0].text.find("D:\\nowhere\\boib.sfr"), std::string::npos)
      << frontend_.Shown()[0].text;
  EXPECT_EQ(boib.GCount(), 0u);
  EXPECT_FALSE(boib.WNumFile(0));
  So_Title t;
  EXPECT_EQ(boib.LoadOpsRec(0, t), 0);
  EXPECT_EQ(boib.LoadOpsRec(0u), -1);
  TMBoib second;  // the file is looked for once per first user
  EXPECT_EQ(frontend_.Shown().size(), 1u);
}

TEST_F(BoibTest, TheMappingLivesFromTheFirstUserToTheLast) {
  Write("base/boib.sfr", MakeBoib(kSample));
  auto first = std::make_unique<TMBoib>();
  Write("base/boib.sfr", MakeBoib({{}}));  // replaced while mapped
  TMBoib::SetBoibFolder("D:\\other");
  {
    TMBoib second;  // shares the first opening
    EXPECT_EQ(TMBoib::GFileName(), "D:\\base\\boib.sfr");
  }
  first.reset();
  EXPECT_EQ(TMBoib::GFileName(), "");
  Write("other/boib.sfr", MakeBoib({{}, {}}));
  TMBoib again;
  EXPECT_EQ(TMBoib::GFileName(), "D:\\other\\boib.sfr");
  EXPECT_EQ(again.GCount(), 2u);
}

// Damaged files: what lies outside the file is never read; the descriptions it would
// need are absent and the others stay usable.
TEST_F(BoibTest, DamagedFilesLeaveTheAffectedDescriptionsAbsent) {
  const Bytes good = MakeBoib({{{"A", 8}}, {{"B", 9}, {"C", 1}}});
  const std::size_t entry1 = 8 + 8;
  struct Case {
    const char* what;
    Bytes file;
    bool first;   // description 0 loads
    bool second;  // description 1 loads
  };
  std::vector<Case> cases;
  cases.push_back({"intact", good, true, true});
  cases.push_back({"shorter than the count", Bytes(good.begin(), good.begin() + 7), false, false});
  {
    Bytes b = good;
    b[4] = b[5] = b[6] = 0xFF;  // count far beyond the entries the file holds
    b[7] = 0x7F;
    cases.push_back({"huge count", b, true, true});
  }
  cases.push_back(
      {"table cut after entry 0", Bytes(good.begin(), good.begin() + entry1 + 4), false, false});
  {
    Bytes b = good;
    b[entry1] = 0xF0;  // offset of description 1 beyond the end
    b[entry1 + 1] = 0xFF;
    cases.push_back({"offset outside", b, true, false});
  }
  {
    Bytes b = good;
    const std::uint32_t size = static_cast<std::uint32_t>(b.size());
    for (int k = 0; k < 4; ++k) b[entry1 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    cases.push_back({"offset at the end", b, true, false});
  }
  cases.push_back({"end-of-file record cut", Bytes(good.begin(), good.end() - 3), true, false});
  cases.push_back({"last field record cut", Bytes(good.begin(), good.end() - 8 - 2), true, false});
  const std::size_t lastField = good.size() - 8 - 11;  // field "C": 7 + 4 bytes
  {
    Bytes b = good;
    b[lastField + 6] = 0xFF;  // its length becomes 0xFF04
    cases.push_back({"record length past the end", b, true, false});
  }
  {
    Bytes b = good;
    b[lastField + 8] = 0x40;  // its name length becomes 0x4001, beyond its 4 bytes of data
    cases.push_back({"name past its record", b, true, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("base/boib.sfr", c.file);
    TMBoib boib;
    So_Title t;
    EXPECT_EQ(boib.LoadOpsRec(0, t) > 0, c.first);
    EXPECT_EQ(boib.LoadOpsRec(1, t) > 0, c.second);
    if (boib.WNumFile(1)) {
      const std::uint8_t* rec = nullptr;
      int n = 0;
      while (boib.Read(rec)) ++n;
      EXPECT_LE(n, 4);
    }
  }
}

}  // namespace
}  // namespace qor::schema
