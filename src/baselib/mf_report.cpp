// The message texts of the errors a mapped file can meet, shown in the message window.
#include "baselib/mf_report.hpp"

#include <string>

#include "config/cfg.hpp"
#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {

void ShowMappedFileError(int number, std::string_view name) {
  const bool russian = config::Cfg[config::kCfgMsgLang] != 0;
  std::string text;
  if (number == 51) {
    text =
        russian ? std::string("Не задано имя файла "_cp) : std::string("Не задано ім'я файлу "_cp);
  } else if (number == 52) {
    text = (russian ? std::string("Не найден файл "_cp) : std::string("Не знайдений файл "_cp)) +
           std::string(name);
  } else {
    std::string system = platform::CurrentEnv().ErrorText(platform::GetLastError());
    if (system.size() >= 2) system.resize(system.size() - 2);
    text = std::string(name) + "#(" + system + ")";
  }
  messages::OutErr(text, 0);
}

}  // namespace qor::baselib
