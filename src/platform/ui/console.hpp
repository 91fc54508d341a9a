// The terminal frontend: windows drawn as text boxes in UTF-8, answers from the keyboard,
// the progress bar on standard error.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/ui/frontend.hpp"

namespace qor::platform::ui {

/// The whole percentage `done` makes of `total`: 100 when `total` is 0, never above 100.
int ProgressPercent(std::uint64_t done, std::uint64_t total);

/// Redraws a progress line on `out` and flushes it: a carriage return, `label` (UTF-8) and
/// a blank unless the label is empty, a 40-column bar of "#" done and "." to go in
/// brackets, a blank and the percentage with "%". `percent` is held within 0..100.
void DrawProgressLine(std::ostream& out, std::string_view label, int percent);

/// True when the process's standard error is a terminal (progress lines are drawn there
/// only then).
bool StandardErrorIsTerminal();

/// Renders every window on a text stream and reads the answers from another. When input
/// is not interactive, a window is shown and answered at once without reading: boxes with
/// their first button (OK, close), questions with No (as if closed).
class ConsoleFrontend final : public Frontend {
 public:
  /// A frontend on the given streams. `interactive`: answers are read from `in`;
  /// `drawProgress`: the progress bar is drawn on `err`.
  ConsoleFrontend(std::istream& in, std::ostream& out, std::ostream& err, bool interactive,
                  bool drawProgress);

  /// The process's console frontend: standard streams, interactive when standard input is
  /// a terminal, progress drawn when standard error is a terminal.
  static ConsoleFrontend& Default();

  void ShowMessage(std::string_view text) override;
  void ShowException(std::string_view text) override;
  void SetProgressMax(std::uint64_t maximum) override;
  void SetProgressPosition(std::uint64_t position) override;
  void SetProgressVisible(bool visible) override;
  void ProcessMessages() override;
  WindowAnswer ShowWindow(const WindowView& view) override;
  int ShowViewer(const ViewerView& view) override;
  const TextMetrics& Metrics() const override;

  /// Pixels per character and per line of the console's fixed metric.
  static constexpr int kCharWidth = 6;
  static constexpr int kLineHeight = 13;

 private:
  void DrawWindow(const WindowView& view);
  int AskButton(const std::vector<ButtonView>& buttons);
  bool AskCheckBox(const CheckBoxView& box);
  void DrawProgress();
  void EndProgressLine();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool interactive_;
  bool drawProgress_;
  FixedMetrics metrics_;
  std::uint64_t progressMax_ = 100;
  std::uint64_t progressPosition_ = 0;
  bool progressVisible_ = false;
  int progressShown_ = -1;
};

}  // namespace qor::platform::ui
