// Patch-file check and extraction over one read-only map of the file.
#include "archive/patchcheck.hpp"

#include <memory>

#include "archive/libmain.hpp"
#include "archive/packhdr.hpp"
#include "archive/patchbuild.hpp"
#include "archive/unpacker.hpp"
#include "platform/env.hpp"

namespace qor::archive {
namespace {

/// The patch file mapped whole, read-only.
struct MappedPatch {
  std::unique_ptr<platform::File> file;
  std::unique_ptr<platform::MappedRegion> view;
  std::span<const std::uint8_t> Bytes() const { return {view->Data(), view->Size()}; }
};

PatchFileReport Inspect(std::string_view path, MappedPatch& patch) {
  PatchFileReport report;
  platform::Env& env = platform::CurrentEnv();
  patch.file = env.Open(path, platform::Access::kRead, platform::Share::kRead,
                        platform::Disposition::kOpenExisting);
  if (!patch.file) {
    report.error = "cannot open " + std::string(path);
    return report;
  }
  patch.view = env.MapFile(*patch.file, false, 0);
  if (!patch.view) {
    report.error = "cannot map " + std::string(path) + " (empty or unreadable)";
    return report;
  }
  const std::span<const std::uint8_t> bytes = patch.Bytes();
  if (bytes.size() < kTrailerSize) {
    report.error = "the file is shorter than the 152-byte trailer";
    return report;
  }
  report.readable = true;
  const std::uint64_t trailerStart = bytes.size() - kTrailerSize;
  report.trailer = ReadTrailer(bytes.subspan(trailerStart).first<kTrailerSize>());
  report.computed = ComputePayloadChecksum(bytes);
  report.checksumOk = report.computed.low == report.trailer.checksumLow &&
                      report.computed.high == report.trailer.checksumHigh;

  std::uint64_t offset = report.trailer.PayloadOffset;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    ItemReport& item = report.items[i];
    item.offset = offset;
    const std::uint64_t size = report.trailer.PackedSize[i];
    item.inFile = offset <= trailerStart && size <= trailerStart - offset;
    offset += size;
    if (!item.inFile) {
      item.fault = PackError::kShortHeader;
      continue;
    }
    const auto packed = bytes.subspan(item.offset, size);
    if (const auto header = ReadPackedHeader(packed)) {
      item.filterFlag = header->filterFlag;
      item.headerSize = header->unpackedSize64;
    }
    CheckUnpackable(packed, &item.fault);
    item.headerOk =
        item.fault == PackError::kNone && item.headerSize == report.trailer.UnpackedSize[i];
  }
  report.layoutOk = offset == trailerStart;
  return report;
}

}  // namespace

bool PatchFileReport::Passed() const {
  if (!readable || !checksumOk || !layoutOk) return false;
  for (const ItemReport& item : items) {
    if (!item.headerOk) return false;
  }
  return true;
}

PatchFileReport InspectPatchFile(std::string_view path) {
  MappedPatch patch;
  return Inspect(path, patch);
}

PatchExtractResult ExtractPatchFile(
    std::string_view path, std::string_view dir, bool force,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
  PatchExtractResult result;
  MappedPatch patch;
  const PatchFileReport report = Inspect(path, patch);
  if (!report.readable) {
    result.error = report.error;
    return result;
  }
  if (!report.layoutOk) {
    result.error = "the items do not fit between PayloadOffset and the trailer";
    return result;
  }
  if (!report.checksumOk && !force) {
    result.error = "checksum mismatch: the file is damaged";
    return result;
  }
  platform::Env& env = platform::CurrentEnv();
  const std::uint32_t attributes = env.GetAttributes(dir);
  if (attributes == platform::kInvalidAttributes) {
    if (!env.CreateDirectory(dir)) {
      result.error = "cannot create the folder " + std::string(dir);
      return result;
    }
  } else if (!(attributes & platform::kAttrDirectory)) {
    result.error = std::string(dir) + " is not a folder";
    return result;
  }

  struct Progress {
    const std::function<void(std::uint64_t, std::uint64_t)>* callback;
    std::uint64_t before = 0;
    std::uint64_t total = 0;
    int OnProgress(void* marker, std::uint64_t first, std::uint64_t /*second*/) {
      if (marker && *callback) (*callback)(before + first, total);
      return 0;
    }
  } tracker{&progress};
  for (std::uint32_t size : report.trailer.UnpackedSize) tracker.total += size;

  for (std::size_t i = 0; i < kItemCount; ++i) {
    const ItemReport& item = report.items[i];
    const auto packed = patch.Bytes().subspan(item.offset, report.trailer.PackedSize[i]);
    PackError why = PackError::kNone;
    const std::string target = JoinPath(dir, ItemNames[i]);
    const int size = UnpackItemToFile(target, packed,
                                      ProgressHandler::Bind<&Progress::OnProgress>(tracker), &why);
    if (size == 0) {
      result.error = "cannot unpack item " + std::string(ItemNames[i]) + " into " + target + ": " +
                     std::string(PackErrorText(why));
      return result;
    }
    tracker.before += static_cast<std::uint64_t>(size);
    ++result.extracted;
  }
  result.ok = true;
  return result;
}

}  // namespace qor::archive
