// Runs the built qor tool from a test and captures what it printed and its exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qor::testing {

/// The outcome of one run of the tool.
struct ToolRun {
  int code = -1;       ///< exit code, -1 when it did not exit normally
  std::string output;  ///< standard output and standard error together
};

/// True when the tests know where the tool is (ctest sets QOR_BIN_DIR).
inline bool HaveTool() {
  return std::getenv("QOR_BIN_DIR") != nullptr;
}

/// `text` quoted for the shell as one word.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

/// Runs `qor ARGS` (ARGS already quoted for the shell) with no standard input;
/// `environment` is put before the command ("NAME='value' ...", or "env -u NAME") and so
/// applies to the tool only.
inline ToolRun RunQor(const std::string& args, const std::string& environment = "") {
  const char* dir = std::getenv("QOR_BIN_DIR");
  const std::string command = environment + " " +
                              ShellQuote(std::string(dir ? dir : ".") + "/qor") + " " + args +
                              " 2>&1 </dev/null";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace qor::testing
