// The coded dialog: kind, title and button tables, text merging, window layout.
#include "messages/bsmssg.hpp"

#include <string>
#include <vector>

#include "messages/textlayout.hpp"
#include "messages/zmsg.hpp"
#include "platform/cp1251.hpp"
#include "platform/ui/frontend.hpp"

namespace qor::messages {
namespace {

constexpr S_TypeMsgWnd kTypes[] = {
    {etmInfo, 0, 1, {kBtnClose, 0, 0}, 0x80FF80},
    {etmWarning, 1, 1, {kBtnClose, 0, 0}, 0xFFFF00},
    {etmError, 2, 1, {kBtnClose, 0, 0}, 0xFF8080},
    {etmSelect, 3, 2, {kBtnYes, kBtnNo, 0}, 0x80FFFF},
    {etmInfoView, 0, 2, {kBtnClose, kBtnView, 0}, 0x80FF80},
    {etmWarningView, 1, 2, {kBtnClose, kBtnView, 0}, 0xFFFF00},
    {etmErrorView, 2, 2, {kBtnClose, kBtnView, 0}, 0xFF8080},
    {etmSelectView, 3, 3, {kBtnYes, kBtnView, kBtnNo}, 0x80FFFF},
    {etmEnd, 0, 0, {0, 0, 0}, 0},
};

const S_LangTxt kTitles[] = {
    {0, "Інформація"_cp.c_str(), "Информация"_cp.c_str()},
    {1, "Попередження"_cp.c_str(), "Предупреждение"_cp.c_str()},
    {2, "Помилка"_cp.c_str(), "Ошибка"_cp.c_str()},
    {3, "Вибір"_cp.c_str(), "Выбор"_cp.c_str()},
    {4, "???", "???"},
};

const S_LangTxt kButtons[] = {
    {kBtnClose, "Закрити"_cp.c_str(), "Закрыть"_cp.c_str()},
    {kBtnNo, "Нi"_cp.c_str(), "Нет"_cp.c_str()},
    {kBtnYes, "Да"_cp.c_str(), "Да"_cp.c_str()},
    {kBtnView, "Перегляд"_cp.c_str(), "Просмотр"_cp.c_str()},
    {4, "???", "???"},
};

constexpr std::int32_t kTableEnd = 4;

std::vector<std::string_view> Pieces(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find('$', from);
    if (at == std::string_view::npos) {
      pieces.push_back(s.substr(from));
      return pieces;
    }
    pieces.push_back(s.substr(from, at - from));
    from = at + 1;
  }
}

const S_TypeMsgWnd* FindType(std::uint8_t kind) {
  for (const S_TypeMsgWnd& t : kTypes) {
    if (t.kind == etmEnd) return nullptr;
    if (t.kind == kind) return &t;
  }
  return nullptr;
}

platform::ui::Picture GroupPicture(std::uint8_t group) {
  switch (group) {
    case 0:
      return platform::ui::Picture::kInformation;
    case 1:
      return platform::ui::Picture::kWarning;
    case 2:
      return platform::ui::Picture::kError;
    default:
      return platform::ui::Picture::kQuestion;
  }
}

TAGELangType TableLang(TAGELangType lang) {
  return lang == kLangUkr ? kLangUkr : kLangRus;
}

}  // namespace

std::span<const S_LangTxt> MsgWndButtons() {
  return kButtons;
}

std::string_view MissingTextMessage(TAGELangType lang) {
  return lang == kLangUkr ? std::string_view("Відсутній текст повідомлення."_cp)
                          : "Отсутствует текст сообщения."_cp;
}

void TBsMssg::CreateText(std::string_view tmpl, std::string_view param) {
  const std::vector<std::string_view> a = Pieces(tmpl);
  const std::vector<std::string_view> b = Pieces(param);
  std::string out;
  out.reserve(tmpl.size() + param.size());
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i < a.size()) out += a[i];
    if (i < b.size()) out += b[i];
  }
  text_ = std::move(out);
}

void TBsMssg::CreateTextWhole(std::string_view tmpl, std::string_view param) {
  std::string out;
  const std::size_t at = tmpl.find('$');
  if (at == std::string_view::npos) {
    out.assign(tmpl);
    out += param;
  } else {
    out.assign(tmpl.substr(0, at));
    out += param;
    for (char c : tmpl.substr(at + 1)) {
      if (c != '$') out += c;
    }
  }
  text_ = std::move(out);
}

