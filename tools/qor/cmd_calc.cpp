// Placeholder registration; replaced by the subcommand's implementation.
#include "tools/qor/commands.hpp"

namespace qor::tool {

void AddCalcCommand(CLI::App& /*app*/) {}

}  // namespace qor::tool
