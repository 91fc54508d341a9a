// End to end: qor sample and qor patch build make a patch file; the real patch program and
// qor patch apply update the generated installation on fake drives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/host_files.hpp"
#include "support/process.hpp"

namespace qor::e2e {
namespace {

namespace fs = std::filesystem;
using qor::testing::ProcessResult;
using qor::testing::ReadHostString;
using qor::testing::ReadTree;
using qor::testing::RunProcess;
using ::testing::HasSubstr;

// The messages as the console prints them (UTF-8).
constexpr const char* kDone = "Изменения в ПК QOR5 2.10.0 выполнены";
constexpr const char* kNoCfg = "Отсутствует папка CFG";
constexpr const char* kRestored = "Обновление не выполнено, исходные файлы восстановлены";
constexpr const char* kBadSum = "Неверна контрольная сумма файлаpatch2100_1.exe";

using Tree = std::map<std::string, std::string>;

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("QOR_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "QOR_BIN_DIR is not set";
    bin_ = bin;
    work_ = dir_.path();
    ASSERT_TRUE(fs::is_directory(work_)) << "no temporary folder";
    fs::create_directories(work_ / "c");
    fs::create_directories(work_ / "d");
  }

  /// The temporary folder goes to memory when the machine has a memory file system.
  static std::string TempBase() {
    struct stat st {};
    return ::stat("/dev/shm", &st) == 0 && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
  }

  fs::path Install() const { return work_ / "c" / "s" / "install"; }
  std::map<std::string, std::string> Drives() const {
    return {{"QOR_DRIVES", "C=" + (work_ / "c").string() + ";D=" + (work_ / "d").string()}};
  }

  ProcessResult Qor(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}) {
    return RunProcess(bin_ + "/qor", args, work_.string(), env);
  }

  /// A sample of `variant` at C:\s and its patch file in the installation's Exe folder.
  void Prepare(const std::string& variant) {
    const ProcessResult made = Qor({"sample", "--out", "C:\\s", "--variant", variant}, Drives());
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    std1Size_ = std::stoull(ReadHostString(work_ / "c" / "s" / "std1size.txt"));
    const ProcessResult built =
        Qor({"patch", "build", "--image", bin_ + "/patch2100_1", "--items",
             (work_ / "c" / "s" / "items").string(), "--std1-size", std::to_string(std1Size_), "-o",
             (Install() / "Exe" / "patch2100_1.exe").string()});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  }

  /// Runs the patch program from the installation's Exe folder, or from `cwd`.
  ProcessResult RunPatch(const fs::path& cwd) {
    return RunProcess((Install() / "Exe" / "patch2100_1.exe").string(), {}, cwd.string(), Drives());
  }

  std::string bin_;
  qor::testing::TempDir dir_{"qor-e2e-", TempBase()};
  fs::path work_;
  std::uint64_t std1Size_ = 0;
};

TEST_F(E2eTest, TheProgramUpdatesTheInstallationAndASecondRunChangesNothing) {
  Prepare("lpd");
  const fs::path items = work_ / "c" / "s" / "items";
  const Tree before = ReadTree<std::string>(Install());

  const ProcessResult first = RunPatch(Install() / "Exe");
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.out, std::string(kDone) + "\n");
  const Tree after = ReadTree<std::string>(Install());
  EXPECT_EQ(after.at("Exe/qor.exe"), ReadHostString(items / "a3"));
  EXPECT_EQ(after.at("Base/std1").size(), std1Size_);
  EXPECT_EQ(after.at("Ukr/Frg_Std/ф320.std"), ReadHostString(items / "u320.std"));
  EXPECT_EQ(after.at("Rus/Updt/Updt.016"), ReadHostString(items / "rupdt.016"));
  EXPECT_NE(after.at("Rus/LPD/pkb3z.dat"), before.at("Rus/LPD/pkb3z.dat"));
  EXPECT_EQ(after.at("Rus/LPD/kb3.dat"), before.at("Rus/LPD/kb3.dat"));
  EXPECT_FALSE(fs::exists(work_ / "c" / "~qorpack.tmp"));
  EXPECT_FALSE(fs::exists(work_ / "d" / "~qorpack.tmp"));

  const ProcessResult second = RunPatch(Install() / "Exe");
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, std::string(kDone) + "\n");
  EXPECT_TRUE(ReadTree<std::string>(Install()) == after)
      << "the second run changed the installation";
  EXPECT_FALSE(fs::exists(work_ / "d" / "~qorpack.tmp"));
}

