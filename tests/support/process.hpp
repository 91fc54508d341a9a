// Test helper: running a program as a child process in a given folder with extra
// environment variables, standard input from /dev/null, and capturing its output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qor::testing {

/// What a finished child process left.
struct ProcessResult {
  int exitCode = -1;  ///< exit status, or -1 when it did not exit normally or was not waited for
  std::string out;    ///< standard output
  std::string err;    ///< standard error
};

/// Runs `program` with `args` in folder `cwd`, with `env` added to (or replacing in) the
/// test's own environment, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd,
                         const std::map<std::string, std::string>& env = {});

}  // namespace qor::testing
