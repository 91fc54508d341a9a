// Text measuring for window layout: the font description and the metrics interface.
#pragma once

#include <string_view>

namespace qor::platform::ui {

/// The font a piece of text is drawn with. `size` 0 is the window's own font size.
struct FontSpec {
  int size = 0;            ///< points; 0 = the window font
  bool bold = false;       ///< bold face
  bool italic = false;     ///< italic face
  bool underline = false;  ///< underlined
  bool strikeOut = false;  ///< struck out
};

/// Measures text the way the frontend will draw it. Layout code above the platform layer
/// asks only this interface, so a layout can be tested with a fixed-width metric.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  /// Width in pixels of `text` (1251 bytes) drawn in `font`.
  virtual int TextWidth(std::string_view text, const FontSpec& font) const = 0;
  /// Height in pixels of one line drawn in `font`.
  virtual int LineHeight(const FontSpec& font) const = 0;
  /// Height in pixels of a window caption bar.
  virtual int CaptionHeight() const = 0;
};

/// Every character the same width: `charWidth` pixels per byte and `lineHeight` pixels
/// per line at the window font size `baseSize`; a font of another size scales both.
class FixedMetrics final : public TextMetrics {
 public:
  /// A metric of `charWidth` × `lineHeight` pixels at `baseSize` points, with caption bars
  /// `captionHeight` pixels high.
  FixedMetrics(int charWidth, int lineHeight, int baseSize = 8, int captionHeight = 18)
      : charWidth_(charWidth),
        lineHeight_(lineHeight),
        baseSize_(baseSize > 0 ? baseSize : 8),
        captionHeight_(captionHeight) {}

  int TextWidth(std::string_view text, const FontSpec& font) const override {
    return static_cast<int>(text.size()) * Scale(charWidth_, font);
  }
  int LineHeight(const FontSpec& font) const override { return Scale(lineHeight_, font); }
  int CaptionHeight() const override { return captionHeight_; }

 private:
  int Scale(int value, const FontSpec& font) const {
    if (font.size <= 0 || font.size == baseSize_) return value;
    const int scaled = value * font.size / baseSize_;
    return scaled > 0 ? scaled : 1;
  }

  int charWidth_;
  int lineHeight_;
  int baseSize_;
  int captionHeight_;
};

}  // namespace qor::platform::ui
