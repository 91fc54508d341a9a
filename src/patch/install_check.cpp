// Finding the installation from the current directory and checking that it can be updated.
#include <algorithm>
#include <cstring>

#include "baselib/flbsub.hpp"
#include "baselib/flpath.hpp"
#include "config/cfg.hpp"
#include "config/dcfg.hpp"
#include "patch/expatch210_1.hpp"
#include "recfile/dsfile.hpp"

namespace qor::patch {

std::string Tfpatch210::FindCfgFolder() {
  std::string found = baselib::flFindDir(kCfgFolderName);
  if (found.empty()) Say(kMsgNoCfg);
  return found;
}

bool Tfpatch210::CheckInstallation() {
  {
    recfile::SFile cfg(CfgDir + config::kCfgFileName, recfile::zfmRead);
    cfg.SRead(config::Cfg.data(), static_cast<std::uint32_t>(config::kCfgSize));
    cfg.Close();
  }
  if (!std::equal(kEdition.begin(), kEdition.end(), config::Cfg.begin() + config::kCfgVersion,
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    Say(kMsgNoCfg);  // another edition is told apart from no installation at all
    return true;
  }
  // RootDir ends with a backslash, so each path has a doubled separator at the join; the
  // file system reads it as one.
  if (!baselib::flFileExists(RootDir + "\\Base\\std1")) {
    Say(kMsgNoStd1);
    return true;
  }
  if (!baselib::flFileExists(RootDir + "\\Exe\\qor.exe")) {
    Say(kMsgNoQorExe);
    return true;
  }
  if (!baselib::flDirExists(RootDir + "\\Rus")) {
    Say(kMsgNoRus);
    return true;
  }
  if (!baselib::flDirExists(RootDir + "\\Ukr")) {
    Say(kMsgNoUkr);
    return true;
  }
  return false;
}

}  // namespace qor::patch
