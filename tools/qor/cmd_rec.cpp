// `qor rec`: inspecting and maintaining record files (dump, check, unused, compress, new).
#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

#include "config/usqorver.hpp"
#include "messages/zmsg.hpp"
#include "platform/env.hpp"
#include "recfile/dutilfile.hpp"
#include "recfile/dwfile.hpp"
#include "tools/qor/commands.hpp"
#include "tools/qor/format.hpp"
#include "tools/qor/output.hpp"

namespace qor::tool {
namespace {

using namespace qor::recfile;

struct RecOptions {
  std::string file;
  std::optional<std::uint32_t> logical;
  int scramble = 0;
  bool forceSimple = false;
  bool forceComposite = false;
  int threshold = 0;
  std::uint32_t count = 0;
  std::optional<std::string> edition;
  bool noEdition = false;
  bool hex = false;
};

/// True when the bytes read as text (no control characters but tab, CR and LF).
bool IsText(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x20 && p[i] != '\t' && p[i] != '\r' && p[i] != '\n') return false;
    if (p[i] == 0x7F || p[i] == 0x98) return false;
  }
  return true;
}

/// The record's data as the support person wants to see it: a string record as its text,
/// printable data as text, anything else as hex.
std::string Show(const WRec& rec, bool forceHex) {
  const std::uint8_t* p = rec.data;
  if (!forceHex && rec.len >= 2 && LoadU16(p) == rec.len - 2u && IsText(p + 2, rec.len - 2u)) {
    return "str \"" + std::string(reinterpret_cast<const char*>(p + 2), rec.len - 2u) + "\"";
  }
  if (!forceHex && IsText(p, rec.len)) {
    return "text \"" + std::string(reinterpret_cast<const char*>(p), rec.len) + "\"";
  }
  std::string out = "hex";
  for (std::uint16_t i = 0; i < rec.len; ++i) out += " " + Hex(p[i], 2);
  return out;
}

/// Whether `name` looks like a composite file: its header and table fit and dataEnd lies
/// between the table's end and the file's end.
bool LooksComposite(const std::string& name) {
  SFile f(name, zfmRead);
  const std::uint64_t size = f.Size();
  std::uint8_t head[8];
  if (size < 8 || f.SRead(head, 8) != 8) return false;
  const std::uint64_t tableEnd = 8 + 8 * std::uint64_t{LoadU32(head + 4)};
  const std::uint32_t dataEnd = LoadU32(head);
  return tableEnd <= dataEnd && dataEnd <= size && LoadU32(head + 4) > 0;
}

std::unique_ptr<WFile> OpenForReading(const RecOptions& o) {
  const bool composite =
      o.forceComposite || (!o.forceSimple && (o.scramble != 0 || LooksComposite(o.file)));
  if (!composite) return std::make_unique<WFile>(o.file, zfmRead);
  if (o.scramble != 0) return std::make_unique<WFile>(o.file, o.scramble);
  return std::make_unique<WFile>(o.file, true);
}

/// Runs `action`, turning the layer's errors into a report and exit code 1.
void Guard(const std::function<void()>& action) {
  try {
    action();
  } catch (const messages::ZError& e) {
    if (e.Number() == messages::kMsgSilent) {
      PrintError("cancelled: " + e.Message());
    } else {
      PrintError("error: " + messages::creat_msg(e.Message(), e.Number()));
    }
    throw ExitCode{1};
  } catch (const messages::TZExcept& e) {
    PrintError("error: " + e.Text);
    throw ExitCode{1};
  }
}

/// Prints the records of the chain at the current position; returns the bytes they take.
std::uint64_t DumpChain(WFile& f, bool hex) {
  WRec rec;
  std::uint64_t bytes = 0;
  std::uint64_t count = 0;
  while (f.WRead(rec)) {
    PrintLine("  @" + Hex(f.RecordAddress(), 8) + " type=" + Hex(rec.type, 2) +
              " len=" + std::to_string(rec.len) +
              (rec.next != EmptyAdr ? " next=" + Hex(rec.next, 8) : std::string()) + "  " +
              Show(rec, hex));
    bytes += kPrefixLen + rec.len;
    ++count;
  }
  PrintLine("  @" + Hex(f.Position(), 8) + " end (" + std::to_string(count) + " records)");
  return bytes + LenEof;
}

void Dump(const RecOptions& o) {
  auto f = OpenForReading(o);
  const WHeader& h = f->Header();
  if (!f->IsComposite()) {
    PrintLine("simple record file " + f->FileName() + ", " + std::to_string(h.dataEnd) + " bytes");
    DumpChain(*f, o.hex);
    return;
  }
  PrintLine("composite record file " + f->FileName() + (o.scramble ? " (scrambled)" : ""));
  PrintLine("dataEnd " + std::to_string(h.dataEnd) + " (0x" + Hex(h.dataEnd, 8) + "), " +
            std::to_string(h.count) + " logical files");
  for (std::uint32_t i = 0; i < h.count; ++i) {
    PrintLine("  [" + std::to_string(i) + "] start 0x" + Hex(f->LogInfo(i).start, 8) + " length " +
              std::to_string(f->LogInfo(i).length));
  }
  for (std::uint32_t i = 0; i < h.count; ++i) {
    if (o.logical && *o.logical != i) continue;
    PrintLine("logical file " + std::to_string(i) + ":");
    f->WOpen_file(i);
    DumpChain(*f, o.hex);
  }
  if (o.logical && *o.logical >= h.count) f->WOpen_file(*o.logical);  // raises the number error
}

