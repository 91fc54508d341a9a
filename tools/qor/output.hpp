// Text at the tool's edges: arguments arrive as UTF-8, program texts are 1251.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qor::tool {

/// Thrown by a subcommand's callback to end the tool with `code` (after printing its
/// own report).
struct ExitCode {
  int code;
};

/// A command-line argument (UTF-8) as a 1251 text.
std::string FromArg(std::string_view utf8);

/// Writes a 1251 text to standard output as UTF-8.
void Print(std::string_view cp1251);
/// Writes a 1251 text and a line feed to standard output as UTF-8.
void PrintLine(std::string_view cp1251);
/// Writes a 1251 text and a line feed to standard error as UTF-8.
void PrintError(std::string_view cp1251);

/// A progress bar on standard error, drawn only when standard error is a terminal.
class ProgressBar {
 public:
  /// A bar labelled `label` (UTF-8) for `total` units.
  ProgressBar(std::string label, unsigned long long total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  /// Sets the amount done; redraws when the shown percentage changes.
  void Update(unsigned long long done);

 private:
  std::string label_;
  unsigned long long total_;
  int shown_ = -1;
  bool active_;
};

}  // namespace qor::tool
