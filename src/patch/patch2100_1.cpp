// The patch program's entry point: runs the patch on "patch2100_1.exe" in the current
// directory and returns 0 whatever happened (every outcome has been shown to the user).
#include "patch/run_patch.hpp"

int main() {
  qor::patch::RunPatch(qor::platform::ui::TheApplication());
  return 0;
}
