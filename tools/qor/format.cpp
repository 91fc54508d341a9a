// Formatting helpers shared by the qor commands.
#include "tools/qor/format.hpp"

#include <cstdio>

#include "platform/env.hpp"

namespace qor::tool {

std::string Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  const std::uint64_t tenths = part * 1000 / whole;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string Hex(std::uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
  return text;
}

std::string SystemErrorLine(std::uint32_t code) {
  std::string text = platform::CurrentEnv().ErrorText(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void BarFeed::operator()(std::uint64_t done, std::uint64_t total) {
  if (!bar_) {
    total_ = total;
    bar_.emplace(label_, total);
  }
  bar_->Update(done);
}

int BarFeed::OnProgress(void* progress, std::uint64_t first, std::uint64_t /*second*/) {
  if (!progress) {
    total_ = first;
    bar_.emplace(label_, first);
  } else if (bar_) {
    bar_->Update(first);
  }
  return 0;
}

}  // namespace qor::tool
