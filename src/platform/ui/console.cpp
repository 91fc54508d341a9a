// The terminal frontend: text boxes in UTF-8, keyboard answers, progress on stderr.
#include "platform/ui/console.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "platform/cp1251.hpp"

namespace qor::platform::ui {
namespace {

// A caption without its accelerator marks ("&&" stands for one "&").
std::string StripAccelerator(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// The glyph standing for a window's picture.
std::string_view Glyph(Picture picture) {
  switch (picture) {
    case Picture::kError:
      return "(X)";
    case Picture::kQuestion:
      return "(?)";
    case Picture::kWarning:
      return "(!)";
    case Picture::kInformation:
      return "(i)";
    case Picture::kNone:
      break;
  }
  return "   ";
}

// `text` (1251, one column per byte) placed in `width` columns.
std::string Place(std::string_view text, std::size_t width, Align align) {
  if (text.size() >= width) return std::string(text);
  const std::size_t room = width - text.size();
  std::size_t left = 0;
  if (align == Align::kCentre) left = room / 2;
  if (align == Align::kRight) left = room;
  return std::string(left, ' ') + std::string(text) + std::string(room - left, ' ');
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

int ProgressPercent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 100;
  return static_cast<int>(std::min(done, total) * 100 / total);
}

void DrawProgressLine(std::ostream& out, std::string_view label, int percent) {
  percent = std::clamp(percent, 0, 100);
  const int filled = percent * 40 / 100;
  out << '\r';
  if (!label.empty()) out << label << ' ';
  out << '[' << std::string(filled, '#') << std::string(40 - filled, '.') << "] " << percent << '%'
      << std::flush;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

ConsoleFrontend::ConsoleFrontend(std::istream& in, std::ostream& out, std::ostream& err,
                                 bool interactive, bool drawProgress)
    : in_(in),
      out_(out),
      err_(err),
      interactive_(interactive),
      drawProgress_(drawProgress),
      metrics_(kCharWidth, kLineHeight) {}

ConsoleFrontend& ConsoleFrontend::Default() {
  static ConsoleFrontend console(std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                                 StandardErrorIsTerminal());
  return console;
}

const TextMetrics& ConsoleFrontend::Metrics() const {
  return metrics_;
}

void ConsoleFrontend::ShowMessage(std::string_view text) {
  EndProgressLine();
  out_ << Cp1251ToUtf8(text) << '\n' << std::flush;
}

void ConsoleFrontend::ShowException(std::string_view text) {
  EndProgressLine();
  out_ << Cp1251ToUtf8(text) << '\n' << std::flush;
}

void ConsoleFrontend::SetProgressMax(std::uint64_t maximum) {
  progressMax_ = maximum;
  DrawProgress();
}

void ConsoleFrontend::SetProgressPosition(std::uint64_t position) {
  progressPosition_ = position;
  DrawProgress();
}

void ConsoleFrontend::SetProgressVisible(bool visible) {
  if (progressVisible_ && !visible) EndProgressLine();
  progressVisible_ = visible;
  DrawProgress();
}

void ConsoleFrontend::ProcessMessages() {
  out_.flush();
  if (drawProgress_) err_.flush();
}

void ConsoleFrontend::DrawProgress() {
  if (!drawProgress_ || !progressVisible_) return;
  const int percent = ProgressPercent(progressPosition_, progressMax_);
  if (percent == progressShown_) return;
  progressShown_ = percent;
  DrawProgressLine(err_, {}, percent);
}

void ConsoleFrontend::EndProgressLine() {
  if (drawProgress_ && progressShown_ >= 0) err_ << '\n' << std::flush;
  progressShown_ = -1;
}

void ConsoleFrontend::DrawWindow(const WindowView& view) {
  EndProgressLine();
  std::size_t columns = static_cast<std::size_t>(std::max(view.textRect.width, 0)) /
                        static_cast<std::size_t>(kCharWidth);
  for (const TextLine& line : view.lines) columns = std::max(columns, line.text.size());
  std::string buttonRow;
  for (const ButtonView& b : view.buttons) {
    if (!buttonRow.empty()) buttonRow += "  ";
    buttonRow += "< " + StripAccelerator(b.caption) + " >";
  }
  const std::string caption = StripAccelerator(view.caption);
  columns = std::max({columns, buttonRow.size(), caption.size(), std::size_t{20}});
  const std::size_t inner = columns + 6;  // glyph column, blanks
  const char rule = view.red ? '#' : '-';
  const std::string border = "+" + std::string(inner + 2, rule) + "+";

  out_ << border << '\n';
  out_ << "| " << Cp1251ToUtf8(Place(caption, inner, Align::kLeft)) << " |\n";
  out_ << border << '\n';
  std::size_t row = 0;
  const std::size_t rows = std::max<std::size_t>(view.lines.size(), 1);
  for (; row < rows; ++row) {
    const std::string glyph(row == 0 ? Glyph(view.picture) : "   ");
    const std::string text = row < view.lines.size()
                                 ? Place(view.lines[row].text, columns, view.lines[row].align)
                                 : std::string(columns, ' ');
    out_ << "| " << glyph << "   " << Cp1251ToUtf8(text) << " |\n";
  }
  if (view.checkBox.visible) {
    const std::string box = std::string(view.checkBox.checked ? "[x] " : "[ ] ") +
                            StripAccelerator(view.checkBox.caption);
    out_ << "| " << Cp1251ToUtf8(Place(box, inner, Align::kLeft)) << " |\n";
  }
  out_ << "| " << Cp1251ToUtf8(Place(buttonRow, inner, Align::kCentre)) << " |\n";
  out_ << border << '\n' << std::flush;
}

bool ConsoleFrontend::AskCheckBox(const CheckBoxView& box) {
  out_ << Cp1251ToUtf8(StripAccelerator(box.caption)) << " [y/n]: " << std::flush;
  std::string line;
  if (!std::getline(in_, line)) return box.checked;
  const std::string answer = Trim(line);
  if (answer.empty()) return box.checked;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
  return c == 'y' || c == '+' || c == '1';
}

int ConsoleFrontend::AskButton(const std::vector<ButtonView>& buttons) {
  for (;;) {
    out_ << "[";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i > 0) out_ << ", ";
      out_ << (i + 1) << " = " << Cp1251ToUtf8(StripAccelerator(buttons[i].caption));
    }
    out_ << (buttons.empty() ? "" : ", ") << "Esc = close]: " << std::flush;
    std::string line;
    if (!std::getline(in_, line)) {
      out_ << '\n';
      return kWindowClosed;
    }
    const std::string answer = Trim(line);
    if (answer == "\x1b" || answer == "Esc" || answer == "esc" || answer == "q") {
      return kWindowClosed;
    }
    if (!answer.empty() && std::all_of(answer.begin(), answer.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
      const std::size_t n = answer.size() > 3 ? 0 : std::stoul(answer);
      if (n >= 1 && n <= buttons.size()) return buttons[n - 1].id;
    }
  }
}

WindowAnswer ConsoleFrontend::ShowWindow(const WindowView& view) {
  DrawWindow(view);
  WindowAnswer answer{kWindowClosed, view.checkBox.checked};
  if (!interactive_) {
    if (!view.question && !view.buttons.empty()) answer.button = view.buttons.front().id;
    std::string chosen = "Esc";
    if (answer.button != kWindowClosed) chosen = StripAccelerator(view.buttons.front().caption);
    out_ << "-> " << Cp1251ToUtf8(chosen) << '\n' << std::flush;
    return answer;
  }
  if (view.checkBox.visible) answer.checked = AskCheckBox(view.checkBox);
  answer.button = AskButton(view.buttons);
  return answer;
}

int ConsoleFrontend::ShowViewer(const ViewerView& view) {
  EndProgressLine();
  const std::string caption = StripAccelerator(view.caption);
  const std::string rule(std::max<std::size_t>(caption.size(), 20), '=');
  out_ << rule << '\n' << Cp1251ToUtf8(caption) << '\n' << rule << '\n';
  std::string text;
  text.reserve(view.text.size());
  for (char c : view.text) {
    if (c != '\r') text += c;
  }
  out_ << Cp1251ToUtf8(text);
  if (!text.empty() && text.back() != '\n') out_ << '\n';
  out_ << rule << '\n' << std::flush;
  if (!interactive_) return kWindowClosed;
  return AskButton(view.buttons);
}

}  // namespace qor::platform::ui
