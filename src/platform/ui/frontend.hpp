// What the windowing framework gives the program: message boxes, the exception display,
// the main form's progress bar and message processing, and the modal display of the
// message windows and the protocol viewer. Implementations render; they hold no program
// logic.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/metrics.hpp"
#include "platform/ui/views.hpp"

namespace qor::platform::ui {

/// The user-interface services of the program. Called from the user-interface thread only.
class Frontend {
 public:
  virtual ~Frontend() = default;

  /// The framework's plain message box: modal, the application's title, `text` (1251) and
  /// an OK button. Returns when the user has closed it.
  virtual void ShowMessage(std::string_view text) = 0;

  /// The framework's standard display of an exception that reached the program's entry
  /// point (`text` is the exception's message, 1251).
  virtual void ShowException(std::string_view text) = 0;

  /// Sets the main form's progress bar range maximum (minimum is 0).
  virtual void SetProgressMax(std::uint64_t maximum) = 0;

  /// Sets the main form's progress bar position.
  virtual void SetProgressPosition(std::uint64_t position) = 0;

  /// Shows or hides the main form's progress bar.
  virtual void SetProgressVisible(bool visible) = 0;

  /// Lets the framework process pending window messages (repaint).
  virtual void ProcessMessages() = 0;

  /// Shows a laid-out window modally and returns which button closed it (kWindowClosed
  /// for Esc or the close box) and the final state of its check box.
  virtual WindowAnswer ShowWindow(const WindowView& view) = 0;

  /// Shows the protocol viewer modally until one of its buttons is pressed; returns that
  /// button's id, or kWindowClosed when the viewer was closed otherwise.
  virtual int ShowViewer(const ViewerView& view) = 0;

  /// The text measuring that this frontend's windows use.
  virtual const TextMetrics& Metrics() const = 0;
};

/// The frontend in use. Until one is installed this is the console frontend.
Frontend& CurrentFrontend();

/// Installs another frontend for the lifetime of this object; nests.
class ScopedFrontend {
 public:
  explicit ScopedFrontend(Frontend& frontend);
  ~ScopedFrontend();
  ScopedFrontend(const ScopedFrontend&) = delete;
  ScopedFrontend& operator=(const ScopedFrontend&) = delete;

 private:
  Frontend* previous_;
};

}  // namespace qor::platform::ui
