// Test harness of the update journal: pristine copies, armed runs, tree diffs.
#include "journal_harness.hpp"

#include <algorithm>
#include <filesystem>

#include "archive/patchbuild.hpp"
#include "baselib/bsrec.hpp"
#include "config/cfg.hpp"
#include "patch/patch_texts.hpp"
#include "patch/sample/sample_data.hpp"
#include "patch/sample/sample_parts.hpp"
#include "patch/sample/sample_records.hpp"

namespace qor::patch::testing {
namespace fs = std::filesystem;

namespace {

/// The corrections of `korstd` cut to its first `keep` records and its last one (which
/// reaches past the end of Base\std1), then the end-of-file record.
Bytes FewCorrections(const Bytes& korstd, std::size_t keep) {
  // Each record is kept as its start offset and its total length, four-byte header included, so
  // that the selection below can copy it whole.
  std::vector<std::pair<std::size_t, std::size_t>> records;  // start, size
  std::size_t at = 0;
  // Only a complete four-byte header is read; a fragment shorter than that at the end is dropped.
  // Bytes 0-1 form a little-endian word and bytes 2-3 a little-endian payload length.
  while (at + 4 <= korstd.size()) {
    const std::uint16_t word = static_cast<std::uint16_t>(korstd[at] | (korstd[at + 1] << 8));
    const std::size_t length = korstd[at + 2] | (korstd[at + 3] << 8);
    // The end record stops the scan and is not stored; the output gets its own end record after
    // the kept ones.
    if (word == baselib::kRecEofWord) break;
    records.emplace_back(at, 4 + length);
    // A header with length 6 at offset 0 puts the next record at offset 10.
    at += 4 + length;
  }
  Bytes out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Keeps indices below `keep` plus the last record. With five records and keep 3, records 0, 1,
    // 2 and 4 are copied. With three or fewer records every one is kept, and the last is copied
    // only once because both tests are in one condition.
    if (i < keep || i + 1 == records.size()) {
      out.insert(
          out.end(), korstd.begin() + static_cast<std::ptrdiff_t>(records[i].first),
          korstd.begin() + static_cast<std::ptrdiff_t>(records[i].first + records[i].second));
    }
  }
  // The end record appended after the kept records, in place of the one the scan stopped at.
  const Bytes eof = {0x00, 0x60, 0xFF, 0xFF};
  out.insert(out.end(), eof.begin(), eof.end());
  return out;
}

/// An adm file whose logical file 1 holds a flagged, an unflagged and a short record.
void WriteSmallAdmFile(std::string_view path, sample::Random& random) {
  sample::LogicalFiles files;
  // Builds a record of `size` random bytes. In records longer than five bytes, bit 0 of byte 5 is
  // set to `flag` and its other bits stay random.
  auto record = [&](std::uint8_t flag, std::size_t size) {
    sample::SampleRecord r;
    for (std::size_t i = 0; i < size; ++i)
      r.data.push_back(static_cast<std::uint8_t>(random.Below(256)));
    if (size > 5) r.data[5] = static_cast<std::uint8_t>((r.data[5] & ~1u) | flag);
    return r;
  };
  // The 4-byte record has no byte 5, so its flag argument changes nothing. Files 2 and 3 draw from
  // the same generator afterwards, so the order of these calls fixes every byte.
  files[1] = {record(1, 30), record(0, 20), record(1, 4)};
  files[2] = sample::TextRecords(random, 200, 20, 100);
  files[3] = sample::TextRecords(random, 200, 20, 100);
  sample::WriteCompositeFile(path, 4, sample::kSampleEdition, files);
}

// Copies the shared sample to its own fake drive U, shrinks its adm files and items, and builds a
// new patch file from the shrunk items.
SampleFiles MakeCompactSample() {
  // Static so the drive outlives this call and the host paths in the returned SampleFiles stay
  // valid.
  static platform::FakeDrives drives(Drives("U"));
  platform::ScopedEnv env(drives.env());
  const std::string host = drives.HostRoot('U');
  // Leftovers are removed first, since a recursive fs::copy without overwrite options reports an
  // error for files that already exist.
  fs::remove_all(host + "/install");
  fs::remove_all(host + "/items");
  fs::copy(Sample().installHost, host + "/install", fs::copy_options::recursive);
  fs::copy(Sample().itemsHost, host + "/items", fs::copy_options::recursive);

  // A fixed seed makes the small adm files the same on every run.
  sample::Random random(11, "compact");
  for (const char* lang : {"Rus", "Ukr"}) {
    const std::string suffix = lang[0] == 'R' ? "rus" : "ukr";
    for (const std::string& adm : {std::string("\\LSS\\admss."), std::string("\\LDC\\admdc."),
                                   std::string("\\LPD\\admpd.")}) {
      std::string hostPath = host + "/install/" + std::string(lang) + adm + suffix;
      // The host path needs forward slashes; the drive path passed to the writer keeps
      // backslashes.
      std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
      fs::remove(hostPath);
      WriteSmallAdmFile("U:\\install\\" + std::string(lang) + adm + suffix, random);
    }
  }
  // The items that the update only copies or appends are opaque bytes to it: a few
  // kilobytes of each keep every step and make unpacking quick.
  for (std::size_t item : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
    const std::string path = host + "/items/" + std::string(archive::ItemNames[item]);
    // Each listed item is cut to at most 2048 + 97 × index bytes, for example 2436 for item 4; an
    // item already smaller keeps its size.
    fs::resize_file(path, std::min<std::uintmax_t>(fs::file_size(path), 2048 + 97 * item));
  }
  const std::string korstdHost =
      host + "/items/" + std::string(archive::ItemNames[archive::kKorstdItem]);
  // Three corrections plus the last are kept, and the item is written back so the patch is built
  // from the trimmed corrections.
  const Bytes korstd = FewCorrections(ReadHostBytes(korstdHost), 3);
  WriteHost(korstdHost, korstd);
  // The old size of Base\std1, the trimmed corrections and the appstd size give the std1 size the
  // build is told to expect.
  const std::uint64_t oldSize = fs::file_size(host + "/install/Base/std1");
  const std::uint64_t appstdSize =
      fs::file_size(host + "/items/" + std::string(archive::ItemNames[archive::kAppstdItem]));

  Bytes image(4096);
  // A 4 KiB image of deterministic bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 29 + 3);
  WriteHost(host + "/image.bin", image);
  archive::PatchBuildOptions build;
  build.image = "U:\\image.bin";
  build.itemsDir = "U:\\items";
  build.std1Size = static_cast<std::uint32_t>(
      archive::UpdatedStd1Size(oldSize, std::span<const std::uint8_t>(korstd), appstdSize));
  build.output = "U:\\patch.bin";
  const archive::PatchBuildResult built = archive::BuildPatchFile(build);
  // If this throws, the static in CompactSample stays uninitialized and the next call tries again.
  if (!built.ok) throw std::runtime_error("compact patch not built: " + built.error);

  SampleFiles files;
  files.installHost = host + "/install";
  files.itemsHost = host + "/items";
  files.patchHost = host + "/patch.bin";
  files.trailer = built.trailer;
  return files;
}

}  // namespace

