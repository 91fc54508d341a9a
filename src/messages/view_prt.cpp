// The protocol viewer model: buttons, title, loading a protocol file.
#include "messages/view_prt.hpp"

#include <memory>

#include "config/cfg.hpp"
#include "config/usqorver.hpp"
#include "messages/tslang.hpp"
#include "platform/cp1251.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "platform/exception.hpp"
#include "platform/file_reading.hpp"
#include "platform/ui/frontend.hpp"

namespace qor::messages {

TViewPrt* ViewPrt = nullptr;

namespace {

// All three buttons share one row at top 14 and height 25; only the left edge and width differ.
// SetCaptions stores both languages through the caption box, so the control's own caption is the
// one for the current language.
void PlaceButton(TZMLButton& b, int left, int width, std::string_view rus, std::string_view ukr) {
  b.Left = left;
  b.Top = 14;
  b.Width = width;
  b.Height = 25;
  b.SetCaptions(rus, ukr);
}

// The whole file, or a platform::Exception naming it.
std::string LoadFile(std::string_view name) {
  std::string text;
  // Any read outcome other than kRead raises. The reason is the platform's text for the last
  // error, with trailing line breaks trimmed so that the message stays on one line.
  if (platform::ReadWholeFile(name, text) != platform::WholeRead::kRead) {
    std::string reason = platform::CurrentEnv().ErrorText(platform::GetLastError());
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    throw platform::Exception("Cannot open file \"" + std::string(name) + "\". " + reason);
  }
  return text;
}

}  // namespace

// The buttons get their design positions before FormCreate, so that a rescale there also covers
// them. Placing them afterwards would undo the scaling.
TViewPrt::TViewPrt() {
  PlaceButton(kWar, 15, 86, "Неточности"_cp, "Неточності"_cp);
  PlaceButton(kErr, 109, 75, "Ошибки"_cp, "Помилки"_cp);
  PlaceButton(Button1, 503, 75, "Выход"_cp, "Вихід"_cp);
  FormCreate();
}

void TViewPrt::FormCreate() {
  if (IsScale) SetScaleMsg(*this);
}

void TViewPrt::ScaleBy(int multiplier, int divider) {
  // A zero divider leaves the form as designed.
  if (divider == 0) return;
  auto scale = [&](int v) {
    // Widening to long long keeps v * multiplier from overflowing int; the division then
    // truncates. For example, width 86 scaled by 1024/800 gives 88064 / 800 = 110.
    return static_cast<int>(static_cast<long long>(v) * multiplier / divider);
  };
  Width = scale(Width);
  Height = scale(Height);
  for (TZMLButton* b : {&kWar, &kErr, &Button1}) {
    b->Left = scale(b->Left);
    b->Top = scale(b->Top);
    b->Width = scale(b->Width);
    b->Height = scale(b->Height);
  }
}

void TViewPrt::FormShow() {
  // The switch buttons are useful only when both names are set, so either one being empty hides
  // both. The error protocol is preferred when present.
  if (errFile.empty() || warFile.empty()) {
    kWar.Visible = false;
    kErr.Visible = false;
  }
  StartView(!errFile.empty() ? errFile : warFile);
}

std::string TViewPrt::Title(std::string_view fileName) {
  std::string title = "QOR-5 (";
  title += config::QORVER;
  title += MsgLang() != 0 ? std::string_view(")       Просмотр файла "_cp)
                          : ")       Перегляд файла "_cp;
  title += fileName;
  return title;
}

void TViewPrt::StartView(std::string_view fileName) {
  const std::string title = Title(fileName);
  Caption = title;
  // Cleared before loading so that a failed read leaves no text from the previous file. The
  // caption has already changed by then.
  LTxt.clear();
  const std::string body = LoadFile(fileName);
  LTxt = title + "\r\n" + body;
  CaretPos = 0;
}

platform::ui::ViewerView TViewPrt::View() const {
  platform::ui::ViewerView view;
  view.caption = Caption;
  view.text = LTxt;
  const std::pair<const TZMLButton*, int> buttons[] = {
      {&kWar, kIdWar}, {&kErr, kIdErr}, {&Button1, kIdExit}};
  for (const auto& [button, id] : buttons) {
    // Hidden buttons are not sent, so the frontend offers only visible ones.
    if (!button->Visible) continue;
    view.buttons.push_back(
        {button->DisplayCaption(), id, {button->Left, button->Top, button->Width, button->Height}});
  }
  return view;
}

void TViewPrt::ShowModal() {
  FormShow();
  platform::ui::Frontend& frontend = platform::ui::CurrentFrontend();
  Closed = false;
  while (!Closed) {
    const int pressed = frontend.ShowViewer(View());
    // The Visible checks mean an id of a hidden button falls through to closing. Every other
    // result closes the viewer, while the switch buttons reload and redraw.
    if (pressed == kIdWar && kWar.Visible) {
      kWarClick();
    } else if (pressed == kIdErr && kErr.Visible) {
      kErrClick();
    } else {
      Button1Click();  // the exit button, Esc or the close box
    }
  }
}

}  // namespace qor::messages
