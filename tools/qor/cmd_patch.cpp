// Placeholder registration; replaced by the subcommand's implementation.
#include "tools/qor/commands.hpp"

namespace qor::tool {

void AddPatchFileCommands(CLI::App& /*patch*/) {}

}  // namespace qor::tool
