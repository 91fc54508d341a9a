// Sample files written through the platform and the record-file library.
#include "patch/sample/sample_records.hpp"

#include <stdexcept>

#include "messages/zmsg.hpp"
#include "platform/env.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"

namespace qor::patch::sample {

void WriteBytes(std::string_view path, const std::vector<std::uint8_t>& bytes) {
  auto file = platform::CurrentEnv().Open(path, platform::Access::kWrite, platform::Share::kRead,
                                          platform::Disposition::kCreateAlways);
  if (!file) messages::OutSystemError(path);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto chunk =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    std::uint32_t done = 0;
    if (!file->Write(bytes.data() + at, chunk, &done) || done != chunk) {
      messages::OutSystemError(path);
    }
    at += chunk;
  }
}

void WriteSimpleFile(std::string_view path, const std::vector<SampleRecord>& records) {
  std::size_t i = 0;
  WriteSimpleFile(path,
                  [&](SampleRecord& record) {
                    if (i == records.size()) return false;
                    record = records[i++];
                    return true;
                  },
                  {});
}

std::uint64_t WriteSimpleFile(
    std::string_view path, const std::function<bool(SampleRecord&)>& next,
    const std::function<void(std::uint32_t, const SampleRecord&)>& written) {
  std::uint64_t size = 0;
  {
    recfile::WFile file(path, recfile::zfmRewrite);
    SampleRecord record;
    while (next(record)) {
      if (record.data.empty() || record.data.size() > recfile::UseLenRec) {
        throw std::invalid_argument("sample record of a length the format refuses");
      }
      const std::uint32_t address = file.WWrite(
          record.type, static_cast<std::uint16_t>(record.data.size()), record.data.data());
      if (written) written(address, record);
    }
    size = file.Written() + 8;  // the end marker follows when the file is closed
  }
  return size;
}

void WriteCompositeFile(std::string_view path, std::uint32_t count, std::string_view edition,
                        const LogicalFiles& files) {
  recfile::creat_bf(path, count, edition);
  recfile::WFile file(path);
  for (const auto& [number, records] : files) {
    file.WCreat_file(number);
    for (const SampleRecord& record : records) {
      file.WWrite(record.type, static_cast<std::uint16_t>(record.data.size()), record.data.data());
    }
    file.WClose_file(number, true);
  }
}

}  // namespace qor::patch::sample
