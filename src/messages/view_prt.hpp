// The protocol viewer TViewPrt as a platform-neutral model: which switch buttons show,
// which protocol comes first, the title, and loading a protocol file.
#pragma once

#include <string>
#include <string_view>

#include "messages/umessages.hpp"
#include "messages/zlangbox.hpp"
#include "platform/ui/views.hpp"

namespace qor::messages {

/// The modal viewer of the error and warning protocols. The opener sets `errFile` and
/// `warFile`, shows it with ShowModal and destroys it; while shown, ViewPrt refers to it.
class TViewPrt : public ScalableForm {
 public:
  /// Ids the frontend returns for the three buttons.
  static constexpr int kIdWar = 1;
  static constexpr int kIdErr = 2;
  static constexpr int kIdExit = 3;

  /// A viewer with both file names empty (FormCreate is applied).
  TViewPrt();
  TViewPrt(const TViewPrt&) = delete;
  TViewPrt& operator=(const TViewPrt&) = delete;

  // Designed form.
  int Width = 789;
  int Height = 498;
  std::string Caption;       ///< window title (1251)
  std::string LTxt;          ///< the text shown (1251)
  std::size_t CaretPos = 0;  ///< caret offset in LTxt
  TZMLButton kWar;           ///< shows the warning protocol
  TZMLButton kErr;           ///< shows the error protocol
  TZMLButton Button1;        ///< closes the viewer
  bool Closed = false;       ///< Button1 was pressed

  std::string warFile;  ///< warning protocol file name
  std::string errFile;  ///< error protocol file name

  /// Rescales when IsScale is set.
  void FormCreate();
  /// Hides the switch buttons when only one protocol exists; shows the error protocol, or
  /// the warning protocol when there is no error protocol.
  void FormShow();
  /// Shows one file: the title (caption), the file with the title as its first line.
  /// A file that cannot be read raises platform::Exception (the framework's file error).
  void StartView(std::string_view fileName);
  void kErrClick() { StartView(errFile); }
  void kWarClick() { StartView(warFile); }
  void Button1Click() { Closed = true; }

  /// The viewer title for `fileName` in the message language.
  static std::string Title(std::string_view fileName);

  /// The viewer as a frontend shows it.
  platform::ui::ViewerView View() const;
  /// Shows the viewer through the current frontend until it is closed.
  void ShowModal();

  void ScaleBy(int multiplier, int divider) override;
};

/// The viewer while it is shown, else null.
extern TViewPrt* ViewPrt;

}  // namespace qor::messages
