// The payload self-check and unpacking: checksum and trailer, room on a drive, extraction of
// the 17 items into the temporary folder with progress, and the check of what came out.
#include <algorithm>
#include <array>
#include <span>

#include "archive/libmain.hpp"
#include "archive/payload.hpp"
#include "archive/progress.hpp"
#include "baselib/bs_ksum.hpp"
#include "baselib/ourio.hpp"
#include "messages/zmsg.hpp"
#include "patch/expatch210_1.hpp"
#include "patch/temp_folder.hpp"
#include "platform/env.hpp"
#include "recfile/dsfile.hpp"

namespace qor::patch {

using baselib::IsLink;
using baselib::RemoveLink;

namespace {

/// Blocks of the extraction copy.
constexpr std::uint32_t kCopyBlock = 10000;

}  // namespace

bool Tfpatch210::CheckPayload() {
  bool bad = false;
  {
    recfile::SFile file(patchFile_, recfile::zfmRead);
    bad = VerifyPatchFile(file);
    file.Close();
  }
  if (bad) {
    Say(std::string(kMsgBadChecksum) + patchFile_);
    return true;
  }

  char letter = 0;
  const std::uint64_t freeBytes = FindTempDrive(letter);
  // The need is summed in 64 bits: 34 sizes of up to 4 GiB each.
  std::uint64_t need = 0;
  for (std::size_t i = 0; i < kItems; ++i) {
    need += std::uint64_t{PackedSize[i]} + std::uint64_t{UnpackedSize[i]};
  }
  if (letter == 0 || need > freeBytes) {
    Say(kMsgNoSpace);
    return true;
  }

  TempDir = std::string(1, letter) + std::string(kTempFolder);
  TempCreated = true;

  recfile::SFile file(patchFile_, recfile::zfmRead);
  file.Seek(PayloadOffset);
  for (std::size_t i = 0; i < kItems; ++i) {
    ItemPath[i] = ExtractItem(file, archive::ItemNames[i], PackedSize[i]);
    if (!ItemUnpacked(i)) {
      // Stop before anything in the installation is touched.
      Progress.SetVisible(false);
      Say(std::string(kMsgUnpackFailed) + std::string(archive::ItemNames[i]));
      return true;
    }
  }
  file.Close();
  Progress.SetVisible(false);
  return false;
}

bool Tfpatch210::ItemUnpacked(std::size_t item) const {
  platform::Env& env = platform::CurrentEnv();
  if (IsLink(ItemPath[item])) return false;
  auto file = env.Open(ItemPath[item], platform::Access::kRead, platform::Share::kReadWrite,
                       platform::Disposition::kOpenExisting);
  std::uint64_t size = 0;
  return file && file->GetSize(&size) && size == UnpackedSize[item];
}

bool Tfpatch210::VerifyPatchFile(recfile::SFile& file) {
  const std::uint64_t size = file.Size();
  if (size < archive::kTrailerSize) return true;  // no room for a trailer: cannot be intact

  std::uint32_t low = 0;
  std::uint32_t high = 0;
  recfile::WRec block;
  std::uint64_t remaining = size - archive::kChecksumTailSize;
  while (remaining != 0) {
    const auto want =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, archive::kChecksumBlock));
    const std::uint32_t got = file.SRead(block.data, want);
    remaining -= got;
    if (got == 0) break;
    baselib::SumKs(static_cast<int>(got), block.data, low, high);
  }

  std::array<std::uint8_t, archive::kTrailerSize> bytes{};
  file.Seek(static_cast<std::int64_t>(size - archive::kTrailerSize));
  const std::uint32_t got = file.SRead(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  if (got != bytes.size()) return true;
  const archive::PayloadTrailer trailer = archive::ReadTrailer(bytes);
  PayloadOffset = trailer.PayloadOffset;
  Std1Size = trailer.Std1Size;
  PackedSize = trailer.PackedSize;
  UnpackedSize = trailer.UnpackedSize;
  return !(low == trailer.checksumLow && high == trailer.checksumHigh);
}

std::string Tfpatch210::ExtractItem(recfile::SFile& file, std::string_view name,
                                    std::uint32_t packedSize) {
  platform::Env& env = platform::CurrentEnv();
  const std::string tempPath = TempDir + "\\" + std::string(name) + "tmp";
  const std::string resultPath = TempDir + "\\" + std::string(name);

  // A left-over packed copy goes; a missing folder is made. Links never stay in the way.
  if (EnsureRealFolder(TempDir)) env.DeleteFile(tempPath);
  if (!RemoveLink(tempPath) || !RemoveLink(resultPath)) {
    messages::OutSystemError(IsLink(tempPath) ? tempPath : resultPath);
  }

  {
    recfile::SFile out(tempPath, recfile::zfmCreate);
    std::uint32_t remaining = packedSize;
    while (remaining != 0) {
      const std::uint32_t got = file.SRead(Rec.data, std::min(remaining, kCopyBlock));
      if (got == 0) break;  // the patch file ended early
      out.SWrite(Rec.data, got);
      remaining -= got;
    }
    out.Close();
  }
  UnpackItem(resultPath, tempPath);
  env.DeleteFile(tempPath);
  return resultPath;
}

int Tfpatch210::UnpackItem(std::string_view dst, std::string_view src) {
  return archive::UnPackFile(dst, src,
                             archive::ProgressHandler::Bind<&Tfpatch210::ProgressCallback>(*this));
}

int Tfpatch210::ProgressCallback(void* progress, std::uint64_t first, std::uint64_t /*second*/) {
  if (progress == nullptr) {
    Progress.SetMax(first);
    Progress.SetPosition(0);
  } else {
    Progress.SetPosition(first);
    app_.ProcessMessages();
  }
  return 0;
}

}  // namespace qor::patch
