// Running the patch: the program's start-up order around the main form, for the program
// itself and for unattended runs from the qor tool.
#pragma once

#include <string>
#include <string_view>

#include "messages/exept.hpp"
#include "patch/expatch210_1.hpp"
#include "platform/ui/application.hpp"

namespace qor::patch {

/// The text shown for an error of the file layers: its message composed from the catalogue
/// in the interface language (the raw text of number 1 is only the file name), with the
/// "#" line breaks of the message window as line feeds.
std::string DisplayText(const messages::ZError& error);

/// Runs the patch as the program does: initialises `app`, creates the main form
/// `Tfpatch210` on `patchFile` (into fpatch210), runs the application (showing the form
/// runs the whole patch), shows an exception that escapes with the frontend's exception
/// display (an error of the file layers as its composed catalogue message, "#" as line
/// breaks; a silent one, number 999, not at all), and destroys the form (which removes the
/// temporary folder). Messages go to the frontend in use. Returns how the run ended.
RunOutcome RunPatch(platform::ui::Application& app, std::string_view patchFile = kPatchFileName);

}  // namespace qor::patch
