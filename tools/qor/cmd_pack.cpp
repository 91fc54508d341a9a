// `qor pack SRC DST` and `qor unpack SRC DST`: one file in the packed-item format.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "archive/libmain.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

struct PackArgs {
  std::string src;
  std::string dst;
};

void Run(const PackArgs& args, bool pack) {
  const char* verb = pack ? "pack" : "unpack";
  const std::string src = FromArg(args.src);
  const std::string dst = FromArg(args.dst);
  archive::PackError error = archive::PackError::kNone;
  int result = 0;
  std::uint64_t inSize = 0;
  {
    BarFeed feed(verb);
    const auto handler = archive::ProgressHandler::Bind<&BarFeed::OnProgress>(feed);
    result = pack ? archive::PackFile(dst, src, handler, &error)
                  : archive::UnPackFile(dst, src, handler, &error);
    inSize = feed.Total();
  }
  if (result == 0) {
    PrintError(std::string("qor ") + verb + ": cannot " + verb + " " + src + " into " + dst + ": " +
               std::string(archive::PackErrorText(error)));
    throw ExitCode{1};
  }
  if (pack) {
    PrintLine(dst + ": " + std::to_string(inSize) + " -> " + std::to_string(result) + " bytes (" +
              Percent(static_cast<std::uint64_t>(result), inSize) + ")");
  } else {
    PrintLine(dst + ": " + std::to_string(result) + " bytes");
  }
}

void AddOne(CLI::App& app, bool pack) {
  auto args = std::make_shared<PackArgs>();
  CLI::App* cmd =
      app.add_subcommand(pack ? "pack" : "unpack",
                         pack ? "Pack a file into the packed-item format (LZMA, 14-byte header)"
                              : "Unpack a file in the packed-item format");
  cmd->add_option("SRC", args->src, pack ? "File to pack" : "Packed file")->required();
  cmd->add_option("DST", args->dst, "Output file (replaced; removed when the command fails)")
      ->required();
  cmd->callback([args, pack] { Run(*args, pack); });
}

}  // namespace

void AddPackCommands(CLI::App& app) {
  AddOne(app, true);
  AddOne(app, false);
}

}  // namespace qor::tool
