// Test fixture of the patch: the shared sample, fake drives and host-side helpers.
#include "patch_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <span>

#include "archive/patchbuild.hpp"
#include "config/cfg.hpp"
#include "patch/run_patch.hpp"
#include "patch/sample/sample.hpp"
#include "platform/cp1251.hpp"

namespace qor::patch::testing {
namespace fs = std::filesystem;

namespace {

// The tests need no durability: their temporary folders go to memory when the machine has
// a memory file system, which spares the record layer's forced writes to disk.
[[maybe_unused]] const bool kTempInMemory = [] {
  // Runs at static initialization, before any test. TMPDIR is set only when it is unset and
  // /dev/shm is a writable directory; setenv with 0 would not replace an existing value anyway.
  struct stat st {};
  if (std::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
      ::access("/dev/shm", W_OK) == 0) {
    ::setenv("TMPDIR", "/dev/shm", 0);
    return true;
  }
  return false;
}();

// Host paths need forward slashes, while callers may pass drive-style backslashes.
std::string Slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

SampleFiles MakeSample() {
  // The drive stays for the whole program; its folder goes when the program ends.
  static platform::FakeDrives drives(Drives("T"));
  platform::ScopedEnv env(drives.env());
  sample::SampleOptions options;
  options.outDir = "T:\\sample";
  options.seed = 7;
  const sample::SampleResult made = sample::GenerateSample(options);

  // 64 KiB of deterministic bytes as the image.
  Bytes image(64 * 1024);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 131 + 7);
  WriteHost(drives.HostRoot('T') + "/image.bin", image);
  archive::PatchBuildOptions build;
  build.image = "T:\\image.bin";
  build.itemsDir = made.itemsDir;
  build.std1Size = made.std1Size;
  build.output = "T:\\patch.bin";
  const archive::PatchBuildResult built = archive::BuildPatchFile(build);
  // A throw leaves Sample's static uninitialized, so the next call builds it again.
  if (!built.ok) throw std::runtime_error("sample patch not built: " + built.error);

  SampleFiles files;
  files.installHost = drives.HostRoot('T') + "/sample/install";
  files.itemsHost = drives.HostRoot('T') + "/sample/items";
  files.patchHost = drives.HostRoot('T') + "/patch.bin";
  files.trailer = built.trailer;
  return files;
}

}  // namespace

std::vector<platform::FakeDriveOptions> Drives(std::string_view letters) {
  std::vector<platform::FakeDriveOptions> out;
  // One drive per letter, with the second option left empty.
  for (char letter : letters) out.push_back(platform::FakeDriveOptions{letter, std::nullopt});
  return out;
}

const SampleFiles& Sample() {
  static const SampleFiles files = MakeSample();
  return files;
}

Bytes Resealed(Bytes file, archive::PayloadTrailer trailer) {
  // A file shorter than the trailer is zero-padded to the trailer's size so that the span below
  // fits.
  if (file.size() < archive::kTrailerSize) file.resize(archive::kTrailerSize);
  const std::span<std::uint8_t, archive::kTrailerSize> tail(
      file.data() + file.size() - archive::kTrailerSize, archive::kTrailerSize);
  // The trailer is written before the checksum is computed, so the sum covers the file with its
  // new trailer in place. It is then written again carrying the computed words.
  archive::WriteTrailer(trailer, tail);
  const archive::PayloadSum sum = archive::ComputePayloadChecksum(file);
  trailer.checksumLow = sum.low;
  trailer.checksumHigh = sum.high;
  archive::WriteTrailer(trailer, tail);
  return file;
}