// Built on the first call; later calls return the same files.
const SampleFiles& CompactSample() {
  static const SampleFiles files = MakeCompactSample();
  return files;
}

void JournalTest::Prepare(bool lpd) {
  // Makes the sample before C:\QOR is filled from it.
  CompactSample();
  const std::string root = Host("");
  fs::copy(CompactSample().installHost, root, fs::copy_options::recursive);
  fs::copy_file(CompactSample().patchHost, root + "/Exe/patch2100_1.exe");
  Bytes cfg = ReadHostBytes(root + "/CFG/cfg.qor");
  // The variant byte becomes 1 for the lpd variant and 0 otherwise.
  cfg[config::kCfgVariant] = lpd ? 1 : 0;
  WriteHost(root + "/CFG/cfg.qor", cfg);
  // The pristine copy lives on drive D, so Reset's removal of C:\QOR does not reach it. A copy
  // left by an earlier Prepare is removed first.
  pristine_ = DriveHost('D', "pristine");
  fs::remove_all(pristine_);
  fs::copy(Host(""), pristine_, fs::copy_options::recursive);
}

// The whole tree is replaced, so files a run added disappear as well as changed files being
// restored.
void JournalTest::Reset() {
  fs::remove_all(Host(""));
  fs::copy(pristine_, Host(""), fs::copy_options::recursive);
}

