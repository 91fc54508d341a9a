// `qor pe FILE`: the data-directory, section and export reports of a 32-bit PE image.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "peinfo/pe_class.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

struct PeOptions {
  std::string file;
  bool dirs = false;
  bool sections = false;
  bool exports = false;
  bool sort = false;
};

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) PrintLine(line);
}

void RunPe(const PeOptions& o) {
  const std::string name = FromArg(o.file);
  peinfo::TPE_Class pe;
  pe.Open(name);
  if (!pe.GBase()) {
    const std::string reason = SystemErrorLine(platform::GetLastError());
    PrintError("qor pe: cannot read " + name + (reason.empty() ? "" : ": " + reason));
    throw ExitCode{1};
  }
  if (pe.GSignKind() != peinfo::kSigPe) {
    PrintError("qor pe: " + name + " has no PE signature (kind " + std::to_string(pe.GSignKind()) +
               "); its headers are read as PE32 all the same");
  }
  if (o.sort) pe.SortExpList();
  const bool all = !o.dirs && !o.sections && !o.exports;
  if (all || o.dirs) PrintLines(pe.DataDirLines());
  if (all || o.sections) PrintLines(pe.SectionsLines());
  if (all || o.exports) PrintLines(pe.ExportTblLines());
  pe.Close();
}

}  // namespace

void AddPeCommand(CLI::App& app) {
  auto options = std::make_shared<PeOptions>();
  CLI::App* cmd = app.add_subcommand(
      "pe",
      "Print the reports of a 32-bit PE image (program or library): its data directories,\n"
      "its sections and its exported functions, in the product's fixed report layout.\n"
      "Without a report option all three are printed.");
  cmd->add_option("FILE", options->file,
                  "The image; a Windows path (drives from QOR_DRIVES) or a relative name")
      ->required();
  cmd->add_flag("--dirs", options->dirs, "Print the data-directory report");
  cmd->add_flag("--sections", options->sections, "Print the section report");
  cmd->add_flag("--exports", options->exports, "Print the export report");
  cmd->add_flag("--sort", options->sort,
                "Sort the exports by address first, deriving each function's length and "
                "checksum");
  cmd->callback([options] { RunPe(*options); });
}

}  // namespace qor::tool
