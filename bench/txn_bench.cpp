// The update journal's cost. With a command it runs the patch in-process on an installation
// for txn.sh, with or without the journal:
//   txn_bench run DIR journal|plain           prints "UPDATE_S TOTAL_S": the update steps
//                                               (unpacking done to final message) and the run
//   txn_bench space DIR HOSTDIR journal|plain  prints "GROWTH IN_PLACE BACKUPS REPLACED": the
//                                               largest growth of the installation's allocated
//                                               bytes during the update steps, the sizes of the
//                                               record files changed in place, the largest size
//                                               of the backup folder, and the sizes of the
//                                               files that items replaced
// DIR is the folder the patch starts in (the installation's Exe folder, a drive-table path);
// HOSTDIR the installation root on the host. Without a command: the cost of one journal
// entry (written, flushed, renamed into place) as a Google Benchmark.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bench_main.hpp"
#include "messages/exept.hpp"
#include "patch/expatch210_1.hpp"
#include "patch/journaled_changes.hpp"
#include "platform/env.hpp"
#include "platform/fault_env.hpp"
#include "platform/posix_env.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/frontend.hpp"
#include "platform/ui/scripted.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qor::patch::RunOutcome;
using qor::platform::ui::ScriptedFrontend;

/// Passes everything to a scripted frontend; tells when the update steps start (the bar is
/// hidden after unpacking) and when the final message is shown.
class TimingFrontend final : public qor::platform::ui::Frontend {
 public:
  void ShowMessage(std::string_view text) override {
    inner_.ShowMessage(text);
    if (!ended) ended = Clock::now();
    if (onEnd) onEnd();
  }
  void ShowException(std::string_view text) override {
    inner_.ShowException(text);
    failed = true;
  }
  void SetProgressMax(std::uint64_t maximum) override { inner_.SetProgressMax(maximum); }
  void SetProgressPosition(std::uint64_t position) override {
    inner_.SetProgressPosition(position);
  }
  void SetProgressVisible(bool visible) override {
    inner_.SetProgressVisible(visible);
    if (!visible) {
      started = Clock::now();
      if (onStart) onStart();
    }
  }
  void ProcessMessages() override {}
  qor::platform::ui::WindowAnswer ShowWindow(const qor::platform::ui::WindowView& view) override {
    return inner_.ShowWindow(view);
  }
  int ShowViewer(const qor::platform::ui::ViewerView& view) override {
    return inner_.ShowViewer(view);
  }
  const qor::platform::ui::TextMetrics& Metrics() const override { return inner_.Metrics(); }

  std::optional<Clock::time_point> started, ended;
  std::function<void()> onStart, onEnd;
  bool failed = false;

 private:
  ScriptedFrontend inner_;
};

/// Runs the patch started in `dir`, journaled or plain. False when it did not update.
bool RunPatch(const std::string& dir, bool journaled, TimingFrontend& frontend) {
  qor::platform::ui::ScopedFrontend scoped(frontend);
  if (!qor::platform::CurrentEnv().SetCurrentDirectory(dir)) return false;
  qor::platform::ui::Application app;
  RunOutcome outcome = RunOutcome::kNotRun;
  qor::platform::ui::RunGuarded(app, [&] {
    app.Initialize();
    auto& form = app.CreateForm<qor::patch::Tfpatch210>(
        app, std::string(qor::patch::kPatchFileName), &outcome);
    if (!journaled) form.SetInstallChanges(qor::patch::PlainInstallChanges());
    app.Run();
  });
  return outcome == RunOutcome::kUpdated && !frontend.failed;
}

/// Allocated bytes of every file below `host`.
std::uint64_t AllocatedBytes(const std::string& host) {
  std::uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(host)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      total += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
  }
  return total;
}

