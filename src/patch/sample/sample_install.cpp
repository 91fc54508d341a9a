// The sample installation: configuration, Base\std1, the executable, the language folders
// with their update sets, form files, adm record files and knowledge files.
#include <array>
#include <string>

#include "config/cfg.hpp"
#include "patch/sample/sample_parts.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dwfile.hpp"

namespace qor::patch::sample {
namespace {

using qor::operator""_cp;

/// The eight form files of each language's Frg_Std folder.
constexpr std::array<std::string_view, 4> kFormFiles = {"f010081.std", "f020081.std", "f040081.std",
                                                        "f050081.std"};

/// One language folder's names.
struct Language {
  std::string_view folder;  ///< "Rus" or "Ukr"
  std::string_view suffix;  ///< extension of the adm files: "rus" or "ukr"
};
constexpr std::array<Language, 2> kLanguages = {{{"Rus", "rus"}, {"Ukr", "ukr"}}};

std::vector<std::uint8_t> ConfigRecord(Random& random, Variant variant) {
  std::vector<std::uint8_t> cfg(config::kCfgSize, 0);
  for (std::size_t i = 0; i < 22; ++i) cfg[i] = static_cast<std::uint8_t>(random.Below(256));
  cfg[config::kCfgAliasLang] = 1;
  cfg[config::kCfgMsgLang] = 1;
  std::copy(kSampleEdition.begin(), kSampleEdition.end(), cfg.begin() + config::kCfgVersion);
  const std::string_view path = "C:\\QOR5\\";
  std::copy(path.begin(), path.end(), cfg.begin() + 40);
  cfg[config::kCfgVariant] = variant == Variant::kLpd ? 1 : 0;
  for (std::size_t i = 200; i < 260; ++i) cfg[i] = static_cast<std::uint8_t>(random.Below(256));
  return cfg;
}

/// A record of an adm file's logical file 1: 5 bytes of key, the 32-bit flag word, text.
SampleRecord AdmRecord(Random& random, bool flagged) {
  SampleRecord record;
  for (int i = 0; i < 5; ++i) record.data.push_back(static_cast<std::uint8_t>(random.Below(256)));
  std::uint32_t word = random.Below(0x10000) << 1;
  if (flagged) word |= 1;
  PutU32(record.data, word);
  const std::vector<std::uint8_t> text = TextRecord(random, 8, 90);
  record.data.insert(record.data.end(), text.begin(), text.end());
  return record;
}

/// An adm record file: logical file 1 of flagged and unflagged records (one shorter than
/// the flag word, one holding only its first bytes); after writing, one record is replaced
/// by a longer one (the old one stays as a deleted record bypassed by the chain) and one is
/// deleted.
void WriteAdmFile(std::string_view path, Random& random) {
  LogicalFiles files;
  std::vector<SampleRecord>& lf1 = files[1];
  for (int i = 0; i < 40; ++i) lf1.push_back(AdmRecord(random, random.Below(5) != 0));
  lf1[3].data.resize(4);  // too short to hold the flag word
  lf1[7].data.resize(7);  // holds the word's first two bytes, bit 0 among them
  lf1[7].data[5] |= 1;
  files[2] = TextRecords(random, 3000, 20, 200);
  files[3] = TextRecords(random, 2000, 20, 200);
  WriteCompositeFile(path, 4, kSampleEdition, files);

  recfile::WFile file(path);
  recfile::WRec rec;
  std::uint32_t cursor = 0;
  file.WOpen_file(1, cursor);
  std::vector<std::uint32_t> addresses;
  while (file.WRead(rec, cursor)) addresses.push_back(file.RecordAddress());
  SampleRecord longer = AdmRecord(random, true);
  longer.data.resize(longer.data.size() + 30, ' ');
  std::copy(longer.data.begin(), longer.data.end(), rec.data);
  rec.len = static_cast<std::uint16_t>(longer.data.size());
  rec.type = 0;
  rec.next = recfile::EmptyAdr;
  file.WEditFile(recfile::weReplace, 1, addresses[10], 0, rec);
  file.WEditFile(recfile::weDelete, 1, addresses[20], 0, rec);
}

/// A knowledge file: logical files 1 to 4; the first record of logical file 3 carries
/// `byte1` and `byte2` at data bytes 1 and 2, or logical file 3 is empty.
void WriteKbFile(std::string_view path, Random& random, std::uint8_t byte1, std::uint8_t byte2,
                 bool emptyLf3 = false) {
  LogicalFiles files;
  files[1] = TextRecords(random, 1500, 20, 300);
  files[2] = TextRecords(random, 800, 20, 300);
  if (!emptyLf3) {
    files[3] = TextRecords(random, 2500, 20, 300);
    files[3][0].data[1] = byte1;
    files[3][0].data[2] = byte2;
  }
  files[4] = TextRecords(random, 600, 20, 300);
  WriteCompositeFile(path, 5, kSampleEdition, files);
}

/// The knowledge files of one LPD folder and others beside them.
void WriteLpdFolder(std::string_view lpd, Random& random) {
  WriteKbFile(Join(lpd, "pkb3z.dat"), random, 0, 0);       // kb3 inside the name: refilled
  WriteKbFile(Join(lpd, "kb3.dat"), random, 5, 0);         // byte 1 set: kept
  WriteKbFile(Join(lpd, "xkb3y.dat"), random, 0, 7);       // byte 2 set: kept
  WriteKbFile(Join(lpd, "ekb3.dat"), random, 0, 0, true);  // empty logical file 3: kept
  WriteKbFile(Join(lpd, "ABKB3.DAT"), random, 0, 0);       // capitals: not a kb3 name
  WriteKbFile(Join(lpd, "norm.dat"), random, 0, 0);        // no kb3 in the name
  MakeFolders(Join(lpd, "sub"));
  WriteKbFile(Join(lpd, "sub\\akb3.dat"), random, 0, 0);  // in a subfolder: refilled
}

}  // namespace

Std1Layout WriteInstallation(std::string_view root, const SampleOptions& options,
                             const SampleSizes& sizes) {
  const std::uint64_t seed = options.seed;
  for (const char* folder : {"CFG", "Base", "Exe"}) MakeFolders(Join(root, folder));
  {
    Random random(seed, "cfg");
    WriteBytes(Join(root, "CFG\\cfg.qor"), ConfigRecord(random, options.variant));
  }

  Std1Layout std1;
  {
    Random random(seed, "std1");
    std::uint64_t total = 0;
    std1.size = WriteSimpleFile(
        Join(root, "Base\\std1"),
        [&](SampleRecord& record) {
          if (total + 8 >= sizes.std1) return false;
          const std::uint64_t left = sizes.std1 - 8 - total;
          std::size_t length = random.Between(100, 2400);
          if (left < length + 7 + 100) length = left > 7 ? static_cast<std::size_t>(left - 7) : 1;
          record.type = 0;
          record.data.clear();
          AppendTextRecord(random, length, record.data);
          total += length + 7;
          return true;
        },
        [&](std::uint32_t address, const SampleRecord& record) {
          std1.records.emplace_back(address, static_cast<std::uint16_t>(record.data.size()));
        });
  }
  {
    Random random(seed, "qor.exe");
    WriteBytes(Join(root, "Exe\\qor.exe"), ProgramImage(random, sizes.oldExe));
  }

  for (const Language& language : kLanguages) {
    const std::string lang(language.folder);
    for (const char* sub : {"Updt", "Frg_Std", "LSS", "LDC", "LPD"}) {
      MakeFolders(Join(root, lang + "\\" + sub));
    }
    Random random(seed, lang);
    WriteUpdateSet(Join(root, lang + "\\Updt\\Updt.016"), random, sizes.updateSet / 2);
    WriteSimpleFile(Join(root, lang + "\\Frg_Std\\" + std::string("ф320.std"_cp)),
                    TextRecords(random, sizes.std320 / 2, 40, 900));
    for (std::string_view form : kFormFiles) {
      WriteSimpleFile(Join(root, lang + "\\Frg_Std\\" + std::string(form)),
                      TextRecords(random, sizes.formFile / 2, 40, 900));
    }
    const std::string suffix(language.suffix);
    WriteAdmFile(Join(root, lang + "\\LSS\\admss." + suffix), random);
    WriteAdmFile(Join(root, lang + "\\LDC\\admdc." + suffix), random);
    WriteAdmFile(Join(root, lang + "\\LPD\\admpd." + suffix), random);
    WriteLpdFolder(Join(root, lang + "\\LPD"), random);
  }
  return std1;
}

}  // namespace qor::patch::sample
