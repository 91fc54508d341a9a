// Test fixture of the patch: fake drives, the scripted frontend, a shared sample
// installation with its patch file, and host-side helpers to copy and compare files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/payload.hpp"
#include "patch/expatch210_1.hpp"
#include "platform/env.hpp"
#include "platform/fake_drives.hpp"
#include "platform/ui/frontend.hpp"
#include "platform/ui/scripted.hpp"
#include "record_bytes.hpp"
#include "support/host_files.hpp"

namespace qor::patch::testing {

/// The sample shared by the tests of one program: made once, on a drive of its own.
struct SampleFiles {
  std::string installHost;          ///< host folder of the installation
  std::string itemsHost;            ///< host folder of the 17 items
  std::string patchHost;            ///< host path of the patch file built from them
  archive::PayloadTrailer trailer;  ///< the patch file's trailer
};

/// The shared sample (LPD variant, small scale, seed 7), made on first use.
const SampleFiles& Sample();

/// Fake drives of the given letters, without free-space caps.
std::vector<platform::FakeDriveOptions> Drives(std::string_view letters);

using qor::testing::HostExists;
using qor::testing::ReadHostBytes;
using qor::testing::ReadTree;
using qor::testing::WriteHost;

/// `file` (a patch file) with its last 152 bytes replaced by `trailer`, whose checksum
/// words are recomputed over the new file: a patch file that passes the self-check.
Bytes Resealed(Bytes file, archive::PayloadTrailer trailer);

/// Every file below a host folder by its path relative to it, with its bytes (ReadTree).
using Tree = std::map<std::string, Bytes>;

/// The payload destinations: item index and path relative to the installation root (host
/// form).
struct Destination {
  std::size_t item;
  std::string path;
};
/// The 16 destinations of the files replaced by items (all but dop, korstd, appstd, and
/// the executable).
std::vector<Destination> ReplacedFiles();

/// A frontend that passes everything on to a scripted frontend and records the progress
/// bar's maxima and visibility. The hooks, when set, run: `onProcessMessages` whenever
/// messages are processed (before the scripted frontend), `onMessage` after every plain
/// message, `onProgressHidden` after the progress bar is hidden (the last thing a run does
/// before the update steps).
class FrontendSpy final : public platform::ui::Frontend {
 public:
  explicit FrontendSpy(platform::ui::ScriptedFrontend& inner) : inner_(inner) {}
  void ShowMessage(std::string_view text) override {
    inner_.ShowMessage(text);
    if (onMessage) onMessage();
  }
  void ShowException(std::string_view text) override { inner_.ShowException(text); }
  void SetProgressMax(std::uint64_t maximum) override {
    maxima.push_back(maximum);
    inner_.SetProgressMax(maximum);
  }
  void SetProgressPosition(std::uint64_t position) override {
    inner_.SetProgressPosition(position);
  }
  void SetProgressVisible(bool visible) override {
    visibility.push_back(visible);
    inner_.SetProgressVisible(visible);
    if (!visible && onProgressHidden) onProgressHidden();
  }
  void ProcessMessages() override {
    if (onProcessMessages) onProcessMessages();
    inner_.ProcessMessages();
  }
  platform::ui::WindowAnswer ShowWindow(const platform::ui::WindowView& view) override {
    return inner_.ShowWindow(view);
  }
  int ShowViewer(const platform::ui::ViewerView& view) override { return inner_.ShowViewer(view); }
  const platform::ui::TextMetrics& Metrics() const override { return inner_.Metrics(); }

  std::vector<std::uint64_t> maxima;  ///< every maximum set, in order
  std::vector<bool> visibility;       ///< every visibility set, in order
  std::function<void()> onProcessMessages;
  std::function<void()> onMessage;
  std::function<void()> onProgressHidden;

 private:
  platform::ui::ScriptedFrontend& inner_;
};

/// Fake drives C and D (unless a test asks for others), the scripted frontend, and the
/// configuration record cleared.
class PatchTest : public ::testing::Test {
 protected:
  PatchTest();
  ~PatchTest() override;

  /// Replaces the fake drives.
  void UseDrives(std::vector<platform::FakeDriveOptions> drives);
  /// Copies the sample installation to C:\QOR with the patch file in its Exe folder; the
  /// variant byte is set to 1 (`lpd`) or 0.
  void Install(bool lpd = true);
  /// Host path of `relative` (UTF-8, backslashes allowed) below C:\QOR.
  std::string Host(std::string_view relative) const;
  /// Host path of `relative` below the root of drive `letter`.
  std::string DriveHost(char letter, std::string_view relative = "") const;
  /// Runs the patch started in `cwd` on `patchFile`, as the program does.
  RunOutcome Run(std::string_view cwd = "C:\\QOR\\Exe",
                 std::string_view patchFile = kPatchFileName);
  /// The texts shown in the plain message box, in order (1251).
  std::vector<std::string> Messages() const;
  /// The texts shown by the exception display, in order (1251).
  std::vector<std::string> Exceptions() const;
  /// True when drive `letter` holds a "~qorpack.tmp" entry.
  bool TempFolderExists(char letter) const;

  platform::ui::ScriptedFrontend ui_;
  std::unique_ptr<platform::FakeDrives> drives_;
  std::unique_ptr<platform::ScopedEnv> env_;
  std::unique_ptr<platform::ui::ScopedFrontend> frontend_;
};

}  // namespace qor::patch::testing
