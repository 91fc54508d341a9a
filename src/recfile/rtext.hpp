// Joining message texts from 1251 literals, names and numbers.
#pragma once

#include <string>
#include <string_view>

namespace qor::recfile {

/// Concatenates texts (anything convertible to std::string_view, "..."_cp literals too).
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace qor::recfile
