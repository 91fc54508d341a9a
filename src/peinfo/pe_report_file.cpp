// Writing the PE reports to a text file through the base file classes.
#include "baselib/tsfile.hpp"
#include "peinfo/pe_class.hpp"

namespace qor::peinfo {
namespace {

void WriteLines(baselib::TSFile& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) file.WriteCR(line);
}

}  // namespace

void TPE_Class::DataDirToFile(baselib::TSFile& file) const {
  WriteLines(file, DataDirLines());
}

void TPE_Class::SectionsToFile(baselib::TSFile& file) const {
  WriteLines(file, SectionsLines());
}

void TPE_Class::ExportTblToFile(baselib::TSFile& file) const {
  WriteLines(file, ExportTblLines());
}

}  // namespace qor::peinfo
