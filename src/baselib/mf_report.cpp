// The message window for errors of mapped files: the same texts and window as the base
// file classes.
#include "baselib/mf_report.hpp"

#include <string>

#include "baselib/flbase.hpp"
#include "messages/bsmssg.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {

void ShowMappedFileError(int number, std::string_view name) {
  messages::TBsMssg box;
  box.Lang = messages::LangIF;
  if (number == 0) {
    box.CreateTextSys(messages::LangIF, platform::GetLastError(), name);
  } else {
    const char* tmpl =
        messages::S_LangTxt::Find(FlErrorTexts(), number, 0, messages::LangIF == 0 ? 0 : 1);
    if (tmpl) {
      box.CreateTextWhole(tmpl, name);
    } else {
      box.CreateTextArr(messages::LangIF, number, FlErrorTexts(), name);
    }
  }
  box.OutMssgErr();
}

}  // namespace qor::baselib
