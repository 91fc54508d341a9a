// Alias tables (`tAlias`, `tPath`) and alias-name resolution.
#include "recfile/dpath.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/cfg.hpp"
#include "messages/exept.hpp"
#include "messages/tslang.hpp"
#include "platform/cp1251.hpp"

namespace qor::recfile {
namespace {

/// `tAlias`: upper-case alias names, sorted, each with the index of its path in tPath.
std::vector<std::pair<std::string, int>> tAlias;
/// `tPath`: the folder paths.
std::vector<std::string> tPath;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(platform::Cp1251Upper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void RegisterAlias(std::string_view name, std::string_view path) {
  const std::string key = Upper(Trim(name));
  const auto it =
      std::lower_bound(tAlias.begin(), tAlias.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it != tAlias.end() && it->first == key) {
    tPath[static_cast<std::size_t>(it->second)] = std::string(path);
    return;
  }
  tPath.emplace_back(path);
  tAlias.insert(it, {key, static_cast<int>(tPath.size() - 1)});
}

void ClearAliases() {
  tAlias.clear();
  tPath.clear();
}

std::string GetAliasPath(std::string_view alias) {
  const std::string key = Upper(alias);
  const auto it =
      std::lower_bound(tAlias.begin(), tAlias.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it == tAlias.end() || it->first != key) throw messages::ZError(std::string(alias), 7);
  const std::string& path = tPath[static_cast<std::size_t>(it->second)];
  if (!path.empty() && path.front() == messages::LangRh) {
    return std::string(messages::GetTextLangView(config::Cfg[config::kCfgAliasLang], path, false));
  }
  return path;
}

std::string GetRealName(std::string_view name) {
  const auto mark = name.find('#');
  if (mark == std::string_view::npos) return std::string(name);
  const std::string alias = Upper(Trim(name.substr(0, mark)));
  const std::string_view file = Trim(name.substr(mark + 1));
  if (alias.empty() && file.empty()) throw messages::ZError(std::string(name), 6);
  if (!file.empty()) return GetAliasPath(alias) + std::string(file);
  return alias;
}

}  // namespace qor::recfile
