// `qor sample`: a synthetic installation and the 17 matching payload items.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "patch/sample/sample.hpp"
#include "platform/exception.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

struct SampleArgs {
  std::string out;
  std::uint64_t seed = 1;
  std::string variant = "lpd";
  std::string scale = "small";
};

std::string Megabytes(std::uint64_t bytes) {
  const std::uint64_t tenths = (bytes + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

void RunSample(const SampleArgs& args) {
  patch::sample::SampleOptions options;
  options.outDir = FromArg(args.out);
  options.seed = args.seed;
  options.variant =
      args.variant == "basic" ? patch::sample::Variant::kBasic : patch::sample::Variant::kLpd;
  options.scale = args.scale == "full" ? patch::sample::Scale::kFull : patch::sample::Scale::kSmall;
  patch::sample::SampleResult result;
  try {
    result = patch::sample::GenerateSample(options);
  } catch (const platform::Exception& e) {
    PrintError("qor sample: " + e.Message());
    throw ExitCode{1};
  }
  PrintLine("installation: " + result.installDir + " (" + Megabytes(result.installBytes) +
            ", Base\\std1 " + std::to_string(result.oldStd1Size) + " bytes)");
  PrintLine("items:        " + result.itemsDir + " (" + Megabytes(result.itemBytes) + ")");
  PrintLine("Std1Size:     " + std::to_string(result.std1Size) + " (also in " +
            result.std1SizeFile + ")");
}

}  // namespace

void AddSampleCommand(CLI::App& app) {
  auto args = std::make_shared<SampleArgs>();
  CLI::App* cmd = app.add_subcommand(
      "sample",
      "Make a synthetic installation (DIR/install) and the 17 matching payload items "
      "(DIR/items), deterministic from the seed; prints the Std1Size for `qor patch build`");
  cmd->add_option("--out", args->out,
                  "Folder for install/, items/ and std1size.txt (install/ and items/ are "
                  "replaced)")
      ->required();
  cmd->add_option("--seed", args->seed, "Seed of the contents")->default_val(1);
  cmd->add_option("--variant", args->variant,
                  "basic: configuration byte 106 = 0; lpd: 1 (knowledge files updated)")
      ->default_val("lpd")
      ->check(CLI::IsMember({"basic", "lpd"}));
  cmd->add_option("--scale", args->scale,
                  "small: a few MB; full: real sizes (Base\\std1 about 170 MB)")
      ->default_val("small")
      ->check(CLI::IsMember({"small", "full"}));
  cmd->callback([args] { RunSample(*args); });
}

}  // namespace qor::tool
