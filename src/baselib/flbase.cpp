// The base file class: open modes, file operations, error numbers and reporting.
#include "baselib/flbase.hpp"

#include <cstring>

#include "baselib/flbsub.hpp"
#include "messages/bsmssg.hpp"
#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {
namespace {

using messages::S_LangTxt;

// Ukrainian first, then Russian; "$" is the file name, "#" a line break.
const S_LangTxt kTexts[] = {
    {1, "Файл $ вже існує. #Перекривать ?"_cp.c_str(),
     "Файл $ уже существует. #Перекрывать ?"_cp.c_str()},
    {50, "Недопустимий режим відкриття файлу $"_cp.c_str(),
     "Недопустимый режим открытия файла $"_cp.c_str()},
    {51, "Не задано ім'я файлу "_cp.c_str(), "Не задано имя файла "_cp.c_str()},
    {52, "Не знайдений файл $"_cp.c_str(), "Не найден файл $"_cp.c_str()},
    {53, "Спроба виконання операції для закритого файлу ($)"_cp.c_str(),
     "Попытка выполнения операции для закрытого файла ($)"_cp.c_str()},
    {54, "Спроба читання після кінця файлу ($)"_cp.c_str(),
     "Попытка чтения после конца файла ($)"_cp.c_str()},
    {55, "Помилка при закритті файлу ($)"_cp.c_str(), "Ошибка при закрытии файла ($)"_cp.c_str()},
    {56, "Помилка при відкритті файлу ($)"_cp.c_str(), "Ошибка при открытии файла ($)"_cp.c_str()},
    {57, "Файл не відкритий для запису або дозапису $"_cp.c_str(),
     "Файл не открыт для записи или дозаписи $"_cp.c_str()},
    {58, "Спроба читання для режиму запису (файл $)"_cp.c_str(),
     "Попытка чтения для режима записи (файл $)"_cp.c_str()},
    {59, "Спроба запису для режимі читання (файл $)"_cp.c_str(),
     "Попытка записи для режиме чтения (файл $)"_cp.c_str()},
    {60, "Спроба позиціювання за межі файлу $"_cp.c_str(),
     "Попытка позиционирования за пределы файла $"_cp.c_str()},
    {0, "???", "???"},
};

}  // namespace

std::span<const S_LangTxt> FlErrorTexts() {
  return kTexts;
}

TFLBase::TFLBase() {
  Close();
}

TFLBase::~TFLBase() {
  if (GIsOpen()) Close();
}

void TFLBase::Close() {
  hFile.reset();
  Flags = 0;
  NumErr = 0;
  FName.clear();
  FMode = efmClosed;
  SetOptions();
}

namespace {

/// What one open mode means: the class of the mode and how the file is opened.
struct ModeOptions {
  EFileMode mode;
  EFileMode currMode;  ///< 0 reading, 1 writing, 5 both
  platform::Access access;
  platform::Share share;
  platform::Disposition disposition;
};

constexpr auto kWriting = static_cast<EFileMode>(1);
constexpr ModeOptions kModeOptions[] = {
    {efmRead, efmRead, platform::Access::kRead, platform::Share::kRead,
     platform::Disposition::kOpenExisting},
    {efmCreate, kWriting, platform::Access::kWrite, platform::Share::kReadWrite,
     platform::Disposition::kCreateNew},
    {efmRewrite, kWriting, platform::Access::kWrite, platform::Share::kReadWrite,
     platform::Disposition::kCreateAlways},
    {efmAppend, kWriting, platform::Access::kReadWrite, platform::Share::kReadWrite,
     platform::Disposition::kOpenExisting},
    {efmReadWrite, efmReadWrite, platform::Access::kReadWrite, platform::Share::kReadWrite,
     platform::Disposition::kOpenExisting},
};

}  // namespace

