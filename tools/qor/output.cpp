// Text conversion and progress display of the qor tool.
#include "tools/qor/output.hpp"

#include <iostream>

#include "platform/cp1251.hpp"
#include "platform/ui/console.hpp"

namespace qor::tool {

std::string FromArg(std::string_view utf8) {
  return platform::Utf8ToCp1251(utf8);
}

void Print(std::string_view cp1251) {
  std::cout << platform::Cp1251ToUtf8(cp1251);
}

void PrintLine(std::string_view cp1251) {
  std::cout << platform::Cp1251ToUtf8(cp1251) << '\n';
}

void PrintError(std::string_view cp1251) {
  std::cout.flush();
  std::cerr << platform::Cp1251ToUtf8(cp1251) << '\n';
}

ProgressBar::ProgressBar(std::string label, unsigned long long total)
    : label_(std::move(label)), total_(total), active_(platform::ui::StandardErrorIsTerminal()) {}

ProgressBar::~ProgressBar() {
  if (active_ && shown_ >= 0) std::cerr << '\n';
}

void ProgressBar::Update(unsigned long long done) {
  if (!active_) return;
  const int percent = platform::ui::ProgressPercent(done, total_);
  if (percent == shown_) return;
  shown_ = percent;
  platform::ui::DrawProgressLine(std::cerr, label_, percent);
}

}  // namespace qor::tool
