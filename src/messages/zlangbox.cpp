// Bilingual property boxes and the caption models of the bilingual controls.
#include "messages/zlangbox.hpp"

#include <algorithm>

namespace qor::messages {

TZLangBox::TZLangBox(LangControl& control, std::string propName, const TLangChange* sharedHandler)
    : control_(control), propName_(std::move(propName)), shared_(sharedHandler), lang_(IFaceLang) {}

std::string TZLangBox::RText(ELang lang) const {
  // The current language (or elg_End) reads the control's live property; the other language reads
  // the stored copy.
  return IsCurrent(lang) ? control_.GetProperty(propName_) : other_;
}

void TZLangBox::WText(ELang lang, std::string_view text) {
  if (IsCurrent(lang)) {
    control_.SetProperty(propName_, text);
  } else {
    other_.assign(text);
  }
}

void TZLangBox::WLang(ELang lang) {
  if (lang >= elg_End) lang = elg_Rus;
  // Switching to the language already shown neither asks the handler nor clears the first-switch
  // mark.
  if (lang == lang_) return;
  bool refuse = false;
  const TLangChange& handler = Handler();
  if (!handler || control_.Loading() || firstSwitch_) {
    firstSwitch_ = false;
  } else {
    // The handler gets the stored text by reference, so its edits are what the control shows after
    // the exchange.
    handler(*this, lang, refuse, other_);
  }
  if (refuse) return;
  lang_ = lang;
  // The exchange keeps the invariant. For example, Russian shown as "Выход" with "Вихід" stored:
  // switching to Ukrainian puts "Вихід" into the property and stores "Выход".
  std::string shown = control_.GetProperty(propName_);
  control_.SetProperty(propName_, other_);
  other_ = std::move(shown);
}

void TZLangBox::Init() {
  std::string text = RText(elg_End);
  bool refuse = false;
  const TLangChange& handler = Handler();
  // The handler sees a copy; its edits reach the control only through the WText below.
  if (handler) handler(*this, lang_, refuse, text);
  if (!refuse) WText(elg_End, text);
  firstSwitch_ = true;
}

LangCaptionControl::LangCaptionControl()
    : CaptionL(*this, "Caption", &OnLangChange), HintL(*this, "Hint", &OnLangChange) {}

void LangCaptionControl::SetCaptions(std::string_view rus, std::string_view ukr) {
  CaptionL.SetLRus(rus);
  CaptionL.SetLUkr(ukr);
}

std::string LangCaptionControl::GetProperty(std::string_view name) const {
  if (name == "Caption") return caption_;
  if (name == "Hint") return hint_;
  return {};
}

void LangCaptionControl::SetProperty(std::string_view name, std::string_view text) {
  if (name == "Caption") SetCaption(text);
  if (name == "Hint") SetHint(text);
}

void TZMLButton::SetCaption(std::string_view text) {
  LangCaptionControl::SetCaption(text);
  // The multi-line mark is never cleared by a later caption without "#".
  if (text.find('#') != std::string_view::npos) multiLine_ = true;
}

std::string TZMLButton::DisplayCaption() const {
  std::string shown = Caption();
  std::replace(shown.begin(), shown.end(), '#', '\n');
  return shown;
}

}  // namespace qor::messages
