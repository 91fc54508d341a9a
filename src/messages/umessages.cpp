// The message window model: building by kind, layout, answers, the view button.
#include "messages/umessages.hpp"

#include <algorithm>
#include <vector>

#include "messages/tslang.hpp"
#include "messages/view_prt.hpp"
#include "platform/cp1251.hpp"
#include "platform/file_reading.hpp"
#include "platform/ui/frontend.hpp"

namespace qor::messages {

bool IsScale = false;
int OldScr = 800;
int NewScr = 800;

void SetScaleMsg(ScalableForm& form) {
  if (NewScr == OldScr || OldScr == 0) return;
  const bool scaled = form.Scaled;
  const bool autoScroll = form.AutoScroll;
  const bool autoSize = form.AutoSize;
  form.Scaled = true;
  form.AutoScroll = false;
  form.AutoSize = false;
  form.ScaleBy(NewScr, OldScr);
  form.Scaled = scaled;
  form.AutoScroll = autoScroll;
  form.AutoSize = autoSize;
}

std::string_view NoProtocolText() {
  return "Нема ішформації для перегляду !"_cp;
}

namespace {

using platform::ui::Picture;

// Window caption of a kind in the message language (Russian when not 0); null for kinds
// that keep the designed caption.
std::string_view KindCaption(std::uint8_t kind, bool russian) {
  switch (kind) {
    case kWndError:
      return russian ? std::string_view("     О ш и б к а  !"_cp) : "     П о м и л к а  !"_cp;
    case kWndQuestion:
    case kWndChoice:
    case kWndAskBox:
      return russian ? std::string_view("     З а п р о с  !"_cp) : "     З а п и т  !"_cp;
    case kWndWarning:
      return russian ? std::string_view("     П р е д у п р е ж д е н и е  !"_cp)
                     : "     П о п е р е д ж е н н я  !"_cp;
    default:
      return {};
  }
}

Picture PictureOf(int index) {
  switch (index % 3) {
    case 0:
      return Picture::kError;
    case 1:
      return Picture::kQuestion;
    default:
      return Picture::kWarning;
  }
}

int ScaleValue(int value, int multiplier, int divider) {
  return static_cast<int>(static_cast<long long>(value) * multiplier / divider);
}

void ScaleBounds(ControlBounds& b, int multiplier, int divider) {
  b.Left = ScaleValue(b.Left, multiplier, divider);
  b.Top = ScaleValue(b.Top, multiplier, divider);
  b.Width = ScaleValue(b.Width, multiplier, divider);
  b.Height = ScaleValue(b.Height, multiplier, divider);
}

}  // namespace

TDMessages::TDMessages(std::uint8_t kindIn, bool normalIn) : kind(kindIn), normal(normalIn) {
  // The designed controls.
  btYes.Left = 16, btYes.Top = 136, btYes.Width = 50, btYes.Height = 20;
  btYes.SetCaptions("&Да"_cp, "&Так"_cp);
  btWatchExit.Left = 133, btWatchExit.Top = 136, btWatchExit.Width = 75, btWatchExit.Height = 20;
  btWatchExit.Visible = false;
  btWatchExit.SetCaptions("&Просмотр"_cp, "&Перегляд"_cp);
  btNoWatch.Left = 276, btNoWatch.Top = 136, btNoWatch.Width = 50, btNoWatch.Height = 20;
  btNoWatch.SetCaptions("&Нет"_cp, "&Ні"_cp);
  Ask.Left = 80, Ask.Top = 112, Ask.Width = 193, Ask.Height = 17;
  Ask.Visible = false;
  Ask.SetCaptions("&Не задавать больше этот вопрос"_cp, "&Не задавати більше це питання"_cp);
  FormCreate();

  // 1-3: start values, the red window, the picture size.
  const int offset = normal ? 0 : 3;
  if (!normal) Color = kPureRed;
  Image.Width = 64;
  Image.Height = 64;

  // 4: common start.
  btWatchExit.SetCaptions("&Выход"_cp, "&Вихід"_cp);
  btWatchExit.Visible = true;
  watchExitRole_ = Role::kExit;
  btYes.Visible = false;
  btNoWatch.Left -= 25;
  btNoWatch.Width = 75;
  btNoWatch.Visible = false;
  btNoWatch.SetCaptions("&Просмотр"_cp, "&Перегляд"_cp);
  noWatchRole_ = Role::kView;
  lowest = &btWatchExit;

  // 5: by kind.
  switch (kind) {
    case kWndError:
      PictureIndex = 0 + offset;
      break;
    case kWndWarning:
      PictureIndex = 2 + offset;
      break;
    case kWndChoice: {
      PictureIndex = 1 + offset;
      btYes.SetCaptions("1", "1");
      btWatchExit.SetCaptions("2", "2");
      btNoWatch.SetCaptions("3", "3");
      yesRole_ = Role::kAnswer1;
      watchExitRole_ = Role::kAnswer2;
      noWatchRole_ = Role::kAnswer3;
      btNoWatch.Left += 25;
      btNoWatch.Width = 50;
      const int centre2 = btWatchExit.Left * 2 + btWatchExit.Width;  // twice the centre
      btWatchExit.Width = 50;
      btWatchExit.Left = (centre2 - btWatchExit.Width) / 2;
      btYes.Visible = btWatchExit.Visible = btNoWatch.Visible = true;
      lowest = &btYes;
      break;
    }
    case kWndAskBox:
    case kWndQuestion:
      if (kind == kWndAskBox) {
        Ask.Visible = true;
        lowest = &Ask;
      }
      PictureIndex = 1 + offset;
      btWatchExit.SetCaptions("&Просмотр"_cp, "&Перегляд"_cp);
      watchExitRole_ = Role::kView;
      btWatchExit.Visible = false;
      btNoWatch.SetCaptions("&Нет"_cp, "&Ні"_cp);
      noWatchRole_ = Role::kNo;
      btNoWatch.Left += 25;
      btNoWatch.Width = 50;
      btNoWatch.Visible = true;
      btYes.Visible = true;
      if (kind == kWndQuestion) lowest = &btYes;
      break;
    default:
      break;
  }
}

void TDMessages::FormCreate() {
  if (IsScale) SetScaleMsg(*this);
}

void TDMessages::ScaleBy(int multiplier, int divider) {
  if (divider == 0) return;
  ClientWidth = ScaleValue(ClientWidth, multiplier, divider);
  ClientHeight = ScaleValue(ClientHeight, multiplier, divider);
  ScaleBounds(Image, multiplier, divider);
  ScaleBounds(btYes, multiplier, divider);
  ScaleBounds(btWatchExit, multiplier, divider);
  ScaleBounds(btNoWatch, multiplier, divider);
  ScaleBounds(Ask, multiplier, divider);
}

void TDMessages::FormShow(const platform::ui::TextMetrics& metrics) {
  // 1. The caption.
  const std::string_view caption = KindCaption(kind, MsgLang() != 0);
  if (!caption.empty()) Caption.assign(caption);
  // 2. The text area starts right of the picture.
  const int textStart = Image.Width + 2 * Image.Left;
  // 3. Bold in the red window.
  if (!normal) FontBold = true;
  // 4. "~": left-aligned.
  if (!text.empty() && text[0] == '~') {
    text.erase(0, 1);
    centred = false;
  }
  // 5. Layout.
  platform::ui::FontSpec font;
  font.bold = FontBold;
  TextLayoutResult layout = LayoutText(text, ClientWidth - textStart, metrics, font);
  lines_ = std::move(layout.lines);
  lineCount = static_cast<int>(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    lineStart[i] = static_cast<int>(lines_[i].start);
    lineLength[i] = static_cast<int>(lines_[i].length);
    lineFormat[i] = lines_[i].format;
    lineColour[i] = static_cast<int>(lines_[i].colour);
  }
  textHeight = layout.height + 6;
  // 6. How much lower the window can be.
  Height = ClientHeight + metrics.CaptionHeight() + 6;  // the client area and the caption
  shrink = ClientHeight - (Height - lowest->Top) - textHeight;
  if (lowest->Top - shrink < Image.Height + 10) shrink = lowest->Top - (Image.Height + 10);
  // 7. Move the buttons up and make the window lower.
  switch (kind) {
    case kWndError:
    case kWndWarning:
      btWatchExit.Top -= shrink;
      break;
    case kWndQuestion:
    case kWndAskBox:
      btYes.Top -= shrink;
      btNoWatch.Top -= shrink;
      if (kind == kWndAskBox) Ask.Top -= shrink;
      break;
    case kWndChoice:
      btYes.Top -= shrink;
      btWatchExit.Top -= shrink;
      btNoWatch.Top -= shrink;
      break;
    default:
      break;
  }
  Height -= shrink;
  ClientHeight -= shrink;
  Image.Top = (lowest->Top - Image.Height) / 2;
  // 8. The view button.
  if (hasProtocol) {
    if (kind == kWndError || kind == kWndWarning) {
      btNoWatch.Visible = true;
      btNoWatch.Top -= shrink;
    } else if (kind == kWndQuestion) {
      btWatchExit.Visible = true;
      btWatchExit.Top -= shrink;
    }
  }
}

platform::ui::WindowView TDMessages::FormPaint() const {
  platform::ui::WindowView view;
  view.kind = kind;
  view.caption = Caption;
  view.pictureIndex = PictureIndex;
  view.picture = PictureIndex >= 0 ? PictureOf(PictureIndex) : Picture::kNone;
  view.pictureRect = {Image.Left, Image.Top, Image.Width, Image.Height};
  view.red = !normal;
  view.question = kind == kWndQuestion || kind == kWndChoice || kind == kWndAskBox;
  view.background = Color;
  view.textColour = normal ? 0x000000 : 0xFFFFFF;
  view.clientWidth = ClientWidth;
  view.clientHeight = ClientHeight;
  const int textStart = Image.Width + 2 * Image.Left;
  view.textRect = {textStart, (lowest->Top - textHeight) / 2, ClientWidth - 3 - textStart,
                   textHeight};
  platform::ui::FontSpec font;
  font.bold = FontBold;
  for (const LayoutLine& line : lines_) {
    platform::ui::TextLine out;
    out.text = line.text;
    out.align = LineAlign(line.format, centred);
    out.font = LineFont(line.format, font);
    out.hasColour = (line.format & kFmtColour) != 0;
    out.colour = ColourToRgb(line.colour);
    view.lines.push_back(std::move(out));
  }
  std::vector<std::pair<const TZMLButton*, int>> buttons = {
      {&btYes, kIdYes}, {&btWatchExit, kIdWatchExit}, {&btNoWatch, kIdNoWatch}};
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const auto& a, const auto& b) { return a.first->Left < b.first->Left; });
  for (const auto& [button, id] : buttons) {
    if (!button->Visible) continue;
    view.buttons.push_back(
        {button->DisplayCaption(), id, {button->Left, button->Top, button->Width, button->Height}});
  }
  if (Ask.Visible) {
    view.checkBox.visible = true;
    view.checkBox.caption = Ask.Caption();
    view.checkBox.checked = Ask.Checked;
    view.checkBox.rect = {Ask.Left, Ask.Top, Ask.Width, Ask.Height};
  }
  return view;
}

