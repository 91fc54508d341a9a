// `qor patch apply FILE --dir DIR`: the patch's whole run in-process, unattended.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "patch/run_patch.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "platform/ui/application.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

struct ApplyArgs {
  std::string file;
  std::string dir;
};

/// `path` made independent of the current directory.
std::string Absolute(platform::Env& env, const std::string& path) {
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (hasDrive && path.size() >= 3 && (path[2] == '\\' || path[2] == '/')) return path;
  std::string cwd;
  if (!env.GetCurrentDirectory(&cwd)) return path;
  if (rooted) return cwd.substr(0, 2) + path;  // the current drive
  if (hasDrive) return path;                   // relative to another drive: left as given
  if (!cwd.empty() && cwd.back() != '\\') cwd += '\\';
  return cwd + path;
}

void RunApply(const ApplyArgs& args) {
  platform::Env& env = platform::CurrentEnv();
  const std::string file = Absolute(env, FromArg(args.file));
  const std::string dir = FromArg(args.dir);
  std::string previous;
  const bool havePrevious = env.GetCurrentDirectory(&previous);
  if (!env.SetCurrentDirectory(dir)) {
    const std::string why = SystemErrorLine(platform::GetLastError());
    PrintError("qor patch apply: cannot start in " + dir + ": " + why);
    throw ExitCode{2};
  }
  platform::ui::Application app;
  const patch::RunOutcome outcome = patch::RunPatch(app, file);
  if (havePrevious) env.SetCurrentDirectory(previous);
  switch (outcome) {
    case patch::RunOutcome::kUpdated:
      return;
    case patch::RunOutcome::kStopped:
      throw ExitCode{1};
    case patch::RunOutcome::kFailed:
    case patch::RunOutcome::kNotRun:
      throw ExitCode{2};
  }
}

}  // namespace

void AddPatchApplyCommand(CLI::App& patch) {
  auto args = std::make_shared<ApplyArgs>();
  CLI::App* cmd = patch.add_subcommand(
      "apply",
      "Run a patch file against an installation without its window: the same checks, "
      "unpacking and update steps as the patch program started in DIR; its messages are "
      "printed. Exit 0 after the final message, 1 after a check's message, 2 after an error");
  cmd->add_option("FILE", args->file, "The patch file (read from here, whatever its name)")
      ->required();
  cmd->add_option("--dir", args->dir,
                  "The folder the patch is started in (the installation or a folder inside "
                  "it), as a path of the drive table")
      ->required();
  cmd->callback([args] { RunApply(*args); });
}

}  // namespace qor::tool
