// Record-file utilities: copies, fresh composite files, unused space and compaction.
#include "recfile/dutilfile.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dpath.hpp"
#include "recfile/rtext.hpp"

namespace qor::recfile {

void RaiseAsSystemError(const messages::ZError& error) {
  if (error.Number() == messages::kMsgOwnText || error.Number() == messages::kMsgSilent)
    throw error;
  throw messages::ZError(messages::creat_msg(error.Message(), error.Number()),
                         messages::kMsgOwnText);
}

void DCopyFile(std::string_view source, std::string_view target) {
  const std::string from = GetRealName(source);
  const std::string to = GetRealName(target);
  if (!platform::CurrentEnv().CopyFile(from, to, false)) messages::OutSystemError(from + "=>" + to);
}

int copy_file(WFile& source, WFile& target, std::uint32_t i, std::uint32_t j) {
  if (!source.IsComposite() || !target.IsComposite()) {
    throw messages::ZError(Cat("При копировании логических файлов "_cp, source.FileName(),
                               " или "_cp, target.FileName(), " не составной"_cp),
                           0);
  }
  try {
    WRec rec;
    source.WOpen_file(i);
    target.WCreat_file(j);
    while (source.WRead(rec)) target.WWrite(rec);
    target.WClose_file(j, true);
  } catch (const messages::ZError& error) {
    // Abandon the half-written logical file; the target keeps its old one.
    if (target.Creating() != EmptyAdr) {
      try {
        target.WClose_file(target.Creating(), false);
      } catch (const messages::ZError&) {
      }
    }
    RaiseAsSystemError(error);
  }
  return 0;
}

namespace {

void WriteAll(SFile& file, const std::vector<std::uint8_t>& bytes) {
  file.SWrite(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void CheckCount(std::uint32_t n) {
  if (std::uint64_t{n} * 16 + 8 > 0xFFFFFFFFu) throw messages::ZError(std::to_string(n), 11);
}

}  // namespace

int creat_bf(std::string_view name, std::uint32_t n, std::string_view edition) {
  CheckCount(n);
  try {
    std::string realName;
    {
      SFile file(name, zfmCreate);
      realName = file.Name();
      // The table, then an empty logical file (its end marker) for each entry.
      std::vector<std::uint8_t> bytes = EncodeHeader(16 * n + 8, n);
      for (std::uint32_t i = 0; i < n; ++i) {
        EncodeLogInfo(bytes, i, 8 * n + 8 + 8 * i, LenEof);
        bytes.insert(bytes.end(), kEofRecord.begin(), kEofRecord.end());
      }
      WriteAll(file, bytes);
      file.Close();
    }
    if (!edition.empty() && n > 0) {
      WFile wf(realName);
      wf.WCreat_file(0);
      wf.WWrite(std::uint8_t{0}, static_cast<std::uint16_t>(edition.size()), edition.data());
      wf.WClose_file(0, true);
    }
  } catch (const messages::ZError& error) {
    RaiseAsSystemError(error);
  }
  return 0;
}

int creat_bfsp(std::string_view name, std::uint32_t n) {
  CheckCount(n);
  try {
    SFile file(name, zfmCreate);
    WriteAll(file, EncodeHeader(0, n));
    file.Close();
  } catch (const messages::ZError& error) {
    RaiseAsSystemError(error);
  }
  return 0;
}

namespace {

// Percentage of unused space in the data area of the open composite file `file`.
int UnusedShare(const WFile& file) {
  const WHeader& h = file.Header();
  const double data = static_cast<double>(h.dataEnd) - 8.0 - 8.0 * h.count;
  if (data <= 0) return 0;
  double used = 0;
  for (std::uint32_t i = 0; i < h.count; ++i) used += file.LogInfo(i).length;
  return 100 - static_cast<int>(std::trunc(used * 100.0 / data));
}

}  // namespace

int def_unused(std::string_view name) {
  try {
    WFile file(name, true);
    return UnusedShare(file);
  } catch (const messages::ZError& error) {
    messages::OutErr(error);
    return 0;
  }
}

int compress_bf(std::string_view name, int threshold) {
  std::string workName;
  auto& env = platform::CurrentEnv();
  try {
    std::string realName;
    {
      std::optional<WFile> opened;
      try {
        opened.emplace(name, true);
      } catch (const messages::ZError& error) {
        // As def_unused: the error is shown and the file counts as having no unused space.
        messages::OutErr(error);
        if (threshold > 0) return 0;
        throw;
      }
      WFile& source = *opened;
      if (UnusedShare(source) < threshold) return 0;
      realName = source.FileName();
      workName = realName + "$";
      const std::uint32_t count = source.Header().count;
      if (FileExists(workName) && !env.DeleteFile(workName)) messages::OutSystemError(workName);
      creat_bfsp(workName, count);

      SFile work(workName, zfmReadWrite);
      std::vector<WLogInfo> table(count);
      std::uint64_t offset = 8 + 8 * std::uint64_t{count};
      work.Seek(static_cast<std::int64_t>(offset));
      WRec rec;
      std::uint8_t head[kPrefixLen];
      for (std::uint32_t i = 0; i < count; ++i) {
        table[i].start = static_cast<std::uint32_t>(offset);
        source.WOpen_file(i);
        for (;;) {
          const bool live = source.WRead(rec);
          const RecPrefix prefix =
              live ? RecPrefix{rec.type, EmptyAdr, rec.len} : RecPrefix{0, EmptyAdr, 1};
          const std::uint8_t* data = live ? rec.data : &kEofRecord[7];
          if (offset + kPrefixLen + prefix.len > 0xFFFFFFFFu) {
            throw messages::ZError(workName + "|" + std::to_string(offset), 10);
          }
          EncodePrefix(head, prefix);
          work.SWrite(head, kPrefixLen);
          work.SWrite(data, prefix.len);
          table[i].length += kPrefixLen + prefix.len;
          offset += kPrefixLen + prefix.len;
          if (!live) break;
        }
      }
      std::vector<std::uint8_t> bytes = EncodeHeader(static_cast<std::uint32_t>(offset), count);
      for (std::uint32_t i = 0; i < count; ++i) {
        EncodeLogInfo(bytes, i, table[i].start, table[i].length);
      }
      work.Seek(0);
      work.SWrite(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      // The finished copy is on disk before it replaces the original.
      work.Sync();
      work.Close();
    }
    // One step: the name always holds either the old or the new file.
    if (!env.MoveFile(workName, realName, true))
      messages::OutSystemError(workName + "=>" + realName);
  } catch (const messages::ZError& error) {
    if (!workName.empty() && FileExists(workName)) env.DeleteFile(workName);
    RaiseAsSystemError(error);
  }
  return 0;
}

}  // namespace qor::recfile
