// `qor path PATH`: the elements fstParserPath finds in a path.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "baselib/bspath.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

// One element line: label, length and the element's text in quotes.
void Element(const char* label, int length, std::string_view text) {
  PrintLine(std::string(label) + std::to_string(length) + " \"" + std::string(text) + "\"");
}

// The flags byte in hexadecimal with the names of its set bits.
std::string Flags(const baselib::SD_Path& p) {
  std::string line = "flags: 0x" + Hex(p.flags, 2);
  if (p.RIsErr()) {
    line += " IsErr (error " + std::to_string(p.RNErr()) +
            (p.RNErr() == baselib::kPathErrLongExt ? ": extension above 15 characters)"
                                                   : ": element above 255 characters)");
  }
  if (p.RIsPoint()) line += " IsPoint";
  if (p.RIsDrv()) line += " IsDrv";
  return line;
}

void Run(const std::string& argument) {
  const std::string path = FromArg(argument);
  const baselib::SD_Path p = baselib::fstParserPath(path);
  PrintLine("path:  \"" + path + "\"");

  if (p.RIsErr()) {
    // Offsets are not given for such a path: the lengths alone.
    PrintLine("drive: " + std::to_string(p.RlnDrv()));
    PrintLine("dir:   " + std::to_string(p.RlnDir()));
    PrintLine("name:  " + std::to_string(p.RlnName()));
    PrintLine(Flags(p));
    return;
  }
  const std::string_view text = path;
  auto cut = [&text](int at, int length) {
    return text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
  };
  Element("drive: ", p.RlnDrv(), cut(0, p.RlnDrv()));
  Element("dir:   ", p.RlnDir(), cut(p.RofDir(), p.RlnDir()));
  Element("name:  ", p.RlnName(), cut(p.RofName(), p.RlnName()));
  Element("ext:   ", p.RlnExt(), cut(p.RofExt(), p.RlnExt()));
  PrintLine(Flags(p));
}

}  // namespace

void AddPathCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand(
      "path",
      "Print the elements the path parser finds in a Windows path: drive, directory, name and "
      "extension (lengths without separators, and texts), and the flags byte");
  auto path = std::make_shared<std::string>();
  cmd->add_option("PATH", *path, "The path, for example C:\\dir\\name.ext")->required();
  cmd->callback([path] { Run(*path); });
}

}  // namespace qor::tool
