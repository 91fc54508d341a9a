// `qor patch build|verify|extract`: make a patch file, check one, unpack its items.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

#include "archive/packerror.hpp"
#include "archive/patchbuild.hpp"
#include "archive/patchcheck.hpp"
#include "archive/payload.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

struct BuildArgs {
  std::string image;
  std::string items;
  std::optional<std::uint32_t> std1Size;
  std::string std1File;
  std::string output;
  unsigned jobs = 2;
};

void RunBuild(const BuildArgs& args) {
  archive::PatchBuildOptions options;
  options.image = FromArg(args.image);
  options.itemsDir = FromArg(args.items);
  options.std1Size = args.std1Size;
  options.std1File = FromArg(args.std1File);
  options.output = FromArg(args.output);
  options.workers = args.jobs;
  archive::PatchBuildResult result;
  {
    BarFeed feed("build");
    options.progress = [&feed](std::uint64_t done, std::uint64_t total) { feed(done, total); };
    result = archive::BuildPatchFile(options);
  }
  if (!result.ok) {
    PrintError("qor patch build: " + result.error);
    throw ExitCode{1};
  }
  const archive::PayloadTrailer& t = result.trailer;
  std::uint64_t packed = 0;
  std::uint64_t unpacked = 0;
  for (std::size_t i = 0; i < archive::kItemCount; ++i) {
    packed += t.PackedSize[i];
    unpacked += t.UnpackedSize[i];
  }
  PrintLine(options.output + ": PayloadOffset " + std::to_string(t.PayloadOffset) + ", Std1Size " +
            std::to_string(t.Std1Size) + ", items " + std::to_string(unpacked) + " -> " +
            std::to_string(packed) + " bytes (" + Percent(packed, unpacked) + "), checksum 0x" +
            Hex(t.checksumLow, 8) + " 0x" + Hex(t.checksumHigh, 8));
}

void RunVerify(const std::string& file) {
  const archive::PatchFileReport report = archive::InspectPatchFile(FromArg(file));
  if (!report.readable) {
    PrintError("qor patch verify: " + report.error);
    throw ExitCode{1};
  }
  const archive::PayloadTrailer& t = report.trailer;
  PrintLine(std::string("checksum: ") + (report.checksumOk ? "ok" : "MISMATCH") + " (stored 0x" +
            Hex(t.checksumLow, 8) + " 0x" + Hex(t.checksumHigh, 8) + ", computed 0x" +
            Hex(report.computed.low, 8) + " 0x" + Hex(report.computed.high, 8) + ")");
  PrintLine("PayloadOffset: " + std::to_string(t.PayloadOffset));
  PrintLine("Std1Size: " + std::to_string(t.Std1Size));
  PrintLine(std::string("layout: ") +
            (report.layoutOk ? "ok" : "BROKEN (items do not end at the trailer)"));
  PrintLine(" #  " + Pad("name", 10) + PadLeft("packed", 11) + PadLeft("unpacked", 11) +
            PadLeft("ratio", 8) + "  header");
  for (std::size_t i = 0; i < archive::kItemCount; ++i) {
    const archive::ItemReport& item = report.items[i];
    std::string header = "ok";
    if (!item.inFile) {
      header = "OUTSIDE THE FILE";
    } else if (item.fault != archive::PackError::kNone) {
      header = "BAD: " + std::string(archive::PackErrorText(item.fault));
    } else if (!item.headerOk) {
      header = "BAD: header says " + std::to_string(item.headerSize) + " bytes";
    } else if (item.filterFlag == 1) {
      header = "ok (x86 filter)";
    }
    PrintLine(PadLeft(std::to_string(i), 2) + "  " + Pad(std::string(archive::ItemNames[i]), 10) +
              PadLeft(std::to_string(t.PackedSize[i]), 11) +
              PadLeft(std::to_string(t.UnpackedSize[i]), 11) +
              PadLeft(Percent(t.PackedSize[i], t.UnpackedSize[i]), 8) + "  " + header);
  }
  if (!report.Passed()) {
    PrintError("qor patch verify: " + FromArg(file) + " is damaged");
    throw ExitCode{1};
  }
}

void RunExtract(const std::string& file, const std::string& dir, bool force) {
  archive::PatchExtractResult result;
  {
    BarFeed feed("extract");
    result = archive::ExtractPatchFile(
        FromArg(file), FromArg(dir), force,
        [&feed](std::uint64_t done, std::uint64_t total) { feed(done, total); });
  }
  if (!result.ok) {
    PrintError("qor patch extract: " + result.error);
    throw ExitCode{1};
  }
  PrintLine(std::to_string(result.extracted) + " items unpacked into " + FromArg(dir));
}

}  // namespace

void AddPatchFileCommands(CLI::App& patch) {
  auto build = std::make_shared<BuildArgs>();
  CLI::App* cmd = patch.add_subcommand(
      "build", "Make a patch file: the program image, the 17 packed items and the trailer");
  cmd->add_option("--image", build->image, "The patch program's image (its mode is kept)")
      ->required();
  cmd->add_option("--items", build->items,
                  "Folder holding the 17 items (rupdt.016 ... uf581) unpacked")
      ->required();
  auto* size = cmd->add_option("--std1-size", build->std1Size,
                               "Size of Base\\std1 once the update is applied");
  auto* std1 = cmd->add_option("--std1", build->std1File,
                               "An installation's Base\\std1 before the update: the size is "
                               "computed from it, korstd and appstd");
  size->excludes(std1);
  std1->excludes(size);
  cmd->add_option("-o,--output", build->output, "The patch file to write (replaced)")->required();
  cmd->add_option("-j,--jobs", build->jobs, "Items packed at the same time")
      ->default_val(2)
      ->check(CLI::Range(1, 64));
  cmd->callback([build, size, std1] {
    if (size->count() == 0 && std1->count() == 0) {
      PrintError("qor patch build: give --std1-size N or --std1 FILE");
      throw ExitCode{2};
    }
    RunBuild(*build);
  });

  auto verifyFile = std::make_shared<std::string>();
  CLI::App* verify = patch.add_subcommand(
      "verify", "Check a patch file: checksum, trailer and every item's header");
  verify->add_option("FILE", *verifyFile, "The patch file")->required();
  verify->callback([verifyFile] { RunVerify(*verifyFile); });

  struct ExtractArgs {
    std::string file;
    std::string dir;
    bool force = false;
  };
  auto extract = std::make_shared<ExtractArgs>();
  CLI::App* ext =
      patch.add_subcommand("extract", "Unpack every item of a patch file into a folder");
  ext->add_option("FILE", extract->file, "The patch file")->required();
  ext->add_option("DIR", extract->dir, "Folder for the items (created when missing)")->required();
  ext->add_flag("--force", extract->force, "Unpack even when the checksum does not match");
  ext->callback([extract] { RunExtract(extract->file, extract->dir, extract->force); });
}

}  // namespace qor::tool
