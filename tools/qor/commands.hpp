// Registration of the qor tool's subcommands; each lives in its own cmd_*.cpp.
#pragma once

namespace CLI {
class App;
}

namespace qor::tool {

/// `qor sum FILE`: SumKs words and fmHashSum of a file.
void AddSumCommand(CLI::App& app);
/// `qor path PATH`: the parsed elements of a path.
void AddPathCommand(CLI::App& app);
/// `qor msg N [PARAMS] [--lang ru|uk]`: a catalogue message as the user sees it.
void AddMsgCommand(CLI::App& app);
/// `qor rec ...`: record-file inspection and maintenance.
void AddRecCommand(CLI::App& app);
/// `qor pack SRC DST` and `qor unpack SRC DST`.
void AddPackCommands(CLI::App& app);
/// `qor patch build|verify|extract` under the given `patch` subcommand.
void AddPatchFileCommands(CLI::App& patch);
/// `qor patch apply` under the given `patch` subcommand.
void AddPatchApplyCommand(CLI::App& patch);
/// `qor sample`: a synthetic installation and matching payload items.
void AddSampleCommand(CLI::App& app);
/// `qor pe FILE`: the PE reports.
void AddPeCommand(CLI::App& app);
/// `qor calc FORMULA`: check and evaluate a formula.
void AddCalcCommand(CLI::App& app);

}  // namespace qor::tool