void ShowFileError(int number, std::uint32_t systemCode, std::string_view name) {
  messages::TBsMssg box;
  box.Lang = messages::LangIF;
  if (number == 0) {
    // A system failure: the system's own text for the code, with the file name.
    box.CreateTextSys(messages::LangIF, systemCode, name);
  } else {
    const char* tmpl = S_LangTxt::Find(kTexts, number, 0, messages::LangIF == 0 ? 0 : 1);
    if (tmpl) {
      box.CreateTextWhole(tmpl, name);
    } else {
      box.CreateTextArr(messages::LangIF, number, kTexts, name);
    }
  }
  box.OutMssgErr();
}

bool TFLBase::SetOptions() {
  for (const ModeOptions& o : kModeOptions) {
    if (o.mode != FMode) continue;
    FCurrMode = o.currMode;
    Access = o.access;
    Share = o.share;
    Disposition = o.disposition;
    return true;
  }
  // efmClosed, and every invalid value: no access at all.
  FCurrMode = efmClosed;
  Access = platform::Access::kRead;
  Share = platform::Share::kNone;
  Disposition = platform::Disposition::kOpenExisting;
  return false;
}

bool TFLBase::CanRead() const {
  return FCurrMode != efmClosed && (static_cast<std::uint32_t>(Access) &
                                    static_cast<std::uint32_t>(platform::Access::kRead)) != 0;
}

bool TFLBase::CanWrite() const {
  return FCurrMode != efmClosed && (static_cast<std::uint32_t>(Access) &
                                    static_cast<std::uint32_t>(platform::Access::kWrite)) != 0;
}

std::int32_t TFLBase::OutErr(int number) {
  const std::uint32_t code =
      number != 0 ? kFlErrBase + static_cast<std::uint32_t>(number) : platform::GetLastError();
  NumErr = static_cast<std::int32_t>(code);
  SetFlag(kIsErr, true);
  if (GIsThrow()) throw messages::TZExcept(NumErr, FName);
  ShowFileError(number, code, FName);
  return NumErr;
}

bool TFLBase::Open(std::string_view name, EFileMode mode) {
  if (name.empty()) return Open("", 0, mode);
  return Open(name.data(), name.size() > 0x7FFFFFFF ? -1 : static_cast<int>(name.size()), mode);
}

bool TFLBase::Open(const char* name, int length, EFileMode mode) {
  // 1. A fresh start; a file still attached is closed (which also clears IsThrow).
  SetFlag(kIsOpen, false);
  SNumErr(0);
  if (hFile) Close();
  // 2. The name: at most kMaxFName bytes, ending at a zero byte.
  std::size_t size = 0;
  bool nameOk = name != nullptr && length >= 0;
  if (nameOk) {
    if (length == 0) {
      size = std::strlen(name);
    } else {
      const void* zero = std::memchr(name, 0, static_cast<std::size_t>(length));
      size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name)
                  : static_cast<std::size_t>(length);
    }
    nameOk = size > 0 && size <= kMaxFName;
  }
  if (!nameOk) {
    FName.clear();  // the message must not name an earlier file
    OutErr(kFlErrName);
    return false;
  }
  // 3. Name, mode, options.
  FName.assign(name, size);
  SetFlag(kIsExists, false);
  FMode = mode;
  if (!SetOptions()) {
    OutErr(kFlErrMode);
    return false;
  }
  // 4. Existence, unless the file is created or truncated anyway.
  if (Disposition != platform::Disposition::kCreateAlways) {
    if (flFileExists(std::string_view(FName))) SetFlag(kIsExists, true);
    if (!GIsExists() && Disposition == platform::Disposition::kOpenExisting) {
      if (FMode == efmAppend) {
        Disposition = platform::Disposition::kCreateNew;
      } else {
        OutErr(kFlErrNotFound);
        return false;
      }
    }
    if (GIsExists() && Disposition == platform::Disposition::kCreateNew) {
      messages::TBsMssg box;
      box.Lang = messages::LangIF;
      const char* question =
          S_LangTxt::Find(kTexts, kFlErrReplace, 0, messages::LangIF == 0 ? 0 : 1);
      box.CreateTextWhole(question ? question : "", FName);
      if (!box.IsDeleteFile()) return false;  // declined: no error
      if (!platform::CurrentEnv().DeleteFile(FName)) {
        OutErr(0);  // the reason the old file stays, not a later "file exists"
        return false;
      }
      SetFlag(kIsExists, false);
    }
  }
  // 5. The handle.
  hFile =
      platform::CurrentEnv().Open(FName, Access, Share, Disposition, platform::kOpenSequentialScan);
  if (!hFile) {
    OutErr(0);
    return false;
  }
  // 6. Open; an appended file is positioned at its end (writing from the start would
  // overwrite it, so a failed positioning fails the open).
  if (FMode == efmAppend && !hFile->Seek(0, platform::SeekFrom::kEnd, nullptr)) {
    OutErr(0);
    hFile.reset();
    return false;
  }
  SetFlag(kIsOpen, true);
  return true;
}

