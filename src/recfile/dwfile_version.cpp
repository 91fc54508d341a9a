// WFile: the edition check of a composite file's version record, and creat_bf with the
// program's own edition.
#include <string>

#include "config/usqorver.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"

namespace qor::recfile {

int WFile::CompareVersion() {
  WOpen_file(0);
  WRec rec;
  std::string text;
  if (WRead(rec)) text.assign(reinterpret_cast<const char*>(rec.data), rec.len);
  return version.CompareVersion(text.c_str());
}

int creat_bf(std::string_view name, std::uint32_t n) {
  return creat_bf(name, n, config::QORVER);
}

}  // namespace qor::recfile
