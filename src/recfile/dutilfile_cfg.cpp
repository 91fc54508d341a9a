// Record-file utilities: finding the installation's configuration folder.
#include "baselib/flbsub.hpp"
#include "baselib/flpath.hpp"
#include "messages/exept.hpp"
#include "platform/cp1251.hpp"
#include "recfile/dutilfile.hpp"

namespace qor::recfile {

std::string GetDirCfg() {
  std::string found = baselib::flFindDir(std::string_view("CFG"));
  if (!found.empty()) return found;
  constexpr const char* kDefault = "E:\\QOR3\\CFG\\";
  if (baselib::flDirExists(kDefault)) return kDefault;
  throw messages::TZExcept(0, std::string("Отсутствует директория CFG"_cp));
}

}  // namespace qor::recfile