std::vector<Destination> ReplacedFiles() {
  std::vector<Destination> out = {
      {0, "Rus/Updt/Updt.016"},        {1, "Ukr/Updt/Updt.016"},
      {5, "Rus/Frg_Std/ф320.std"},     {6, "Ukr/Frg_Std/ф320.std"},
      {9, "Rus/Frg_Std/f010081.std"},  {10, "Rus/Frg_Std/f020081.std"},
      {11, "Rus/Frg_Std/f040081.std"}, {12, "Rus/Frg_Std/f050081.std"},
      {13, "Ukr/Frg_Std/f010081.std"}, {14, "Ukr/Frg_Std/f020081.std"},
      {15, "Ukr/Frg_Std/f040081.std"}, {16, "Ukr/Frg_Std/f050081.std"},
  };
  // Item indices and paths are paired by hand. A path holds Cyrillic characters in the source's
  // UTF-8, which is the host form.
  return out;
}

PatchTest::PatchTest() {
  Sample();  // made before the test's own drives are installed
  // Clears the configuration record so a value set by an earlier test cannot carry over.
  config::Cfg.fill(0);
  frontend_ = std::make_unique<platform::ui::ScopedFrontend>(ui_);
  UseDrives(Drives("CD"));
}

PatchTest::~PatchTest() {
  // env_ is reset before drives_ because it was built over drives_->env(); the frontend goes last.
  env_.reset();
  drives_.reset();
  frontend_.reset();
}

void PatchTest::UseDrives(std::vector<platform::FakeDriveOptions> drives) {
  // The old env goes before the assignment below destroys the drives it was built over.
  env_.reset();
  drives_ = std::make_unique<platform::FakeDrives>(std::move(drives));
  env_ = std::make_unique<platform::ScopedEnv>(drives_->env());
}

void PatchTest::Install(bool lpd) {
  const std::string root = DriveHost('C', "QOR");
  fs::copy(Sample().installHost, root, fs::copy_options::recursive);
  fs::copy_file(Sample().patchHost, root + "/Exe/patch2100_1.exe");
  Bytes cfg = ReadHostBytes(root + "/CFG/cfg.qor");
  // The variant byte becomes 1 for `lpd` and 0 otherwise, as in JournalTest::Prepare.
  cfg[config::kCfgVariant] = lpd ? 1 : 0;
  WriteHost(root + "/CFG/cfg.qor", cfg);
}

std::string PatchTest::Host(std::string_view relative) const {
  // An empty `relative` gives the QOR folder with a trailing slash.
  return DriveHost('C', "QOR/" + Slashes(relative));
}

std::string PatchTest::DriveHost(char letter, std::string_view relative) const {
  std::string path = drives_->HostRoot(letter);
  // An empty `relative` gives the drive's host root itself.
  if (!relative.empty()) path += "/" + Slashes(relative);
  return path;
}

RunOutcome PatchTest::Run(std::string_view cwd, std::string_view patchFile) {
  // A cwd that cannot be entered records a test failure and returns kNotRun without running the
  // patch.
  if (!platform::CurrentEnv().SetCurrentDirectory(cwd)) {
    ADD_FAILURE() << "cannot enter " << cwd;
    return RunOutcome::kNotRun;
  }
  platform::ui::Application app;
  return RunPatch(app, patchFile);
}

std::vector<std::string> PatchTest::Messages() const {
  std::vector<std::string> out;
  // Reads every item shown since ui_ was last cleared; nothing is cleared here.
  for (const auto& item : ui_.Shown()) {
    if (item.type == platform::ui::ShownItem::Type::kMessage) out.push_back(item.text);
  }
  return out;
}

std::vector<std::string> PatchTest::Exceptions() const {
  std::vector<std::string> out;
  // Same filter as Messages, keeping exception displays only.
  for (const auto& item : ui_.Shown()) {
    if (item.type == platform::ui::ShownItem::Type::kException) out.push_back(item.text);
  }
  return out;
}

bool PatchTest::TempFolderExists(char letter) const {
  // HostExists, so a file or a folder of that name counts.
  return HostExists(DriveHost(letter, "~qorpack.tmp"));
}

}  // namespace qor::patch::testing