void TDMessages::FormKeyDown(int key) {
  if (key == kKeyEscape) ModalResult = mrCancel;
}

TZMLButton* TDMessages::ButtonById(int id) {
  switch (id) {
    case kIdYes:
      return &btYes;
    case kIdWatchExit:
      return &btWatchExit;
    case kIdNoWatch:
      return &btNoWatch;
    default:
      return nullptr;
  }
}

TDMessages::Role& TDMessages::RoleOf(const TZMLButton& button) {
  if (&button == &btYes) return yesRole_;
  if (&button == &btWatchExit) return watchExitRole_;
  return noWatchRole_;
}

bool TDMessages::IsViewId(int id) {
  TZMLButton* button = ButtonById(id);
  return button && button->Visible && RoleOf(*button) == Role::kView;
}

void TDMessages::Click(int id) {
  TZMLButton* button = ButtonById(id);
  if (!button || !button->Visible) return;
  Act(RoleOf(*button));
}

void TDMessages::Act(Role role) {
  switch (role) {
    case Role::kYes:
      btYesClick();
      break;
    case Role::kNo:
    case Role::kExit:
      btNoWatchClick();
      break;
    case Role::kView:
      btWatchExitClick();
      break;
    case Role::kAnswer1:
      answer = 1;
      ModalResult = mrOk;
      break;
    case Role::kAnswer2:
      answer = 2;
      ModalResult = mrCancel;
      break;
    case Role::kAnswer3:
      answer = 3;
      ModalResult = mrCancel;
      break;
    case Role::kNone:
      break;
  }
}

