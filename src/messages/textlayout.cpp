// The message windows' word-wrapping formatter.
#include "messages/textlayout.hpp"

#include <algorithm>

#include "platform/cp1251.hpp"

namespace qor::messages {
namespace {

using platform::ui::Align;
using platform::ui::FontSpec;
using platform::ui::TextMetrics;

// The format a block sets, and whether it holds for the following lines too.
struct BlockFormat {
  int format = 0;
  std::uint32_t colour = 0;
  bool sticky = false;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses the block at the start of `para` (which begins with kFormatBlock). On success
// returns true with `*format` filled and `*textAt` the first byte after the block. When an
// unknown letter ends the block, returns false with `*textAt` at that letter and
// `*closeAt` at the block's closing byte (npos when none).
bool ParseBlock(std::string_view para, BlockFormat* format, std::size_t* textAt,
                std::size_t* closeAt) {
  static constexpr auto kLeft = "Л"_cp;
  static constexpr auto kCentre = "Ц"_cp;
  static constexpr auto kRight = "П"_cp;
  static constexpr auto kBold = "Ж"_cp;
  static constexpr auto kItalic = "К"_cp;
  static constexpr auto kUnder = "Ч"_cp;
  static constexpr auto kColour = "Д"_cp;
  BlockFormat f;
  std::size_t i = 1;
  while (i < para.size()) {
    const char c = para[i];
    if (c == kFormatBlock) {
      *format = f;
      *textAt = i + 1;
      return true;
    }
    ++i;
    if (c == kLeft.bytes[0]) {
      f.format = (f.format & ~kFmtAlignMask) | 1;
    } else if (c == kCentre.bytes[0]) {
      f.format = (f.format & ~kFmtAlignMask) | 2;
    } else if (c == kRight.bytes[0]) {
      f.format = (f.format & ~kFmtAlignMask) | 3;
    } else if (c == kBold.bytes[0]) {
      f.format |= kFmtBold;
    } else if (c == kItalic.bytes[0]) {
      f.format |= kFmtItalic;
    } else if (c == kUnder.bytes[0]) {
      f.format |= kFmtUnderline;
    } else if (c == 'Z') {
      f.format |= kFmtStrike;
    } else if (c == 'F') {
      f.sticky = true;
    } else if (c == 'S') {
      int size = 0;
      while (i < para.size() && IsDigit(para[i])) {
        size = std::min(size * 10 + (para[i] - '0'), 0xFFFF);
        ++i;
      }
      f.format = (f.format & ~(0xFFFF << kFmtSizeShift)) | (size << kFmtSizeShift);
    } else if (c == kColour.bytes[0]) {
      std::uint32_t colour = 0;
      int digits = 0;
      while (i < para.size() && digits < 8 && HexValue(para[i]) >= 0) {
        colour = (colour << 4) | static_cast<std::uint32_t>(HexValue(para[i]));
        ++i;
        ++digits;
      }
      f.colour = colour;
      f.format |= kFmtColour;
    } else {
      *textAt = i - 1;
      const std::size_t close = para.find(kFormatBlock, i - 1);
      *closeAt = close;
      return false;
    }
  }
  // No closing byte: the whole rest was commands.
  *format = f;
  *textAt = para.size();
  return true;
}

// Largest k ≤ limit with width(s.substr(0, k)) ≤ width (at least 1 when s is not empty).
std::size_t FittingPrefix(std::string_view s, int width, const TextMetrics& metrics,
                          const FontSpec& font) {
  std::size_t lo = 0, hi = s.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (metrics.TextWidth(s.substr(0, mid), font) <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return std::max<std::size_t>(lo, s.empty() ? 0 : 1);
}

}  // namespace

platform::ui::FontSpec LineFont(int format, const platform::ui::FontSpec& baseFont) {
  FontSpec font = baseFont;
  if (format & kFmtBold) font.bold = true;
  if (format & kFmtItalic) font.italic = true;
  if (format & kFmtUnderline) font.underline = true;
  if (format & kFmtStrike) font.strikeOut = true;
  const int size = (format >> kFmtSizeShift) & 0xFFFF;
  if (size > 0) font.size = size;
  return font;
}

platform::ui::Align LineAlign(int format, bool centred) {
  switch (format & kFmtAlignMask) {
    case 1:
      return Align::kLeft;
    case 2:
      return Align::kCentre;
    case 3:
      return Align::kRight;
    default:
      return centred ? Align::kCentre : Align::kLeft;
  }
}

TextLayoutResult LayoutText(std::string_view text, int width, const TextMetrics& metrics,
                            const FontSpec& baseFont, std::size_t maxLines) {
  TextLayoutResult result;
  BlockFormat sticky;  // the format of the last "F" block
  std::size_t paraStart = 0;
  while (paraStart < text.size() && result.lines.size() < maxLines) {
    std::size_t paraEnd = text.find('#', paraStart);
    if (paraEnd == std::string_view::npos) paraEnd = text.size();
    const std::string_view para = text.substr(paraStart, paraEnd - paraStart);

    // The block at the start of the line, if any.
    BlockFormat format = sticky;
    std::string body;
    std::size_t bodyStart = paraStart;
    // Where the body skips a byte of the source (the dropped end of an unknown block).
    std::size_t gapAt = std::string_view::npos;
    if (!para.empty() && para[0] == kFormatBlock) {
      BlockFormat parsed;
      std::size_t textAt = 0;
      std::size_t closeAt = std::string_view::npos;
      if (ParseBlock(para, &parsed, &textAt, &closeAt)) {
        format = parsed;
        if (parsed.sticky) sticky = parsed;
        body.assign(para.substr(textAt));
      } else {
        // An unknown letter: the format is dropped, the rest of the block is text.
        body.assign(para.substr(
            textAt, closeAt == std::string_view::npos ? std::string_view::npos : closeAt - textAt));
        if (closeAt != std::string_view::npos) {
          gapAt = body.size();
          body.append(para.substr(closeAt + 1));
        }
      }
      bodyStart = paraStart + textAt;
    } else {
      body.assign(para);
    }

    const FontSpec font = LineFont(format.format, baseFont);
    const int lineHeight = metrics.LineHeight(font);
    auto emit = [&](std::size_t from, std::size_t count) {
      LayoutLine line;
      line.text = body.substr(from, count);
      line.start = bodyStart + from + (from >= gapAt ? 1 : 0);
      line.length = count + (from < gapAt && from + count > gapAt ? 1 : 0);
      line.format = format.format;
      line.colour = format.colour;
      line.height = lineHeight;
      result.height += lineHeight;
      result.lines.push_back(std::move(line));
    };

    if (body.empty()) {
      emit(0, 0);
    } else {
      std::size_t pos = 0;
      while (pos < body.size() && result.lines.size() < maxLines) {
        const std::string_view rest = std::string_view(body).substr(pos);
        if (metrics.TextWidth(rest, font) <= width) {
          emit(pos, rest.size());
          break;
        }
        const std::size_t fit = FittingPrefix(rest, width, metrics, font);
        // The last blank that still fits (the one just past the fitting part counts).
        std::size_t blankEnd = 0;  // line length when breaking at a blank; 0 = none
        for (std::size_t k = std::min(fit, rest.size() - 1); k >= 1; --k) {
          if (rest[k] == ' ') {
            blankEnd = k;
            break;
          }
        }
        // The last comma that fits and does not stand between two digits.
        std::size_t commaEnd = 0;  // line length when breaking after a comma
        for (std::size_t k = fit; k >= 1; --k) {
          const std::size_t c = k - 1;
          if (rest[c] != ',') continue;
          const bool between =
              c > 0 && c + 1 < rest.size() && IsDigit(rest[c - 1]) && IsDigit(rest[c + 1]);
          if (!between) {
            commaEnd = k;
            break;
          }
        }
        std::size_t length = fit;
        std::size_t next = pos + fit;
        if (blankEnd > 0 || commaEnd > 0) {
          if (blankEnd >= commaEnd) {
            // The line ends before the blank, without blanks of its own at the end.
            length = blankEnd;
            while (length > 0 && rest[length - 1] == ' ') --length;
            if (length == 0) length = blankEnd;
            next = pos + blankEnd + 1;
          } else {
            length = commaEnd;
            next = pos + commaEnd;
          }
        }
        emit(pos, length);
        while (next < body.size() && body[next] == ' ') ++next;
        pos = next;
      }
    }
    if (paraEnd >= text.size()) break;
    paraStart = paraEnd + 1;
    if (paraStart >= text.size()) break;  // a final "#" adds no empty line
  }
  return result;
}

}  // namespace qor::messages
