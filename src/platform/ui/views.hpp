// Neutral descriptions of the windows a frontend renders: message windows, dialogs and
// the protocol viewer, filled by the window models and answered by the frontend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/metrics.hpp"

namespace qor::platform::ui {

/// The picture (or title-bar icon) of a window.
enum class Picture : std::uint8_t {
  kNone = 0,
  kError = 1,
  kQuestion = 2,
  kWarning = 3,
  kInformation = 4,
};

/// Horizontal alignment of one line of text.
enum class Align : std::uint8_t { kLeft = 0, kCentre = 1, kRight = 2 };

/// A rectangle in client pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

/// One laid-out line of a window's text (1251), with its alignment, font and colour.
struct TextLine {
  std::string text;  ///< the characters drawn, no line-break marks
  Align align = Align::kCentre;
  FontSpec font;             ///< the face this line is drawn in
  bool hasColour = false;    ///< true when `colour` overrides the window's text colour
  std::uint32_t colour = 0;  ///< 0xRRGGBB when `hasColour`
};

/// One push button. `id` is what the frontend returns when the button is pressed.
struct ButtonView {
  std::string caption;  ///< 1251; "&" marks the accelerator letter
  int id = 0;           ///< the model's code of this button
  Rect rect;            ///< position in the client area
};

/// The check box of a window, when it has one.
struct CheckBoxView {
  bool visible = false;
  std::string caption;   ///< 1251; "&" marks the accelerator letter
  bool checked = false;  ///< starting state
  Rect rect;
};

/// Returned by a frontend when a window was closed without pressing a button (Esc, the
/// close box, end of input).
inline constexpr int kWindowClosed = -1;

/// A modal message window or dialog, fully laid out by its model.
struct WindowView {
  int kind = 0;                         ///< the model's kind number (for records and tests)
  std::string caption;                  ///< window title, 1251
  Picture picture = Picture::kNone;     ///< picture beside the text (or title-bar icon)
  int pictureIndex = -1;                ///< the model's picture number, -1 when none
  Rect pictureRect;                     ///< where the picture stands
  bool red = false;                     ///< the alarming variant: red background, white bold text
  bool question = false;                ///< the window asks; closing it is the negative answer
  std::uint32_t background = 0xFFFFFF;  ///< 0xRRGGBB
  std::uint32_t textColour = 0x000000;  ///< 0xRRGGBB, for lines without their own colour
  int clientWidth = 0;                  ///< client area in pixels
  int clientHeight = 0;
  Rect textRect;                    ///< where the block of lines is drawn
  std::vector<TextLine> lines;      ///< the laid-out text, top to bottom
  std::vector<ButtonView> buttons;  ///< visible buttons, left to right
  CheckBoxView checkBox;            ///< the check box, when visible
};

/// The user's answer to a window.
struct WindowAnswer {
  int button = kWindowClosed;  ///< id of the pressed button, or kWindowClosed
  bool checked = false;        ///< final state of the check box
};

/// The protocol viewer: a read-only text with a title and switch buttons.
struct ViewerView {
  std::string caption;              ///< window title, 1251
  std::string text;                 ///< the whole text shown (1251), lines ending in LF or CR LF
  std::vector<ButtonView> buttons;  ///< visible buttons, left to right
};

}  // namespace qor::platform::ui
