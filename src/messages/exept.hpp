// Exceptions of the file and message layers (`ZError`) and of the base file library
// (`TZExcept`).
#pragma once

#include <string>
#include <utility>

#include "platform/exception.hpp"

namespace qor::messages {

/// Message numbers with a fixed meaning.
inline constexpr int kMsgOwnText = 99;     ///< the caller's text is the message
inline constexpr int kMsgSilent = 999;     ///< the message is not shown at all
inline constexpr int kMsgWarning = 1000;   ///< offset added for warnings
inline constexpr int kMsgQuestion = 2000;  ///< offset added for questions

/// Exception of the file and message layers: a 1251 message text (the base message) and a
/// message number (the base help context), interpreted by creat_msg.
class ZError : public platform::Exception {
 public:
  /// An error with `text` (parameters joined by "|") and message `number`.
  ZError(std::string text, int number) : platform::Exception(std::move(text), number) {}
  /// The message number.
  int Number() const noexcept { return HelpContext(); }
};

/// Exception of the base file library.
class TZExcept : public platform::Exception {
 public:
  /// (number, text): empty base message; help context, `Code` = number; `ResNum` 0.
  TZExcept(int number, const char* text);
  /// (resource number, number, text): base message = the string resource (the program
  /// carries none, so empty); `Code` = resource << 16 | number.
  TZExcept(int resourceNumber, int number, const char* text);
  /// (number, text string): base message = `Text` = text; `Code` = number; `ResNum` 0.
  TZExcept(int number, std::string text);

  int ResNum;        ///< resource number, 0 when none
  std::string Text;  ///< the text handed in (1251)
  int Code;          ///< the combined code
};

}  // namespace qor::messages
