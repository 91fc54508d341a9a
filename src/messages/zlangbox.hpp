// Bilingual captions of controls: the property box TZLangBox and the caption models of
// the multi-line button TZMLButton and the check box TZCheckBox.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "messages/tslang.hpp"

namespace qor::messages {

/// A control with string properties that a TZLangBox can be attached to.
class LangControl {
 public:
  virtual ~LangControl() = default;
  /// The current text of the property `name` ("Caption", "Hint").
  virtual std::string GetProperty(std::string_view name) const = 0;
  /// Sets the property `name`.
  virtual void SetProperty(std::string_view name, std::string_view text) = 0;
  /// True while the control is being loaded from its form description.
  virtual bool Loading() const { return false; }
};

class TZLangBox;

/// Change handler: sees the box, the language being switched to, a refusal flag and the
/// stored text of that language (which it may change).
using TLangChange =
    std::function<void(TZLangBox& box, ELang lang, bool& refuse, std::string& text)>;

/// The two-language holder of one string property of one control. The control's property
/// always holds the text of the current language; the box keeps the other one.
class TZLangBox {
 public:
  /// A box for property `propName` of `control`, showing IFaceLang. `sharedHandler`, when
  /// given, is the owner's handler used instead of OnChange (it must outlive the box).
  TZLangBox(LangControl& control, std::string propName, const TLangChange* sharedHandler = nullptr);

  /// Handler used when no shared handler was given.
  TLangChange OnChange;

  /// Text of language `lang` (elg_End: the current language).
  std::string RText(ELang lang) const;
  /// Writes the text of language `lang`: the current one (or elg_End) goes to the control's
  /// property, the other one is only stored.
  void WText(ELang lang, std::string_view text);
  /// Switches to language `lang` (elg_End reads as elg_Rus). The handler is asked unless
  /// there is none, the control is loading, or this is the first switch after Init (those
  /// cases only clear the first-switch mark); unless it refuses, the new language is
  /// recorded and the property's text is exchanged with the stored one.
  void WLang(ELang lang);
  /// Reads the current text, lets the handler see it (and refuse), else writes it back as
  /// the current text; sets the first-switch mark.
  void Init();

  /// The control language shown now.
  ELang Lang() const { return lang_; }
  /// Writing the language switches it (WLang).
  void SetLang(ELang lang) { WLang(lang); }
  /// The text of the current language.
  std::string CurText() const { return RText(elg_End); }
  /// Writes the text of the current language.
  void SetCurText(std::string_view text) { WText(elg_End, text); }
  /// The Russian text.
  std::string LRus() const { return RText(elg_Rus); }
  /// Writes the Russian text.
  void SetLRus(std::string_view text) { WText(elg_Rus, text); }
  /// The Ukrainian text.
  std::string LUkr() const { return RText(elg_Ukr); }
  /// Writes the Ukrainian text.
  void SetLUkr(std::string_view text) { WText(elg_Ukr, text); }

 private:
  const TLangChange& Handler() const { return shared_ ? *shared_ : OnChange; }
  bool IsCurrent(ELang lang) const { return lang == lang_ || lang >= elg_End; }

  LangControl& control_;
  std::string propName_;
  const TLangChange* shared_;
  ELang lang_;
  std::string other_;
  bool firstSwitch_ = false;
};

/// Position, size and visibility of a control, in client pixels.
struct ControlBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visible = true;
};

/// What the bilingual controls with a caption and a hint share: the two property boxes
/// with one change handler, the caption and the hint, and the property access they go
/// through.
class LangCaptionControl : public LangControl, public ControlBounds {
 public:
  LangCaptionControl();
  LangCaptionControl(const LangCaptionControl&) = delete;
  LangCaptionControl& operator=(const LangCaptionControl&) = delete;

  /// Shared handler of both property boxes.
  TLangChange OnLangChange;
  TZLangBox CaptionL;     ///< the two captions
  TZLangBox HintL;        ///< the two hints
  bool Loading_ = false;  ///< set while loading from a form description

  /// The caption as written.
  const std::string& Caption() const { return caption_; }
  /// Writes the caption.
  virtual void SetCaption(std::string_view text) { caption_.assign(text); }
  /// The hint (tooltip) text.
  const std::string& Hint() const { return hint_; }
  /// Writes the hint.
  void SetHint(std::string_view text) { hint_.assign(text); }
  /// Sets both captions (Russian, Ukrainian) as a form description would.
  void SetCaptions(std::string_view rus, std::string_view ukr);

  /// "Caption" and "Hint" as written; other names give an empty text.
  std::string GetProperty(std::string_view name) const override;
  /// Writes "Caption" (through SetCaption) or "Hint"; other names are ignored.
  void SetProperty(std::string_view name, std::string_view text) override;
  /// True while loading from a form description.
  bool Loading() const override { return Loading_; }

 private:
  std::string caption_;
  std::string hint_;
};

/// The multi-line button's caption model: "#" in a caption is a line break.
class TZMLButton : public LangCaptionControl {
 public:
  /// Writes the caption; a "#" switches the button to multi-line display.
  void SetCaption(std::string_view text) override;
  /// The caption as displayed: every "#" a line feed.
  std::string DisplayCaption() const;
  /// True once a caption with "#" was written.
  bool MultiLine() const { return multiLine_; }

 private:
  bool multiLine_ = false;
};

/// The check box's caption model.
class TZCheckBox : public LangCaptionControl {
 public:
  bool Checked = false;  ///< the box's state
};

}  // namespace qor::messages
