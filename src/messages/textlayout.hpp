// The word-wrapping text formatter of the message windows: "#" line breaks, line breaking
// at blanks and commas, and the inline format-command blocks at the start of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/metrics.hpp"
#include "platform/ui/views.hpp"

namespace qor::messages {

/// Byte that opens and closes a format-command block.
inline constexpr char kFormatBlock = '\x01';
/// Most lines the formatter lays out.
inline constexpr std::size_t kMaxLayoutLines = 100;

/// Bits of a line's format word.
enum FormatBits : int {
  kFmtAlignMask = 0x03,  ///< 0 window default, 1 left, 2 centre, 3 right
  kFmtBold = 0x04,
  kFmtItalic = 0x08,
  kFmtUnderline = 0x10,
  kFmtStrike = 0x20,
  kFmtColour = 0x40,  ///< the line has its own colour
  kFmtSizeShift = 8,  ///< bits 8..23: font size in points, 0 the window font
};

/// One laid-out line.
struct LayoutLine {
  std::string text;          ///< the characters drawn
  std::size_t start = 0;     ///< offset in the source text of the line's first byte
  std::size_t length = 0;    ///< source bytes the line covers (block and breaks excluded)
  int format = 0;            ///< FormatBits
  std::uint32_t colour = 0;  ///< colour number as written in the block (0x00BBGGRR)
  int height = 0;            ///< pixels
};

/// The result of laying out one text.
struct TextLayoutResult {
  std::vector<LayoutLine> lines;
  int height = 0;  ///< sum of the line heights
};

/// Lays `text` (1251) out for `width` pixels measured with `metrics`, the window font
/// being `baseFont`. Stops after `maxLines` lines.
TextLayoutResult LayoutText(std::string_view text, int width,
                            const platform::ui::TextMetrics& metrics,
                            const platform::ui::FontSpec& baseFont,
                            std::size_t maxLines = kMaxLayoutLines);

/// The font a line with format word `format` is drawn in, over `baseFont`.
platform::ui::FontSpec LineFont(int format, const platform::ui::FontSpec& baseFont);

/// The alignment of a line with format word `format`; `centred` is the window default.
platform::ui::Align LineAlign(int format, bool centred);

/// 0xRRGGBB of a colour number written as 0x00BBGGRR.
constexpr std::uint32_t ColourToRgb(std::uint32_t bgr) {
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

}  // namespace qor::messages