void TFLBase::ShFile(std::unique_ptr<platform::File> file) {
  if (GIsOpen() && !GIsForeign()) Close();
  hFile = std::move(file);
  SetFlag(kIsOpen, true);
  SetFlag(kIsForeign, true);
}

std::uint32_t TFLBase::Read(void* buffer, std::uint32_t count) {
  if (!hFile || count == 0) return 0;
  if (!CanRead()) {
    OutErr(kFlErrReadMode);
    return 0;
  }
  std::uint32_t done = 0;
  if (!hFile->Read(buffer, count, &done)) OutErr(0);
  return done;
}

std::uint32_t TFLBase::Read(std::uint32_t position, void* buffer, std::uint32_t count) {
  if (!hFile || count == 0) return 0;
  if (!CanRead()) {
    OutErr(kFlErrReadMode);
    return 0;
  }
  if (!MoveTo(position)) return 0;
  return Read(buffer, count);
}

std::uint32_t TFLBase::Write(const void* buffer, std::uint32_t count) {
  if (!hFile || count == 0) return 0;
  if (!CanWrite()) {
    OutErr(kFlErrWriteMode);
    return 0;
  }
  std::uint32_t done = 0;
  if (!hFile->Write(buffer, count, &done)) OutErr(0);
  return done;
}

std::uint32_t TFLBase::Write(std::uint32_t position, const void* buffer, std::uint32_t count) {
  if (!hFile || count == 0) return 0;
  if (!CanWrite()) {
    OutErr(kFlErrWriteMode);
    return 0;
  }
  if (!MoveTo(position)) return 0;
  return Write(buffer, count);
}

bool TFLBase::MoveTo(std::uint32_t position) {
  const bool moved = position == kAtEnd
                         ? hFile->Seek(0, platform::SeekFrom::kEnd, nullptr)
                         : hFile->Seek(position, platform::SeekFrom::kBegin, nullptr);
  if (!moved) OutErr(0);
  return moved;
}

std::int64_t TFLBase::Seek(std::int32_t offset, int origin) {
  if (!hFile) return 0;
  if (origin < 0 || origin > 2) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    OutErr(0);
    return -1;
  }
  std::uint64_t position = 0;
  if (!hFile->Seek(offset, static_cast<platform::SeekFrom>(origin), &position)) {
    OutErr(0);
    return -1;
  }
  return static_cast<std::int64_t>(position);
}

std::uint64_t TFLBase::GetLen() {
  if (!hFile) return 0;
  std::uint64_t size = 0;
  if (!hFile->GetSize(&size)) {
    OutErr(0);
    return 0;
  }
  return size;
}

bool TFLBase::Flash() {
  if (!hFile) return false;
  if (!CanWrite()) {
    OutErr(kFlErrWriteMode);
    return false;
  }
  if (!hFile->Flush()) {
    OutErr(0);
    return false;
  }
  return true;
}

}  // namespace qor::baselib
