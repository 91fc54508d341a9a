// Formatting helpers shared by the qor commands: percentages, hexadecimal numbers, system
// error texts and the progress-bar adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/qor/output.hpp"

namespace qor::tool {

/// `part` of `whole` as a percentage with one decimal, truncated ("41.6%"); "-" when
/// `whole` is 0.
std::string Percent(std::uint64_t part, std::uint64_t whole);

/// `value` in upper-case hexadecimal, zero-padded to at least `width` digits, no prefix.
std::string Hex(std::uint64_t value, int width);

/// The system's message text for error `code` without its trailing CR LF (1251); empty
/// when the system has none.
std::string SystemErrorLine(std::uint32_t code);

/// Draws progress calls on a bar labelled `label`, created by the first call that gives
/// the total and closed when this object is destroyed.
class BarFeed {
 public:
  explicit BarFeed(std::string label) : label_(std::move(label)) {}

  /// A (done, total) call: the first one creates the bar for `total`; each moves it to
  /// `done`.
  void operator()(std::uint64_t done, std::uint64_t total);

  /// A packer handler call: (null, total, 0) creates the bar; later calls with a non-null
  /// `progress` move it to `first` (ignored before the bar exists). Always answers 0
  /// (never cancels).
  int OnProgress(void* progress, std::uint64_t first, std::uint64_t second);

  /// The total the bar was created with; 0 before.
  std::uint64_t Total() const { return total_; }

 private:
  std::string label_;
  std::uint64_t total_ = 0;
  std::optional<ProgressBar> bar_;
};

}  // namespace qor::tool