namespace {

// Walks the shown items in order. exceptionFirst is set when any exception comes before the first
// message: exception then message gives true, message then exception gives false, and only
// exceptions gives true.
RunRecord Collect(const platform::ui::ScriptedFrontend& ui, RunOutcome outcome) {
  RunRecord record;
  record.outcome = outcome;
  bool messageSeen = false;
  for (const auto& item : ui.Shown()) {
    if (item.type == platform::ui::ShownItem::Type::kMessage) {
      record.messages.push_back(item.text);
      messageSeen = true;
    } else if (item.type == platform::ui::ShownItem::Type::kException) {
      record.exceptions.push_back(item.text);
      if (!messageSeen) record.exceptionFirst = true;
    }
  }
  return record;
}

}  // namespace

RunRecord JournalTest::RunArmed(const std::function<void(platform::FaultEnv&)>& arm,
                                const std::function<void()>& onMessage) {
  // Clears earlier items so the record holds only this run.
  ui_.ClearShown();
  // The FaultEnv wraps the drives' env and is current only until this call returns. After that the
  // previous env is back, so `fault` given to `arm` must not be kept.
  platform::FaultEnv fault(drives_->env());
  platform::ScopedEnv scoped(fault);
  FrontendSpy frontend(ui_);
  // Called each time the progress bar is hidden. The spy forwards to ui_, so Collect below still
  // sees every shown text.
  frontend.onProgressHidden = [&] { arm(fault); };
  frontend.onMessage = onMessage;
  platform::ui::ScopedFrontend scopedFrontend(frontend);
  const RunOutcome outcome = Run();
  return Collect(ui_, outcome);
}

// Runs without a spy, through the frontend and env the fixture installed.
RunRecord JournalTest::RunClean() {
  ui_.ClearShown();
  const RunOutcome outcome = Run();
  return Collect(ui_, outcome);
}

std::vector<platform::Op> JournalTest::CountUpdateCalls() {
  std::vector<platform::Op> ops;
  bool done = false;
  // The calls after the final message (removing the temporary folder) are not the update's.
  const RunRecord record = RunArmed(
      [&](platform::FaultEnv& fault) {
        // Records every changing call until `done` is set. The onMessage hook sets it on the first
        // plain message, so the calls made after that message are left out.
        fault.SetHook(platform::kChangingOps, [&](platform::Op op, std::uint64_t) {
          if (!done) ops.push_back(op);
        });
      },
      [&] { done = true; });
  // EXPECT rather than ASSERT, so the calls are still returned when the outcome differs.
  EXPECT_EQ(record.outcome, RunOutcome::kUpdated);
  return ops;
}

// Actual {a, b of 5 bytes} against expected {b of 3 bytes, c} gives " changed b (5 bytes, expected
// 3); missing c; extra a;". Expected names come first in map order, then the extra names.
std::string TreeDiff(const Tree& actual, const Tree& expected) {
  std::string out;
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) {
      out += " missing " + name + ";";
    } else if (it->second != bytes) {
      out += " changed " + name + " (" + std::to_string(it->second.size()) + " bytes, expected " +
             std::to_string(bytes.size()) + ");";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) out += " extra " + name + ";";
  }
  return out;
}

// Move is reported as "rename"; any kind not listed gives "other".
const char* OpName(platform::Op op) {
  switch (op) {
    case platform::kOpCreate:
      return "create";
    case platform::kOpWrite:
      return "write";
    case platform::kOpSetEnd:
      return "set end";
    case platform::kOpDelete:
      return "delete";
    case platform::kOpCopy:
      return "copy";
    case platform::kOpMove:
      return "rename";
    case platform::kOpCreateDir:
      return "create folder";
    case platform::kOpRemoveDir:
      return "remove folder";
    case platform::kOpSetAttributes:
      return "set attributes";
    case platform::kOpMapWrite:
      return "writable map";
    default:
      return "other";
  }
}

}  // namespace qor::patch::testing
