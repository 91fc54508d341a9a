// The update steps: replacing files by items, patching Base\std1, clearing the flags of the
// adm record files, installing the executable and refilling the knowledge files.
#include <memory>
#include <stdexcept>
#include <string>

#include "baselib/ourio.hpp"
#include "config/cfg.hpp"
#include "messages/exept.hpp"
#include "messages/zmsg.hpp"
#include "patch/expatch210_1.hpp"
#include "patch/journaled_changes.hpp"
#include "patch/run_patch.hpp"
#include "recfile/dsfile.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"

namespace qor::patch {
namespace {

using qor::operator""_cp;

/// The simple record files replaced by items 9 to 16, in this order.
constexpr std::string_view kFormFiles[] = {
    "Rus\\Frg_Std\\f010081.std", "Rus\\Frg_Std\\f020081.std", "Rus\\Frg_Std\\f040081.std",
    "Rus\\Frg_Std\\f050081.std", "Ukr\\Frg_Std\\f010081.std", "Ukr\\Frg_Std\\f020081.std",
    "Ukr\\Frg_Std\\f040081.std", "Ukr\\Frg_Std\\f050081.std",
};
constexpr std::size_t kFirstFormItem = 9;

/// The adm record files whose logical file 1 loses its flags; the last two only in the
/// variant with the LPD folders.
constexpr std::string_view kAdmFiles[] = {
    "Rus\\LSS\\admss.rus", "Ukr\\LSS\\admss.ukr", "Rus\\LDC\\admdc.rus",
    "Ukr\\LDC\\admdc.ukr", "Rus\\LPD\\admpd.rus", "Ukr\\LPD\\admpd.ukr",
};
constexpr std::size_t kAdmFilesWithoutLpd = 4;

/// Logical files of the record files touched by the steps.
constexpr std::uint32_t kAdmLogicalFile = 1;
constexpr std::uint32_t kKbLogicalFile = 3;
constexpr std::uint32_t kDopRussian = 40;
constexpr std::uint32_t kDopUkrainian = 41;

/// The flag bit: bit 0 of the 32-bit word at data bytes 5..8 lies in data byte 5.
constexpr std::size_t kFlagByte = 5;

}  // namespace

void Tfpatch210::ApplyUpdate() {
  const std::string std1 = RootDir + "Base\\std1";
  std::uint64_t size = 0;
  {
    recfile::SFile file(std1, recfile::zfmRead);
    size = file.Size();
    file.Close();
  }
  if (size == Std1Size) return;  // this patch has already been applied
  if (!journaled_) {
    ApplySteps(std1);
    return;
  }
  JournaledChanges journal(RootDir);
  changes_ = &journal;
  try {
    ApplySteps(std1);
    journal.Commit();
  } catch (...) {
    changes_ = &PlainInstallChanges();
    RollBack(journal);
    throw;
  }
  changes_ = &PlainInstallChanges();
}

void Tfpatch210::RollBack(JournaledChanges& journal) {
  try {
    journal.Rollback();
    undone_ = Undone::kRestored;
  } catch (const messages::ZError& error) {
    // Shown as the entry point shows the update's own error: composed, "#" as line breaks.
    undone_ = Undone::kPending;
    undoError_ = DisplayText(error);
  } catch (const std::exception& error) {
    undone_ = Undone::kPending;
    undoError_ = error.what();
  } catch (...) {
    undone_ = Undone::kPending;
    undoError_.clear();
  }
}

void Tfpatch210::ApplySteps(const std::string& std1) {
  auto replace = [this](std::size_t item, std::string_view destination) {
    changes_->ReplaceFile(ItemPath[item], RootDir + std::string(destination));
  };
  replace(0, "Rus\\Updt\\Updt.016");
  replace(1, "Ukr\\Updt\\Updt.016");
  MergeStd1(std1, ItemPath[archive::kKorstdItem], ItemPath[archive::kAppstdItem], *changes_);
  replace(5, "Rus\\Frg_Std\\ф320.std"_cp);
  replace(6, "Ukr\\Frg_Std\\ф320.std"_cp);
  for (std::size_t i = 0; i < std::size(kFormFiles); ++i)
    replace(kFirstFormItem + i, kFormFiles[i]);

  if (config::Cfg[config::kCfgVariant] == 0) {
    ClearAdmFlags(false);
    ReplaceExecutable(TempDir + "\\a2", RootDir + "exe\\qor.exe", *changes_);
  } else {
    ClearAdmFlags(true);
    ReplaceExecutable(TempDir + "\\a3", RootDir + "exe\\qor.exe", *changes_);
    CopyKbFiles(RootDir + "Rus\\LPD\\", true);
    CopyKbFiles(RootDir + "Ukr\\LPD\\", false);
  }
}

void Tfpatch210::ClearAdmFlags(bool withLpd) {
  const std::size_t count = withLpd ? std::size(kAdmFiles) : kAdmFilesWithoutLpd;
  for (std::size_t i = 0; i < count; ++i) ClearRecordFlags(RootDir + std::string(kAdmFiles[i]));
}

void Tfpatch210::ClearRecordFlags(std::string_view path) {
  std::unique_ptr<recfile::WFile> file;
  std::uint32_t cursor = 0;
  try {
    file = std::make_unique<recfile::WFile>(path);
    file->WOpen_file(kAdmLogicalFile, cursor);
  } catch (...) {
    // A file that is missing or cannot be opened is skipped without a message.
    try {
      if (file) file->Close();
    } catch (...) {
    }
    return;
  }
  changes_->BeforeEdit(path);
  // A damaged record ends or skips as the step always did; a failure of the system (a
  // read or write refused, a full disk) fails the update, which is then undone, instead
  // of leaving a flag set behind a success message.
  for (;;) {
    try {
      if (!file->WRead(Rec, cursor)) break;
    } catch (const messages::ZError& error) {
      if (error.Number() == messages::kMsgOwnText) throw;
      break;  // the cursor cannot move past a record it cannot read: the file is done
    }
    const std::uint32_t address = file->RecordAddress();
    if (Rec.len > kFlagByte) Rec.data[kFlagByte] &= static_cast<std::uint8_t>(~1u);
    try {
      file->WUpdate(address, Rec);
    } catch (const messages::ZError& error) {
      if (error.Number() == messages::kMsgOwnText) throw;
      // The record keeps its flag; the next one is tried.
    }
  }
  // Closing writes what is still buffered: its failure fails the update like the others.
  try {
    file->Close();
  } catch (const messages::ZError& error) {
    if (error.Number() == messages::kMsgOwnText) throw;
  }
}

void Tfpatch210::CopyKbFiles(std::string_view folder, bool russian) {
  if (!DopFile) throw std::logic_error("CopyKbFiles: dop.qor is not open");
  baselib::StringList list;
  baselib::GetFileList(folder, "*.*", list, false);
  for (const std::string& entry : list) {
    const std::size_t slash = entry.find_last_of('\\');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(entry)
                                      : std::string_view(entry).substr(slash + 1);
    if (name.find("kb3") == std::string_view::npos) continue;
    recfile::WFile file(entry);
    file.WOpen_file(kKbLogicalFile);
    if (!file.WRead(Rec)) continue;  // an empty logical file 3 has no record to test
    if (Rec.len < 3 || Rec.data[1] != 0 || Rec.data[2] != 0) continue;
    changes_->BeforeEdit(entry);
    recfile::copy_file(*DopFile, file, russian ? kDopRussian : kDopUkrainian, kKbLogicalFile);
  }
}

void ReplaceExecutable(std::string_view source, std::string_view target, InstallChanges& changes) {
  changes.ReplaceFile(source, target);
}

}  // namespace qor::patch
