// The reporting channel: the numbered bilingual catalogue, the text composer `creat_msg`,
// and the functions that throw errors or show them in the message window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "messages/exept.hpp"

namespace qor::messages {

/// Number of entries of the message catalogue.
inline constexpr std::size_t kCatalogueSize = 40;
/// Maximum template length asked of the message-loading hook.
inline constexpr int kHookMaxLen = 800;

/// Catalogue entry `index` (0..39) in its packed form (0x04 Russian, 0x05 Ukrainian);
/// empty for other indices.
std::string_view CatalogueEntry(int index);

/// Composes the message text for `text` (parameters joined by "|") and `number` in the
/// interface language (byte 23 of Cfg).
std::string creat_msg(std::string_view text, int number);

/// Throws ZError(text, number).
[[noreturn]] void SetError(std::string text, int number);

/// Throws ZError number 99 with the last system error's text and "[Win=XXXXXXXX]",
/// wrapped as text + "#(" + ... + ")" when `text` is not empty.
[[noreturn]] void OutSystemError(std::string_view text);

/// Shows an error with the last system error's text (no "[Win=" part), number 99.
void OutUnDefError(std::string_view text);

/// Shows an error message (nothing for number 999).
void OutErr(std::string_view text, int number);
/// Shows a caught error (nothing for number 999).
void OutErr(const ZError& error);
/// Shows an error message whose window offers the two protocol files.
void OutErrLog(std::string_view text, int number, std::string_view errLog, std::string_view warLog);
/// Shows a warning (number + 1000).
void OutWar(std::string_view text, int number);
/// Shows a warning with protocol files.
void OutWarLog(std::string_view text, int number, std::string_view errLog, std::string_view warLog);
/// Asks a question (number + 2000); true when the user answered Yes.
bool OutSel(std::string_view text, int number);
/// Asks a question in the red window; true on Yes.
bool OutSelRepeat(std::string_view text, int number);
/// Asks a question with protocol files; true on Yes.
bool OutSelLog(std::string_view text, int number, std::string_view errLog, std::string_view warLog);
/// Three-way choice (number + 2000): 1, 2 or 3; 3 also when closed otherwise.
int SelVarAnswer(std::string_view text, int number);
/// Question with the box for not asking again: bit 0 Yes, bit 1 box ticked.
int MRestNo(std::string_view text);

/// The system's message text for `code` (1251, ending in CR LF; empty when none).
std::string SystemErrorText(std::uint32_t code);

/// The message-loading hook: (number, Russian, maximum length) → template text. Empty at
/// start; a host application may set it.
using LoadMsgHook = std::function<std::string(unsigned short number, bool russian, int maxLen)>;
extern LoadMsgHook cLoadMsg;

}  // namespace qor::messages
