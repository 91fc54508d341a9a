// Test fixture of the messages tests: a scripted frontend and a chosen message language.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "config/cfg.hpp"
#include "platform/ui/scripted.hpp"

namespace qor::messages::testing {

/// Installs a ScriptedFrontend and sets the message language (byte 23 of Cfg) for one
/// test; both are restored afterwards.
class MsgTest : public ::testing::Test {
 protected:
  MsgTest() : saved_(config::Cfg[config::kCfgMsgLang]), scoped_(ui_) {}
  ~MsgTest() override { config::Cfg[config::kCfgMsgLang] = saved_; }

  /// Sets the message language: 0 Ukrainian, 1 Russian, 2 both.
  static void SetLang(std::uint8_t lang) { config::Cfg[config::kCfgMsgLang] = lang; }

  platform::ui::ScriptedFrontend ui_;

 private:
  std::uint8_t saved_;
  platform::ui::ScopedFrontend scoped_;
};

}  // namespace qor::messages::testing
