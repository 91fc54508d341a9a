// The terminal frontend: windows drawn as text boxes in UTF-8, answers from the keyboard,
// the progress bar on standard error.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/ui/frontend.hpp"

namespace qor::platform::ui {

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
