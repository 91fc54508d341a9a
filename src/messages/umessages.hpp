// The message window TDMessages as a platform-neutral model: kinds, captions, pictures,
// buttons and answers, text layout and window sizing; and screen scaling of forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/textlayout.hpp"
#include "messages/zlangbox.hpp"
#include "platform/ui/metrics.hpp"
#include "platform/ui/views.hpp"

namespace qor::messages {

/// Modal results of a form.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

/// Key code of Esc.
inline constexpr int kKeyEscape = 27;

/// Kinds of the message window.
enum TMsgKind : std::uint8_t {
  kWndError = 0,     ///< error: exit button
  kWndQuestion = 1,  ///< question: yes, no
  kWndWarning = 2,   ///< warning: exit button
  kWndChoice = 3,    ///< three-way choice: "1", "2", "3"
  kWndAskBox = 4,    ///< question with the box for not asking again
};

/// A form that SetScaleMsg can rescale.
class ScalableForm {
 public:
  virtual ~ScalableForm() = default;
  /// Multiplies every position and size by `multiplier` / `divider`.
  virtual void ScaleBy(int multiplier, int divider) = 0;
  bool Scaled = false;      ///< the framework's own scaling switch
  bool AutoScroll = false;  ///< automatic scroll bars
  bool AutoSize = false;    ///< automatic sizing
};

/// Scale forms for the screen when set (false at start).
extern bool IsScale;
/// Screen width the forms were designed for, and the current one (both 800 at start).
extern int OldScr;
extern int NewScr;

/// Rescales `form` by NewScr / OldScr when they differ, with scaling switched on and
/// automatic scrolling and sizing switched off meanwhile; the three settings are restored.
void SetScaleMsg(ScalableForm& form);

/// The message window: built for one message, shown modally, then destroyed.
class TDMessages : public ScalableForm {
 public:
  /// Designed client area.
  static constexpr int kDesignWidth = 342;
  static constexpr int kDesignHeight = 166;
  /// Window colours, 0xRRGGBB.
  static constexpr std::uint32_t kSkyBlue = 0xA6CAF0;
  static constexpr std::uint32_t kPureRed = 0xFF0000;
  /// Ids the frontend returns for the three buttons.
  static constexpr int kIdYes = 1;
  static constexpr int kIdWatchExit = 2;
  static constexpr int kIdNoWatch = 3;

  /// A window of `kind` (TMsgKind); `normal` false gives the red window.
  TDMessages(std::uint8_t kind, bool normal);
  TDMessages(const TDMessages&) = delete;
  TDMessages& operator=(const TDMessages&) = delete;

  // Designed form.
  std::string Caption = "DMessages";  ///< window title (1251)
  int ClientWidth = kDesignWidth;
  int ClientHeight = kDesignHeight;
  int Height = 0;                             ///< window height, set when shown
  std::uint32_t Color = kSkyBlue;             ///< background, 0xRRGGBB
  bool FontBold = false;                      ///< the window font is bold
  ControlBounds Image{16, 36, 64, 64, true};  ///< the picture
  int PictureIndex = -1;                      ///< picture drawn into Image (0..5)
  TZMLButton btYes;
  TZMLButton btWatchExit;
  TZMLButton btNoWatch;
  TZCheckBox Ask;
  bool TimerEnabled = true;  ///< the 1-second timer
  int ModalResult = mrNone;

  // Fields of the window.
  int shrink = 0;                                 ///< pixels by which the window is made lower
  int textHeight = 0;                             ///< laid-out text height + 6
  int lineCount = 0;                              ///< lines laid out
  std::array<int, kMaxLayoutLines> lineStart{};   ///< per line: offset in `text`
  std::array<int, kMaxLayoutLines> lineLength{};  ///< per line: bytes
  std::array<int, kMaxLayoutLines> lineFormat{};  ///< per line: FormatBits
  std::array<int, kMaxLayoutLines> lineColour{};  ///< per line: colour (0x00BBGGRR)
  bool hasProtocol = false;                       ///< protocol file names were given
  bool centred = true;                            ///< lines centred; false: left-aligned
  std::string text;                               ///< the message (1251)
  std::string errLog;                             ///< error protocol file
  std::string warLog;                             ///< warning protocol file
  std::uint8_t kind;                              ///< TMsgKind
  bool normal;                                    ///< false: the red window
  ControlBounds* lowest = nullptr;                ///< the lowest control the text must stay above
  std::uint8_t answer = 3;                        ///< three-way choice result

  /// Scaling when IsScale is set (called by the constructor).
  void FormCreate();
  /// Caption, text layout for `metrics`, and the window's shrinking or growth.
  void FormShow(const platform::ui::TextMetrics& metrics);
  /// The window as a frontend draws it (after FormShow).
  platform::ui::WindowView FormPaint() const;
  /// Esc closes the window with cancel; `answer` is left as it is.
  void FormKeyDown(int key);
  /// The button with frontend id `id` was pressed.
  void Click(int id);
  /// Yes (or "1"): modal result OK.
  void btYesClick();
  /// The view button: opens the protocol viewer (see the class comment of TViewPrt).
  void btWatchExitClick();
  /// No or exit: closes with cancel.
  void btNoWatchClick();
  /// Timer tick: the frontend keeps modal windows on top, nothing to do in the model.
  void OnTimer() {}

  /// Shows the window modally through the current frontend; returns the modal result.
  int ShowModal();

  void ScaleBy(int multiplier, int divider) override;

 private:
  enum class Role : std::uint8_t { kNone, kYes, kNo, kExit, kView, kAnswer1, kAnswer2, kAnswer3 };
  TZMLButton* ButtonById(int id);
  bool IsViewId(int id);
  Role& RoleOf(const TZMLButton& button);
  void Act(Role role);

  Role yesRole_ = Role::kYes;
  Role watchExitRole_ = Role::kExit;
  Role noWatchRole_ = Role::kView;
  std::vector<LayoutLine> lines_;
};

/// The plain message box text when a protocol file named for viewing is missing.
std::string_view NoProtocolText();

}  // namespace qor::messages
