// The three fixed-layout text reports of TPE_Class: data directories, sections, exports.
#include <algorithm>
#include <cstdio>
#include <string>

#include "peinfo/pe_class.hpp"
#include "platform/cp1251.hpp"

namespace qor::peinfo {
namespace {

// Report lines are at most this long; wider fields are cut at it.
constexpr std::size_t kLineBuffer = 500;

// One report line built left to right in fixed-width columns; every column is padded
// with spaces, and a text wider than its column is cut to the width.
class Row {
 public:
  // `text` from the column start, spaces to the width.
  Row& AtLeft(std::string_view text, std::size_t width) {
    text = text.substr(0, std::min(text.size(), width));
    Append(text);
    Append(std::string(width - text.size(), ' '));
    return *this;
  }
  // floor((width - length) / 2) spaces, `text`, spaces to the width.
  Row& Centred(std::string_view text, std::size_t width) {
    text = text.substr(0, std::min(text.size(), width));
    const std::size_t before = (width - text.size()) / 2;
    Append(std::string(before, ' '));
    Append(text);
    Append(std::string(width - before - text.size(), ' '));
    return *this;
  }
  // The value as 8 upper-case hexadecimal digits.
  Row& Hex(std::uint32_t value) {
    Append(HexText(value));
    return *this;
  }
  // The signed value right-aligned in `width`, or `width` asterisks when it is longer.
  Row& Decimal(std::int32_t value, std::size_t width) {
    const std::string digits = std::to_string(value);
    if (digits.size() > width) {
      Append(std::string(width, '*'));
    } else {
      Append(std::string(width - digits.size(), ' '));
      Append(digits);
    }
    return *this;
  }
  Row& Bar() {
    Append("|");
    return *this;
  }
  // The line up to and including its last "|".
  std::string Str() const {
    const std::size_t last = text_.rfind('|');
    return last == std::string::npos ? std::string() : text_.substr(0, last + 1);
  }

  static std::string HexText(std::uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(value));
    return digits;
  }

 private:
  void Append(std::string_view s) {
    const std::size_t room = kLineBuffer - std::min(kLineBuffer, text_.size());
    text_.append(s.substr(0, std::min(s.size(), room)));
  }
  std::string text_;
};

const std::string kRule = "." + std::string(65, '=');

// The three opening lines of a report.
std::vector<std::string> Opening(std::string_view title) {
  return {kRule, "." + std::string(12, ' ') + std::string(title), kRule};
}

// The export name as the report shows it: one leading '@' dropped, cut at the first '$'.
std::string_view ShortName(std::string_view name) {
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  return name.substr(0, name.find('$'));
}

}  // namespace

std::vector<std::string> TPE_Class::DataDirLines() const {
  std::vector<std::string> lines = Opening("Список \"Директорий\""_cp);
  lines.push_back(Row()
                      .Centred("Вирт.адрес"_cp, 12)
                      .Bar()
                      .Centred("Длина"_cp, 8)
                      .Bar()
                      .AtLeft("IndxSect", 8)
                      .Bar()
                      .Str());
  for (const S_Dir& d : dirs_) {
    lines.push_back(Row()
                        .AtLeft(Row::HexText(d.VirtualAddress), 12)
                        .Bar()
                        .Hex(d.Size)
                        .Bar()
                        .Decimal(d.IndxSect, 8)
                        .Bar()
                        .Str());
  }
  lines.push_back(kRule);
  return lines;
}

std::vector<std::string> TPE_Class::SectionsLines() const {
  std::vector<std::string> lines = Opening("Список секций"_cp);
  lines.push_back(Row()
                      .AtLeft("Name sect", 9)
                      .Bar()
                      .AtLeft("VirtAddr", 8)
                      .Bar()
                      .AtLeft("SizeOfRawData", 13)
                      .Bar()
                      .AtLeft("PtrToRawData", 12)
                      .Bar()
                      .Centred("Flag", 8)
                      .Bar()
                      .AtLeft("IndxDir ", 8)
                      .Bar()
                      .Str());
  for (const S_Sect& s : sects_) {
    lines.push_back(Row()
                        .AtLeft(s.name, 9)
                        .Bar()
                        .Hex(s.VirtualAddress)
                        .Bar()
                        .Centred(Row::HexText(s.SizeOfRawData), 13)
                        .Bar()
                        .Centred(Row::HexText(s.PointerToRawData), 12)
                        .Bar()
                        .Hex(s.Characteristics)
                        .Bar()
                        .Hex(static_cast<std::uint32_t>(s.IndxDir))
                        .Bar()
                        .Str());
  }
  lines.push_back(kRule);
  return lines;
}

std::vector<std::string> TPE_Class::ExportTblLines() const {
  std::size_t width = 0;
  for (const S_Exp& x : exps_) width = std::max(width, ShortName(x.name).size());
  const std::size_t nameColumn = width + 2;

  std::vector<std::string> lines = Opening("Список экпортируемых функций"_cp);
  // A title wider than the name column is cut to it, so that the header's bars stay
  // above the rows' bars.
  lines.push_back(Row()
                      .Centred("Имя функции"_cp, nameColumn)
                      .Bar()
                      .Centred("FRVA", 8)
                      .Bar()
                      .Centred("ERVA", 8)
                      .Bar()
                      .Centred("Длина"_cp, 8)
                      .Bar()
                      .Centred("КС"_cp, 8)
                      .Bar()
                      .Str());
  for (const S_Exp& x : exps_) {
    lines.push_back(Row()
                        .AtLeft(ShortName(x.name), nameColumn)
                        .Bar()
                        .Hex(x.funcOffset)
                        .Bar()
                        .Hex(x.funcRva)
                        .Bar()
                        .Decimal(x.length, 8)
                        .Bar()
                        .Hex(x.checksum)
                        .Bar()
                        .Str());
  }
  lines.push_back(kRule);
  return lines;
}

}  // namespace qor::peinfo
