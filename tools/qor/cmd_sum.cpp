// `qor sum FILE`: the SumKs words of a file over 512-byte blocks and its fmHashSum.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "archive/payload.hpp"
#include "baselib/cashsum.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

// Ends the command with the system's text for the last error.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  const std::uint32_t code = platform::GetLastError();
  std::string reason = SystemErrorLine(code);
  if (reason.empty()) reason = "error " + std::to_string(code);
  PrintError("qor sum: " + what + " " + path + ": " + reason);
  throw ExitCode{1};
}

void Run(const std::string& argument) {
  const std::string path = FromArg(argument);
  platform::Env& env = platform::CurrentEnv();
  std::unique_ptr<platform::File> file =
      env.Open(path, platform::Access::kRead, platform::Share::kRead,
               platform::Disposition::kOpenExisting, platform::kOpenSequentialScan);
  if (!file) Fail("cannot open", path);
  std::uint64_t size = 0;
  if (!file->GetSize(&size)) Fail("cannot read the size of", path);
  if (size > 0x7FFFFFFFu) {
    PrintError("qor sum: " + path + " is larger than 2 GiB - 1 bytes");
    throw ExitCode{1};
  }

  std::uint32_t low = 0, high = 0, hash = 0;
  if (size > 0) {
    std::unique_ptr<platform::MappedRegion> map = env.MapFile(*file, false, 0);
    if (!map) Fail("cannot map", path);
    const std::uint8_t* data = map->Data();
    const std::size_t length = map->Size();
    const archive::PayloadSum sum = archive::SumPayloadBytes({data, length});
    low = sum.low;
    high = sum.high;
    hash = baselib::fmHashSum(data, static_cast<int>(length));
  }
  PrintLine("SumKs low:  " + Hex(low, 8));
  PrintLine("SumKs high: " + Hex(high, 8));
  PrintLine("fmHashSum:  " + Hex(hash, 8));
}

}  // namespace

void AddSumCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand(
      "sum",
      "Print a file's SumKs low and high words (summed over 512-byte blocks from (0, 0), as the "
      "patch checks itself) and its fmHashSum, each as 8 upper-case hexadecimal digits");
  auto file = std::make_shared<std::string>();
  cmd->add_option("FILE", *file, "The file: a Windows path such as D:\\dir\\name, or relative")
      ->required();
  cmd->callback([file] { Run(*file); });
}

}  // namespace qor::tool
