// The framework's base exception: a message text plus a help-context number.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qor::platform {

/// Base of every exception the program raises on purpose. The message is 1251 text.
class Exception : public std::exception {
 public:
  /// An exception with the given message and help-context number.
  explicit Exception(std::string message, int helpContext = 0)
      : message_(std::move(message)), helpContext_(helpContext) {}

  /// The message text (1251).
  const std::string& Message() const noexcept { return message_; }
  /// Replaces the message text.
  void SetMessage(std::string message) { message_ = std::move(message); }
  /// The help-context number.
  int HelpContext() const noexcept { return helpContext_; }
  /// Replaces the help-context number.
  void SetHelpContext(int helpContext) noexcept { helpContext_ = helpContext; }

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  int helpContext_;
};

}  // namespace qor::platform
