// Record-file utilities for text: star-separated text to a simple record file and string
// records back to lines of text.
#include <array>
#include <vector>

#include "messages/zmsg.hpp"
#include "recfile/dpath.hpp"
#include "recfile/dutilfile.hpp"

namespace qor::recfile {
namespace {

constexpr std::uint32_t kBlock = 10000;
constexpr std::uint32_t kMaxPiece = 13000;

std::array<std::uint8_t, 256> TranslationTable(bool letters, bool codePage) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  if (codePage) {
    for (int i = 128; i <= 175; ++i) table[i] = static_cast<std::uint8_t>(i + 64);
    for (int i = 224; i <= 239; ++i) table[i] = static_cast<std::uint8_t>(i + 16);
    table[244] = 170;
    table[245] = 186;
    table[246] = 'I';
    table[247] = 'i';
    table[248] = 175;
    table[249] = 191;
  }
  if (letters) {
    const std::uint8_t latin[] = {'A', 'B', 'C', 'E', 'H', 'K', 'M', 'O', 'P', 'T', 'X'};
    const std::uint8_t cyrillic[] = {192, 194, 209, 197, 205, 202, 204, 206, 208, 210, 213};
    for (std::size_t k = 0; k < sizeof latin; ++k) table[latin[k]] = cyrillic[k];
  }
  return table;
}

void DeleteIfExists(std::string_view name) {
  if (FileExists(name)) platform::CurrentEnv().DeleteFile(name);
}

// Deletes a work file that must not be left behind (the next run would ask about
// replacing it); a failed delete is reported as a system error.
void DeleteOrReport(std::string_view name) {
  if (FileExists(name) && !platform::CurrentEnv().DeleteFile(name)) {
    messages::OutSystemError(name);
  }
}

}  // namespace

int ReorgFile(std::string_view source, std::string_view target, WRec& buffer, bool letters,
              bool codePage) {
  const auto table = TranslationTable(letters, codePage);
  const char* const kVrm = "Vrm";
  const char* const kLsDa = "LsDa";
  std::vector<std::uint8_t> own;
  std::uint8_t* block = buffer.data;
  if (buffer.Capacity() < kBlock) {
    own.resize(kBlock);
    block = own.data();
  }
  try {
    bool error = false;
    bool anyStar = false;
    {
      SFile in(source, zfmRead);
      SFile vrm(kVrm, zfmCreate);
      SFile lsda(kLsDa, zfmCreate);
      bool skipBlanks = false;
      std::uint32_t count = 0;
      std::uint32_t previous = 0;
      std::vector<std::uint8_t> out;
      out.reserve(kBlock);
      for (;;) {
        const std::uint32_t got = in.SRead(block, kBlock);
        if (got == 0) break;
        out.clear();
        for (std::uint32_t k = 0; k < got; ++k) {
          const std::uint8_t c = block[k];
          if (c == ' ' && skipBlanks) continue;
          if (c == '\t' || c == '\n' || c == '\r' || c == 26) continue;
          if (c == '*') {
            const std::uint32_t boundary = count + 1;
            std::uint8_t word[4];
            StoreU32(word, boundary);
            lsda.SWrite(word, 4);
            const std::uint32_t piece = boundary - previous;
            if (piece > kMaxPiece || piece < 2) error = true;
            previous = boundary;
            skipBlanks = true;
            anyStar = true;
          } else if (c == ' ') {
            // goes to the output; the flag stays cleared
          } else if (c < 32) {
            error = true;
            break;
          } else {
            skipBlanks = false;
          }
          out.push_back(table[c]);
          ++count;
        }
        if (!out.empty()) vrm.SWrite(out.data(), static_cast<std::uint32_t>(out.size()));
      }
      vrm.Close();
      lsda.Close();
    }
    if (!anyStar || error) {
      DeleteIfExists(kVrm);
      DeleteIfExists(kLsDa);
      return 1;
    }
    {
      WFile out(target, zfmCreate);
      SFile vrm(kVrm, zfmRead);
      SFile lsda(kLsDa, zfmRead);
      std::uint8_t word[4];
      std::uint32_t previous = 0;
      std::vector<std::uint8_t> piece;
      while (lsda.SRead(word, 4) == 4) {
        const std::uint32_t boundary = LoadU32(word);
        const std::uint32_t len = boundary - previous;
        piece.resize(len);
        if (vrm.SRead(piece.data(), len) != len) throw messages::ZError(std::string(kVrm), 5);
        out.WWrite(std::uint8_t{0}, static_cast<std::uint16_t>(len), piece.data());
        previous = boundary;
      }
    }
    DeleteOrReport(kVrm);
    DeleteOrReport(kLsDa);
  } catch (const messages::ZError& error) {
    RaiseAsSystemError(error);
  }
  return 0;
}

int WfSf(std::string_view source, std::string_view target) {
  try {
    const std::string targetName = GetRealName(target);
    if (FileExists(targetName) && !platform::CurrentEnv().DeleteFile(targetName)) {
      messages::OutSystemError(targetName);
    }
    WFile in(source, zfmRead);
    SFile out(targetName, zfmCreate);
    WRec rec;
    while (in.WRead(rec)) {
      if (rec.len > 2) out.SWrite(rec.data + 2, rec.len - 2u);
      out.SWrite("\r\n", 2);
    }
    out.Close();
  } catch (const messages::ZError& error) {
    RaiseAsSystemError(error);
  }
  return 0;
}

}  // namespace qor::recfile