/// Sizes and modification times of the files below `host`.
std::map<std::string, std::pair<std::uint64_t, fs::file_time_type>> Listing(
    const std::string& host) {
  std::map<std::string, std::pair<std::uint64_t, fs::file_time_type>> out;
  for (const auto& entry : fs::recursive_directory_iterator(host)) {
    if (entry.is_regular_file()) {
      out[fs::relative(entry.path(), host).string()] = {entry.file_size(), entry.last_write_time()};
    }
  }
  return out;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int Command(int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "run" && argc == 4) {
    const bool journaled = std::string(argv[3]) == "journal";
    TimingFrontend frontend;
    const auto start = Clock::now();
    const bool ok = RunPatch(argv[2], journaled, frontend);
    const auto end = Clock::now();
    if (!ok || !frontend.started || !frontend.ended) {
      std::fprintf(stderr, "txn_bench: the run did not update the installation\n");
      return 1;
    }
    std::printf("%.6f %.6f\n", Seconds(*frontend.ended - *frontend.started), Seconds(end - start));
    return 0;
  }
  if (command == "space" && argc == 5) {
    const std::string host = argv[3];
    const bool journaled = std::string(argv[4]) == "journal";
    const auto before = Listing(host);
    qor::platform::FaultEnv fault(qor::platform::CurrentEnv());
    qor::platform::ScopedEnv scoped(fault);
    TimingFrontend frontend;
    std::uint64_t base = 0, peak = 0, backupPeak = 0;
    bool measuring = false;
    const std::string backups = host + "/" + std::string(qor::patch::kBackupFolderName);
    auto sample = [&] {
      if (!measuring) return;
      const std::uint64_t now = AllocatedBytes(host);
      if (now > peak) peak = now;
      if (fs::exists(backups)) backupPeak = std::max(backupPeak, AllocatedBytes(backups));
    };
    frontend.onStart = [&] {
      base = peak = AllocatedBytes(host);
      measuring = true;
      fault.SetHook(qor::platform::kChangingOps,
                    [&](qor::platform::Op, std::uint64_t) { sample(); });
    };
    frontend.onEnd = [&] {
      sample();
      measuring = false;
    };
    if (!RunPatch(argv[2], journaled, frontend)) {
      std::fprintf(stderr, "txn_bench: the run did not update the installation\n");
      return 1;
    }
    // Record files changed in place: changed files that no item replaced and that are not
    // the plain file Base\std1.
    // Files replaced by items: their originals are kept by a rename, not copied.
    std::uint64_t inPlace = 0, replaced = 0;
    const auto after = Listing(host);
    for (const auto& [name, was] : before) {
      const auto it = after.find(name);
      if (it == after.end() || it->second == was) continue;
      const bool record =
          name.find("/adm") != std::string::npos || name.find("kb3") != std::string::npos;
      if (record) {
        inPlace += was.first;
      } else if (name != "Base/std1") {
        replaced += was.first;
      }
    }
    std::printf("%llu %llu %llu %llu\n", static_cast<unsigned long long>(peak - base),
                static_cast<unsigned long long>(inPlace),
                static_cast<unsigned long long>(backupPeak),
                static_cast<unsigned long long>(replaced));
    return 0;
  }
  std::fprintf(stderr,
               "usage: txn_bench run DIR journal|plain | space DIR HOSTDIR journal|plain\n");
  return 2;
}

/// The journal's fixed cost for two changes: the backup folder made, a record file copied
/// aside, and two entries each written to the journal's temporary name, flushed, renamed
/// into place and the folder flushed; one undo record logged and flushed.
void BM_JournalTwoEntries(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("qor-txn-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "root" / "Exe");
  const auto env = qor::platform::NewPosixEnv({{'Q', dir.string(), std::nullopt}});
  qor::platform::ScopedEnv scoped(*env);
  for (auto _ : state) {
    state.PauseTiming();
    std::FILE* f = std::fopen((dir / "root" / "Exe" / "qor.exe").c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    qor::patch::JournaledChanges journal("Q:\\root\\");
    state.ResumeTiming();
    journal.BeforeEdit("Q:\\root\\Exe\\qor.exe");
    journal.BeforeWrite("Q:\\root\\Exe\\qor.exe", 0, 1);
    state.PauseTiming();
    journal.Rollback();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_JournalTwoEntries)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qor::bench::CommandOrBenchmarks(argc, argv, Command);
}
