// `qor msg N [PARAMS] [--lang ru|uk]`: a numbered message composed as the user sees it,
// for support staff reading a message number that a user reports.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "config/cfg.hpp"
#include "messages/zmsg.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

struct MsgOptions {
  int number = 0;
  std::string params;
  std::string lang = "ru";
  bool raw = false;
};

void RunMsg(const MsgOptions& o) {
  config::Cfg[config::kCfgMsgLang] = o.lang == "uk" ? 0 : 1;
  const std::string text = messages::creat_msg(FromArg(o.params), o.number);
  if (o.raw) {
    PrintLine(text);
    return;
  }
  // "#" is a line break in the message window.
  std::string shown = text;
  for (char& c : shown) {
    if (c == '#') c = '\n';
  }
  PrintLine(shown);
}

}  // namespace

void AddMsgCommand(CLI::App& app) {
  auto options = std::make_shared<MsgOptions>();
  CLI::App* cmd = app.add_subcommand(
      "msg",
      "Print message number N of the catalogue composed with its parameters, as the message "
      "window shows it (1000 + n: warning, 2000 + n: question, 99: the parameter itself)");
  cmd->add_option("N", options->number, "Message number")->required();
  cmd->add_option("PARAMS", options->params,
                  "Parameters joined by \"|\" (for example a file name)");
  cmd->add_option("--lang", options->lang, "Interface language: ru (default) or uk")
      ->check(CLI::IsMember({"ru", "uk"}));
  cmd->add_flag("--raw", options->raw, "Keep the \"#\" line-break marks instead of breaking lines");
  cmd->callback([options] { RunMsg(*options); });
}

}  // namespace qor::tool