TEST_F(E2eTest, TheProgramShowsItsCheckMessagesAndTheFileError) {
  Prepare("basic");
  fs::create_directories(work_ / "c" / "other");
  const Tree before = ReadTree<std::string>(work_ / "c");

  const ProcessResult outside = RunPatch(work_ / "c" / "other");
  EXPECT_EQ(outside.exitCode, 0);
  EXPECT_EQ(outside.out, std::string(kNoCfg) + "\n");

  std::string bytes = ReadHostString(Install() / "Exe" / "patch2100_1.exe");
  bytes[bytes.size() / 2] ^= 0x10;
  fs::copy_file(Install() / "Exe" / "patch2100_1.exe", work_ / "runner");
  {
    std::ofstream out(Install() / "Exe" / "patch2100_1.exe", std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const ProcessResult flipped =
      RunProcess((work_ / "runner").string(), {}, (Install() / "Exe").string(), Drives());
  EXPECT_EQ(flipped.exitCode, 0);
  EXPECT_EQ(flipped.out, std::string(kBadSum) + "\n");

  fs::remove(Install() / "Exe" / "patch2100_1.exe");
  const ProcessResult missing =
      RunProcess((work_ / "runner").string(), {}, (Install() / "Exe").string(), Drives());
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_THAT(missing.out, HasSubstr("patch2100_1.exe"));
  EXPECT_THAT(missing.out, ::testing::Not(HasSubstr(kDone)));
  EXPECT_FALSE(fs::exists(work_ / "d" / "~qorpack.tmp"));
  fs::remove(work_ / "runner");
  Tree now = ReadTree<std::string>(work_ / "c");
  Tree was = before;
  was.erase("s/install/Exe/patch2100_1.exe");
  EXPECT_TRUE(now == was) << "a check or an error changed a file";
}

TEST_F(E2eTest, ApplyRunsUnattendedWithExitCodesByOutcome) {
  Prepare("basic");
  fs::rename(Install() / "Exe" / "patch2100_1.exe", work_ / "d" / "patch.bin");
  const std::string patch = "D:\\patch.bin";
  const std::string std1 = ReadHostString(Install() / "Base" / "std1");
  const fs::path items = work_ / "c" / "s" / "items";
  fs::create_directories(work_ / "c" / "other");

  const ProcessResult stopped = Qor({"patch", "apply", patch, "--dir", "C:\\other"}, Drives());
  EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
  EXPECT_EQ(stopped.out, std::string(kNoCfg) + "\n");

  fs::rename(Install() / "Ukr" / "Frg_Std", work_ / "c" / "Frg_Std.away");
  const Tree before = ReadTree<std::string>(Install());
  const ProcessResult failed =
      Qor({"patch", "apply", patch, "--dir", "C:\\s\\install\\Exe"}, Drives());
  EXPECT_EQ(failed.exitCode, 2) << failed.err;
  EXPECT_THAT(failed.out, HasSubstr("=>"));
  EXPECT_THAT(failed.out, HasSubstr(std::string(kRestored) + "\n"));
  EXPECT_LT(failed.out.find("=>"), failed.out.find(kRestored));
  EXPECT_THAT(failed.out, ::testing::Not(HasSubstr(kDone)));
  EXPECT_FALSE(fs::exists(work_ / "d" / "~qorpack.tmp"));
  // The steps done before the failure are undone: Base\std1 is back at its old size.
  EXPECT_TRUE(ReadTree<std::string>(Install()) == before) << "the failed run left changes behind";
  EXPECT_EQ(ReadHostString(Install() / "Base" / "std1"), std1);

  fs::rename(work_ / "c" / "Frg_Std.away", Install() / "Ukr" / "Frg_Std");
  const ProcessResult updated = Qor({"patch", "apply", patch, "--dir", "C:\\s\\install"}, Drives());
  EXPECT_EQ(updated.exitCode, 0) << updated.err;
  EXPECT_EQ(updated.out, std::string(kDone) + "\n");
  EXPECT_EQ(ReadHostString(Install() / "Exe" / "qor.exe"), ReadHostString(items / "a2"));

  const ProcessResult missing =
      Qor({"patch", "apply", "D:\\nothing.bin", "--dir", "C:\\s\\install"}, Drives());
  EXPECT_EQ(missing.exitCode, 2);
}

}  // namespace
}  // namespace qor::e2e
