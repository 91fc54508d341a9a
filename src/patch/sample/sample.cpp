// The sample generator's frame: sizes per scale, folders, shared contents and the run that
// makes an installation, its items and the Std1Size file.
#include "patch/sample/sample.hpp"

#include <span>
#include <string>

#include "archive/patchbuild.hpp"
#include "baselib/flpath.hpp"
#include "baselib/ourio.hpp"
#include "messages/zmsg.hpp"
#include "patch/sample/sample_parts.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::patch::sample {

SampleSizes SizesFor(Scale scale) {
  SampleSizes s;
  if (scale == Scale::kFull) {
    s.std1 = 169'890'000;
    s.oldExe = 11'600'000;
    s.a2 = 11'900'000;
    s.a3 = 12'100'000;
    s.updateSet = 4'700'000;
    s.appstd = 866'000;
    s.std320 = 1'400'000;
    s.formFile = 420'000;
    s.corrections = 2400;
  } else {
    s.std1 = 1'500'000;
    s.oldExe = 150'000;
    s.a2 = 180'000;
    s.a3 = 200'000;
    s.updateSet = 90'000;
    s.appstd = 30'000;
    s.std320 = 40'000;
    s.formFile = 12'000;
    s.corrections = 60;
  }
  return s;
}

std::string Join(std::string_view dir, std::string_view name) {
  return baselib::AddSlashDir(dir) + std::string(name);
}

void MakeFolders(std::string_view folder) {
  platform::Env& env = platform::CurrentEnv();
  std::string path(folder);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty() || (path.size() == 2 && path[1] == ':')) return;
  const std::uint32_t attributes = env.GetAttributes(path);
  if (attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory)) {
    return;
  }
  if (!baselib::CreateFolderWithParents(path) &&
      platform::GetLastError() != platform::kErrorAlreadyExists) {
    messages::OutSystemError(path);
  }
}

std::vector<SampleRecord> TextRecords(Random& random, std::size_t bytes, std::size_t minLength,
                                      std::size_t maxLength) {
  std::vector<SampleRecord> records;
  std::size_t total = 0;
  while (total < bytes) {
    SampleRecord record;
    record.data = TextRecord(random, minLength, maxLength);
    total += record.data.size() + 7;
    records.push_back(std::move(record));
  }
  return records;
}

void WriteUpdateSet(std::string_view path, Random& random, std::size_t bytes) {
  constexpr std::uint32_t kMembers = 6;
  LogicalFiles files;
  for (std::uint32_t i = 1; i <= kMembers; ++i) {
    const std::string line = "f0" + std::to_string(i) + "0081.std\r\n";
    files[0].push_back({0, std::vector<std::uint8_t>(line.begin(), line.end())});
    files[i] = TextRecords(random, bytes / kMembers, 60, 1800);
  }
  WriteCompositeFile(path, kMembers + 1, {}, files);
}

std::uint64_t FolderBytes(std::string_view folder) {
  baselib::StringList list;
  baselib::GetFileList(Join(folder, ""), "*.*", list, false);
  std::uint64_t total = 0;
  for (const std::string& path : list) {
    auto file =
        platform::CurrentEnv().Open(path, platform::Access::kRead, platform::Share::kReadWrite,
                                    platform::Disposition::kOpenExisting);
    std::uint64_t size = 0;
    if (file && file->GetSize(&size)) total += size;
  }
  return total;
}

SampleResult GenerateSample(const SampleOptions& options) {
  SampleResult result;
  result.installDir = Join(options.outDir, "install");
  result.itemsDir = Join(options.outDir, "items");
  result.std1SizeFile = Join(options.outDir, "std1size.txt");
  MakeFolders(options.outDir);
  baselib::DeleteFolder(result.installDir);
  baselib::DeleteFolder(result.itemsDir);
  MakeFolders(result.installDir);
  MakeFolders(result.itemsDir);

  const SampleSizes sizes = SizesFor(options.scale);
  const Std1Layout std1 = WriteInstallation(result.installDir, options, sizes);
  std::uint64_t appstdSize = 0;
  const std::vector<std::uint8_t> korstd =
      WriteItems(result.itemsDir, options, sizes, std1, appstdSize);

  result.oldStd1Size = std1.size;
  result.std1Size = static_cast<std::uint32_t>(
      archive::UpdatedStd1Size(std1.size, std::span<const std::uint8_t>(korstd), appstdSize));
  const std::string text = std::to_string(result.std1Size) + "\n";
  WriteBytes(result.std1SizeFile, std::vector<std::uint8_t>(text.begin(), text.end()));
  result.installBytes = FolderBytes(result.installDir);
  result.itemBytes = FolderBytes(result.itemsDir);
  return result;
}

}  // namespace qor::patch::sample
