// The test frontend: records every window shown and answers from a queue.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/frontend.hpp"

namespace qor::platform::ui {

/// What a ScriptedFrontend was asked to show, in order.
struct ShownItem {
  /// Which service showed it.
  enum class Type { kMessage, kException, kWindow, kViewer };
  Type type = Type::kMessage;
  int kind = 0;                      ///< WindowView::kind (windows only)
  std::string caption;               ///< window or viewer caption (1251)
  std::string text;                  ///< message text; for windows the laid-out lines
                                     ///< joined with LF; for the viewer its whole text
  std::vector<std::string> buttons;  ///< captions of the visible buttons, left to right
  WindowView window;                 ///< the full view (windows only)
  ViewerView viewer;                 ///< the full view (viewer only)
  WindowAnswer answer;               ///< what was answered (windows and viewer)
};

/// A frontend for tests. Windows and the viewer take their answers from one queue in
/// order; with the queue empty they are answered as closed (kWindowClosed, check box
/// unchanged). Measures text with the console's fixed metric.
class ScriptedFrontend final : public Frontend {
 public:
  ScriptedFrontend();

  /// Queues the answer "button `id` pressed, check box `checked`".
  void QueueButton(int id, bool checked = false);
  /// Queues a full answer.
  void QueueAnswer(const WindowAnswer& answer);
  /// Number of answers not yet used.
  std::size_t PendingAnswers() const { return answers_.size(); }

  /// Everything shown so far.
  const std::vector<ShownItem>& Shown() const { return shown_; }
  /// Forgets what was shown.
  void ClearShown() { shown_.clear(); }

  /// Progress bar state as last set, and how often messages were processed.
  std::uint64_t ProgressMax() const { return progressMax_; }
  std::uint64_t ProgressPosition() const { return progressPosition_; }
  bool ProgressVisible() const { return progressVisible_; }
  int ProcessMessagesCount() const { return processCount_; }
  /// Every position the progress bar was set to, in order.
  const std::vector<std::uint64_t>& ProgressHistory() const { return progressHistory_; }

  void ShowMessage(std::string_view text) override;
  void ShowException(std::string_view text) override;
  void SetProgressMax(std::uint64_t maximum) override;
  void SetProgressPosition(std::uint64_t position) override;
  void SetProgressVisible(bool visible) override;
  void ProcessMessages() override;
  WindowAnswer ShowWindow(const WindowView& view) override;
  int ShowViewer(const ViewerView& view) override;
  const TextMetrics& Metrics() const override { return metrics_; }

 private:
  WindowAnswer NextAnswer(bool checkedDefault);

  FixedMetrics metrics_;
  std::deque<WindowAnswer> answers_;
  std::vector<ShownItem> shown_;
  std::uint64_t progressMax_ = 100;
  std::uint64_t progressPosition_ = 0;
  bool progressVisible_ = false;
  int processCount_ = 0;
  std::vector<std::uint64_t> progressHistory_;
};

}  // namespace qor::platform::ui
