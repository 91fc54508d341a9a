// The patch driver's own texts and fixed names: the messages it shows and the files and
// folders it looks for.
#pragma once

#include <string_view>

#include "platform/cp1251.hpp"

namespace qor::patch {

using qor::operator""_cp;

/// The patch file, opened by this name in the current directory.
inline constexpr std::string_view kPatchFileName = "patch2100_1.exe";
/// The edition this patch updates, as held at bytes 24..31 of the configuration record.
inline constexpr std::string_view kEdition = "5-2.10.0";
/// The name of the installation's configuration folder.
inline constexpr std::string_view kCfgFolderName = "CFG";
/// The temporary folder in the root of the chosen drive, after the drive letter.
inline constexpr std::string_view kTempFolder = ":\\~qorpack.tmp";

/// No CFG folder up from the current directory, or an installation of another edition.
inline constexpr std::string_view kMsgNoCfg = "Отсутствует папка CFG"_cp;
/// Base\std1 is not there as a file.
inline constexpr std::string_view kMsgNoStd1 = "Отсутствует файл STD1 в папке BASE"_cp;
/// Exe\qor.exe is not there as a file.
inline constexpr std::string_view kMsgNoQorExe = "Отсутствует файл QOR.EXE в папке EXE"_cp;
/// The Rus folder is missing.
inline constexpr std::string_view kMsgNoRus = "Отсутствует папка Rus"_cp;
/// The Ukr folder is missing.
inline constexpr std::string_view kMsgNoUkr = "Отсутствует папка Ukr"_cp;
/// The patch file's checksum differs from its trailer; the file name follows directly.
inline constexpr std::string_view kMsgBadChecksum = "Неверна контрольная сумма файла"_cp;
/// No fixed drive has room for the unpacked items.
inline constexpr std::string_view kMsgNoSpace =
    "Нехватает места на диске для выполнения программы"_cp;
/// An item did not unpack to its recorded size; the item's name follows directly.
inline constexpr std::string_view kMsgUnpackFailed = "Ошибка при распаковке файла "_cp;
/// The final message of a complete run.
inline constexpr std::string_view kMsgDone = "Изменения в ПК QOR5 2.10.0 выполнены"_cp;

}  // namespace qor::patch