void Check(const RecOptions& o) {
  auto f = OpenForReading(o);
  WRec rec;
  if (!f->IsComposite()) {
    std::uint64_t n = 0;
    while (f->WRead(rec)) ++n;
    PrintLine("ok: " + std::to_string(n) + " records");
    return;
  }
  std::uint64_t records = 0;
  for (std::uint32_t i = 0; i < f->Header().count; ++i) {
    f->WOpen_file(i);
    std::uint64_t bytes = LenEof;
    while (f->WRead(rec)) {
      bytes += kPrefixLen + rec.len;
      ++records;
    }
    if (bytes != f->LogInfo(i).length) {
      PrintError("damaged: " + f->FileName() + ": logical file " + std::to_string(i) + " holds " +
                 std::to_string(bytes) + " bytes, its table entry says " +
                 std::to_string(f->LogInfo(i).length));
      throw ExitCode{1};
    }
  }
  PrintLine("ok: " + std::to_string(f->Header().count) + " logical files, " +
            std::to_string(records) + " records");
}

void AddDumpLike(CLI::App* cmd, RecOptions& o) {
  cmd->add_option("FILE", o.file, "Record file")->required();
  cmd->add_option("--scramble", o.scramble, "Scrambling parameter of a scrambled composite file");
  cmd->add_flag("--simple", o.forceSimple, "Treat the file as a simple record file");
  cmd->add_flag("--composite", o.forceComposite, "Treat the file as a composite record file");
}

}  // namespace

void AddRecCommand(CLI::App& app) {
  auto opts = std::make_shared<RecOptions>();
  CLI::App* rec = app.add_subcommand("rec", "Inspect and maintain record files");
  rec->require_subcommand(1);

  CLI::App* dump =
      rec->add_subcommand("dump", "Print the header, the logical-file table and the records");
  AddDumpLike(dump, *opts);
  dump->add_option("--lf", opts->logical, "Only this logical file");
  dump->add_flag("--hex", opts->hex, "Show every record's data in hexadecimal");
  dump->callback([opts] { Guard([&] { Dump(*opts); }); });

  CLI::App* check =
      rec->add_subcommand("check", "Walk every record chain; exit 1 at the first damage");
  AddDumpLike(check, *opts);
  check->callback([opts] {
    Guard([&] {
      try {
        Check(*opts);
      } catch (const messages::ZError& e) {
        // Numbers 2, 9, 10 and 11 are what a damaged header, table or chain raises.
        const int n = e.Number();
        const bool damage = n == 2 || n == 9 || n == 10 || n == 11;
        PrintError((damage ? "damaged: " : "error: ") + messages::creat_msg(e.Message(), n));
        throw ExitCode{1};
      }
    });
  });

  CLI::App* unused =
      rec->add_subcommand("unused", "Percentage of unused space of a composite file");
  unused->add_option("FILE", opts->file, "Composite record file")->required();
  unused->callback([opts] {
    Guard([&] {
      { WFile probe(FromArg(opts->file), true); }
      PrintLine(std::to_string(def_unused(FromArg(opts->file))));
    });
  });

  CLI::App* compress =
      rec->add_subcommand("compress", "Remove the unused space of a composite file");
  compress->add_option("FILE", opts->file, "Composite record file")->required();
  compress
      ->add_option("--threshold", opts->threshold, "Only when at least this percentage is unused")
      ->check(CLI::Range(0, 100));
  compress->callback([opts] {
    Guard([&] {
      const std::string name = FromArg(opts->file);
      std::uint32_t before = 0;
      {
        WFile probe(name, true);
        before = probe.Header().dataEnd;
      }
      const int share = def_unused(name);
      compress_bf(name, opts->threshold);
      WFile after(name, true);
      PrintLine(std::to_string(share) + "% unused; " + std::to_string(before) + " -> " +
                std::to_string(after.Header().dataEnd) + " bytes");
    });
  });

  CLI::App* make = rec->add_subcommand("new", "Create an empty composite file of N logical files");
  make->add_option("FILE", opts->file, "File to create")->required();
  make->add_option("N", opts->count, "Number of logical files")
      ->required()
      ->check(CLI::Range(0, 1 << 24));
  make->add_option("--edition", opts->edition,
                   "Version text of logical file 0 (default: this program's)");
  make->add_flag("--no-edition", opts->noEdition, "Write no version record");
  make->callback([opts] {
    Guard([&] {
      const std::string name = FromArg(opts->file);
      if (opts->noEdition) {
        creat_bf(name, opts->count, "");
      } else if (opts->edition) {
        creat_bf(name, opts->count, FromArg(*opts->edition));
      } else {
        creat_bf(name, opts->count);
      }
      PrintLine("created " + name);
    });
  });
  // FILE arrives as UTF-8; the layer takes 1251 names.
  dump->parse_complete_callback([opts] { opts->file = FromArg(opts->file); });
  check->parse_complete_callback([opts] { opts->file = FromArg(opts->file); });
}

}  // namespace qor::tool
