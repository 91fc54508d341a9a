// The program's start-up order: application, main form, run, exception display, clean-up.
#include "patch/run_patch.hpp"

#include <string>

#include "messages/zmsg.hpp"

namespace qor::patch {

std::string DisplayText(const messages::ZError& error) {
  std::string text = messages::creat_msg(error.Message(), error.Number());
  for (char& c : text) {
    if (c == '#') c = '\n';
  }
  return text;
}

RunOutcome RunPatch(platform::ui::Application& app, std::string_view patchFile) {
  RunOutcome outcome = RunOutcome::kNotRun;
  bool escaped = false;
  platform::ui::RunGuarded(app, [&] {
    app.Initialize();
    fpatch210 = &app.CreateForm<Tfpatch210>(app, std::string(patchFile), &outcome);
    try {
      app.Run();
    } catch (const messages::ZError& error) {
      escaped = true;
      if (error.Number() == messages::kMsgSilent) return;  // never shown
      throw platform::Exception(DisplayText(error), error.Number());
    } catch (...) {
      escaped = true;
      throw;
    }
  });
  fpatch210 = nullptr;
  return escaped ? RunOutcome::kFailed : outcome;
}

}  // namespace qor::patch