void TDMessages::btYesClick() {
  ModalResult = mrOk;
}

void TDMessages::btNoWatchClick() {
  ModalResult = mrCancel;
}

void TDMessages::btWatchExitClick() {
  TimerEnabled = false;
  // The files are checked before the viewer exists, so that ViewPrt never refers to a
  // viewer that is not shown.
  if ((!errLog.empty() && !platform::IsExistingFile(errLog)) ||
      (!warLog.empty() && !platform::IsExistingFile(warLog))) {
    platform::ui::CurrentFrontend().ShowMessage(NoProtocolText());
    return;  // the timer stays stopped
  }
  TViewPrt viewer;
  struct Publish {
    explicit Publish(TViewPrt* v) { ViewPrt = v; }
    ~Publish() { ViewPrt = nullptr; }
  } publish(&viewer);
  viewer.errFile = errLog;
  viewer.warFile = warLog;
  viewer.ShowModal();
  TimerEnabled = true;
}

int TDMessages::ShowModal() {
  platform::ui::Frontend& frontend = platform::ui::CurrentFrontend();
  FormShow(frontend.Metrics());
  ModalResult = mrNone;
  while (ModalResult == mrNone) {
    const platform::ui::WindowAnswer reply = frontend.ShowWindow(FormPaint());
    if (Ask.Visible) Ask.Checked = reply.checked;
    if (reply.button == platform::ui::kWindowClosed) {
      FormKeyDown(kKeyEscape);
    } else {
      const int before = ModalResult;
      Click(reply.button);
      // A press that neither closes nor acts (an unknown id) is taken as closing, so that
      // a frontend can never keep the window open for ever.
      if (ModalResult == before && !IsViewId(reply.button)) ModalResult = mrCancel;
    }
  }
  return ModalResult;
}

}  // namespace qor::messages
