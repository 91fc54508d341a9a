// The program's start-up order: application, main form, run, exception display, clean-up.
#include "patch/run_patch.hpp"

#include <string>

namespace qor::patch {

RunOutcome RunPatch(platform::ui::Application& app, std::string_view patchFile) {
  RunOutcome outcome = RunOutcome::kNotRun;
  bool escaped = false;
  platform::ui::RunGuarded(app, [&] {
    app.Initialize();
    fpatch210 = &app.CreateForm<Tfpatch210>(app, std::string(patchFile), &outcome);
    try {
      app.Run();
    } catch (...) {
      escaped = true;
      throw;
    }
  });
  fpatch210 = nullptr;
  return escaped ? RunOutcome::kFailed : outcome;
}

}  // namespace qor::patch
