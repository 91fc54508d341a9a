// Helpers of the formula tests: 1251 formulas from UTF-8, variable tables with their
// callbacks, and a record of the messages shown.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/cfg.hpp"
#include "platform/cp1251.hpp"
#include "platform/ui/scripted.hpp"
#include "util/dcalc.hpp"

namespace qor::util::testing {

/// A formula written in UTF-8 as the program holds it (1251).
inline std::string Cp(const char* utf8) {
  return platform::Utf8ToCp1251(utf8);
}

/// Named values and the callbacks that read them: the longest defined name at the cursor.
class Variables {
 public:
  Variables(std::initializer_list<std::pair<const std::string, double>> values) : values_(values) {}

  /// Length of the longest defined name at `cursor` (0 when none).
  std::size_t Match(const char* cursor) const {
    std::size_t best = 0;
    for (const auto& [name, value] : values_) {
      if (name.size() > best && std::string_view(cursor).starts_with(name)) best = name.size();
    }
    return best;
  }

  /// The value callback: unknown names read as 0 and consume one character.
  ValueFn Values() const {
    return [this](const char*& cursor) {
      const std::size_t n = Match(cursor);
      if (n == 0) {
        ++cursor;
        return 0.0;
      }
      const double v = values_.at(std::string(cursor, n));
      cursor += n;
      return v;
    };
  }

  /// The name-check callback: an unknown name is a fault reported here (recorded in
  /// `rejected`) with the position moved one past the name's start.
  CheckNameFn Names() {
    return [this](const char*& cursor, int& position) {
      const std::size_t n = Match(cursor);
      if (n == 0) {
        rejected.push_back(position);
        ++position;
        return true;
      }
      cursor += n;
      position += static_cast<int>(n);
      return false;
    };
  }

  std::vector<int> rejected;  ///< positions of the names the check callback refused

 private:
  std::map<std::string, double> values_;
};

/// Records the message windows shown while this object lives, with Russian as the
/// message language; the previous frontend and language come back afterwards.
class ShownMessages {
 public:
  ShownMessages() : savedLang_(config::Cfg[config::kCfgMsgLang]), scoped_(ui_) {
    config::Cfg[config::kCfgMsgLang] = 1;
  }
  ~ShownMessages() { config::Cfg[config::kCfgMsgLang] = savedLang_; }
  ShownMessages(const ShownMessages&) = delete;
  ShownMessages& operator=(const ShownMessages&) = delete;

  /// The text of every window shown so far (UTF-8, its laid-out lines joined by blanks).
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& item : ui_.Shown()) {
      std::string text = platform::Cp1251ToUtf8(item.text);
      for (char& ch : text) {
        if (ch == '\n') ch = ' ';
      }
      out.push_back(text);
    }
    return out;
  }

 private:
  platform::ui::ScriptedFrontend ui_;
  std::uint8_t savedLang_;
  platform::ui::ScopedFrontend scoped_;
};

}  // namespace qor::util::testing
