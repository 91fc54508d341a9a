// The system message texts of a Russian Windows for the error numbers this layer sets.
#include <string_view>

#include "platform/cp1251.hpp"
#include "platform/errors.hpp"
#include "platform/posix_internal.hpp"

namespace qor::platform::posix {
namespace {

using qor::operator""_cp;

struct ErrorTextEntry {
  std::uint32_t code;
  std::string_view text;  // 1251, without the closing CR LF
};

constexpr ErrorTextEntry kTexts[] = {
    {kErrorSuccess, "Операция успешно завершена."_cp},
    {kErrorInvalidFunction, "Неверная функция."_cp},
    {kErrorFileNotFound, "Не удается найти указанный файл."_cp},
    {kErrorPathNotFound, "Системе не удается найти указанный путь."_cp},
    {kErrorTooManyOpenFiles, "Системе не удается открыть файл."_cp},
    {kErrorAccessDenied, "Отказано в доступе."_cp},
    {kErrorInvalidHandle, "Неверный дескриптор."_cp},
    {kErrorNotEnoughMemory, "Недостаточно памяти для обработки команды."_cp},
    {kErrorInvalidDrive, "Системе не удается найти указанный диск."_cp},
    {kErrorNotSameDevice, "Системе не удается переместить файл на другой диск."_cp},
    {kErrorNoMoreFiles, "Больше файлов нет."_cp},
    {kErrorWriteProtect, "Носитель защищен от записи."_cp},
    {kErrorNotReady, "Устройство не готово."_cp},
    {kErrorGenFailure, "Присоединенное к системе устройство не работает."_cp},
    {kErrorSharingViolation,
     "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."_cp},
    {kErrorHandleEof, "Достигнут конец файла."_cp},
    {kErrorNotSupported, "Такой запрос не поддерживается."_cp},
    {kErrorBadNetPath, "Не найден сетевой путь."_cp},
    {kErrorFileExists, "Файл существует."_cp},
    {kErrorInvalidParameter, "Параметр задан неверно."_cp},
    {kErrorDiskFull, "Недостаточно места на диске."_cp},
    {kErrorInvalidName, "Синтаксическая ошибка в имени файла, имени папки или метке тома."_cp},
    {kErrorNegativeSeek, "Попытка переместить указатель на файл перед началом файла."_cp},
    {kErrorDirNotEmpty, "Папка не пуста."_cp},
    {kErrorBusy, "Требуемый ресурс занят."_cp},
    {kErrorAlreadyExists, "Невозможно создать файл, так как он уже существует."_cp},
    {kErrorFilenameExcedRange, "Имя файла или его расширение имеет недопустимую длину."_cp},
    {kErrorDirectory, "Неверно задано имя папки."_cp},
    {kErrorFileInvalid,
     "Том для файла был изменен извне, поэтому открытый файл стал недействительным."_cp},
    {kErrorIoDevice, "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве."_cp},
    {kErrorCantResolveFilename, "Имя файла не может быть разрешено системой."_cp},
};

}  // namespace

std::string RussianErrorText(std::uint32_t code) {
  for (const ErrorTextEntry& entry : kTexts) {
    if (entry.code == code) {
      std::string text(entry.text);
      text += "\r\n";
      return text;
    }
  }
  return {};
}

}  // namespace qor::platform::posix
