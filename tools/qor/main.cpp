// The qor tool: one program with subcommands for the people who build, ship and support
// patches and installations.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/qor/commands.hpp"
#include "tools/qor/output.hpp"

int main(int argc, char** argv) {
  CLI::App app{
      "qor - tools for QOR5 patches, installations and record files.\n"
      "Builds, checks and applies the 2.10.0 update patch and inspects the product's files.",
      "qor"};
  app.set_version_flag("--version", std::string("qor 2.10.0 (patch edition 5-2.10.0)"));
  app.require_subcommand(1);

  qor::tool::AddSumCommand(app);
  qor::tool::AddPathCommand(app);
  qor::tool::AddMsgCommand(app);
  qor::tool::AddRecCommand(app);
  qor::tool::AddPackCommands(app);
  CLI::App* patch = app.add_subcommand("patch", "Build, check, unpack and apply patch files");
  patch->require_subcommand(1);
  qor::tool::AddPatchFileCommands(*patch);
  qor::tool::AddPatchApplyCommand(*patch);
  qor::tool::AddSampleCommand(app);
  qor::tool::AddPeCommand(app);
  qor::tool::AddCalcCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const qor::tool::ExitCode& e) {
    return e.code;
  }
  return 0;
}
