// TBsMssg: the plain coded dialog with a coloured background and a title-bar icon, and
// the merging of a template with its parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages/tslang.hpp"
#include "platform/ui/views.hpp"

namespace qor::messages {

/// Kinds of the coded dialog (title group, buttons, background).
enum ETypeMsgWnd : std::uint8_t {
  etmInfo = 0,         ///< information: close
  etmWarning = 1,      ///< warning: close
  etmError = 2,        ///< error: close
  etmSelect = 3,       ///< choice: yes, no
  etmInfoView = 4,     ///< information: close, view
  etmWarningView = 5,  ///< warning: close, view
  etmErrorView = 6,    ///< error: close, view
  etmSelectView = 7,   ///< choice: yes, view, no
  etmEnd = 8,          ///< end of the kind table
};

/// Button codes of the coded dialog; each is also the button's modal result.
enum : std::uint8_t { kBtnClose = 0, kBtnNo = 1, kBtnYes = 2, kBtnView = 3 };

/// One entry of the kind table.
struct S_TypeMsgWnd {
  std::uint8_t kind;        ///< ETypeMsgWnd
  std::uint8_t group;       ///< title and icon group: 0 information, 1 warning, 2 error, 3 choice
  std::uint8_t count;       ///< number of buttons
  std::uint8_t buttons[3];  ///< button codes, left to right
  std::uint32_t colour;     ///< background, 0xRRGGBB
};

/// Button captions by code, ended by identifier 4.
std::span<const S_LangTxt> MsgWndButtons();

/// The coded dialog: compose a text, then show it in a window of one kind.
class TBsMssg {
 public:
  /// Width of the dialog in pixels.
  static constexpr int kWindowWidth = 320;
  /// Size of a dialog button.
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 25;

  std::uint8_t FontHeight = 8;                       ///< font height
  std::uint8_t Reserved144 = 144;                    ///< not read by the window code
  std::uint8_t Reserved0 = 0;                        ///< not read by the window code
  std::uint8_t FontCharset = 204;                    ///< font character set (Cyrillic)
  const char* FontName = "Arial Cyr";                ///< font name
  int Reserved36 = 36;                               ///< not read by the window code
  const platform::ui::WindowView* Window = nullptr;  ///< the window while it is shown
  std::uint8_t Result = 0;                           ///< the stored result
  TAGELangType Lang = kLangRus;                      ///< language of titles and buttons

  /// The composed message text.
  const std::string& Text() const { return text_; }

  /// Merges `tmpl` and `param`: both are cut at each "$" (dropped) and their pieces are
  /// joined alternately, template first; the longer side's remaining pieces follow.
  void CreateText(std::string_view tmpl, std::string_view param);
  /// The template of `id` from `table` (ended by its last entry's identifier) in `lang`
  /// (0 Ukrainian, any other value Russian) merged with `param`; a missing identifier gives
  /// the missing-text message with the number, and the parameter is dropped.
  void CreateTextArr(TAGELangType lang, int id, std::span<const S_LangTxt> table,
                     std::string_view param);
  /// The template of string resource `resNum` merged with `param`. The program carries no
  /// string resources, so the parameter stands alone.
  void CreateTextRes(TAGELangType lang, int resNum, std::string_view param);
  /// "Номер системного сообщения=" and the code, "#", the system text without its line
  /// end, then `param` whole (a system text holds no placeholders, and a file name such as
  /// "std1$$" must stay intact); without a system text, the missing-text message alone.
  void CreateTextSys(TAGELangType lang, std::uint32_t code, std::string_view param);
  /// Sets the text to `tmpl` with `param` put whole in place of its first "$" (or after
  /// the text when it has none); further "$" are dropped. The same as CreateText when
  /// `param` holds no "$", but a parameter such as a file name "std1$$" stays intact.
  void CreateTextWhole(std::string_view tmpl, std::string_view param);

  /// Shows the text in a window of `kind`; returns the stored result: 2 for yes, else 0.
  /// A kind not in the table shows nothing and returns 0.
  std::uint8_t OutMssgWnd(std::uint8_t kind);
  /// OutMssgWnd of kind 2 (error), 1 (warning), 3 (choice), 0 (information).
  std::uint8_t OutMssgErr() { return OutMssgWnd(etmError); }
  std::uint8_t OutMssgWar() { return OutMssgWnd(etmWarning); }
  std::uint8_t OutMssgSel() { return OutMssgWnd(etmSelect); }
  std::uint8_t OutMssgInfo() { return OutMssgWnd(etmInfo); }
  /// True when OutMssgSel was answered with yes.
  bool IsDeleteFile() { return OutMssgSel() == kBtnYes; }

  /// The window of `kind` laid out for `metrics` (empty caption and no buttons for a kind
  /// not in the table).
  platform::ui::WindowView BuildView(std::uint8_t kind,
                                     const platform::ui::TextMetrics& metrics) const;

 private:
  std::string text_;
};

/// The missing-text message of the coded dialog in `lang` (0 Ukrainian, else Russian).
std::string_view MissingTextMessage(TAGELangType lang);

}  // namespace qor::messages