void TBsMssg::CreateTextArr(TAGELangType lang, int id, std::span<const S_LangTxt> table,
                            std::string_view param) {
  const std::int32_t end = table.empty() ? id : table.back().id;
  const char* tmpl = S_LangTxt::Find(table, id, end, TableLang(lang));
  if (!tmpl) {
    text_.assign(MissingTextMessage(lang));
    text_ += "#Номер ="_cp;
    text_ += std::to_string(id);
    return;
  }
  CreateText(tmpl, param);
}

void TBsMssg::CreateTextRes(TAGELangType /*lang*/, int /*resNum*/, std::string_view param) {
  CreateText(std::string_view(), param);
}

void TBsMssg::CreateTextSys(TAGELangType lang, std::uint32_t code, std::string_view param) {
  std::string system = SystemErrorText(code);
  if (system.size() >= 2) {
    system.resize(system.size() - 2);
  } else {
    system.clear();
  }
  if (system.empty()) {
    text_.assign(MissingTextMessage(lang));
    return;
  }
  std::string tmpl(lang == kLangUkr ? std::string_view("Номер системного сообщенія="_cp)
                                    : "Номер системного сообщения="_cp);
  tmpl += std::to_string(code);
  tmpl += '#';
  tmpl += system;
  tmpl += param;
  text_ = std::move(tmpl);
}

platform::ui::WindowView TBsMssg::BuildView(std::uint8_t kind,
                                            const platform::ui::TextMetrics& metrics) const {
  platform::ui::WindowView view;
  view.kind = kind;
  const S_TypeMsgWnd* type = FindType(kind);
  if (!type) return view;
  const int m = metrics.CaptionHeight();
  const int width = kWindowWidth;
  const TAGELangType lang = TableLang(Lang);
  if (const char* title = S_LangTxt::Find(kTitles, type->group, kTableEnd, lang)) {
    view.caption = title;
  }
  view.picture = GroupPicture(type->group);
  view.question = type->group == 3;
  view.background = type->colour;
  view.clientWidth = width;

  int buttonTop = 2 * m;
  if (!text_.empty()) {
    platform::ui::FontSpec font;
    font.size = FontHeight;
    const TextLayoutResult layout = LayoutText(text_, width - 2 * m, metrics, font);
    view.textRect = {m, m, width - 2 * m, layout.height};
    for (const LayoutLine& line : layout.lines) {
      platform::ui::TextLine out;
      out.text = line.text;
      out.align = platform::ui::Align::kLeft;
      out.font = LineFont(line.format, font);
      out.hasColour = (line.format & kFmtColour) != 0;
      out.colour = ColourToRgb(line.colour);
      view.lines.push_back(std::move(out));
    }
    buttonTop += layout.height + m;
  }
  const int centre = width / 2 - 37;
  const int right = width - m - kButtonWidth;
  int xs[3] = {centre, 0, 0};
  if (type->count == 2) {
    xs[0] = m;
    xs[1] = right;
  } else if (type->count == 3) {
    xs[0] = m;
    xs[1] = centre;
    xs[2] = right;
  }
  for (int i = 0; i < type->count && i < 3; ++i) {
    const std::uint8_t code = type->buttons[i];
    platform::ui::ButtonView button;
    if (const char* caption = S_LangTxt::Find(kButtons, code, kTableEnd, lang)) {
      button.caption = caption;
    }
    button.id = code;
    button.rect = {xs[i], buttonTop, kButtonWidth, kButtonHeight};
    view.buttons.push_back(std::move(button));
  }
  const int height = buttonTop + 2 * m + kButtonHeight;
  view.clientHeight = height - m;
  return view;
}

std::uint8_t TBsMssg::OutMssgWnd(std::uint8_t kind) {
  Result = 0;
  if (!FindType(kind)) return 0;
  platform::ui::Frontend& frontend = platform::ui::CurrentFrontend();
  const platform::ui::WindowView view = BuildView(kind, frontend.Metrics());
  struct Shown {
    TBsMssg& self;
    Shown(TBsMssg& s, const platform::ui::WindowView& v) : self(s) { self.Window = &v; }
    ~Shown() { self.Window = nullptr; }
  } shown(*this, view);
  const platform::ui::WindowAnswer reply = frontend.ShowWindow(view);
  Result = reply.button == kBtnYes ? kBtnYes : 0;
  return Result;
}

}  // namespace qor::messages
