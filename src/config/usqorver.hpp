// Version records: the parsed version text SQORVER and the program's current version.
//
// A version text reads [product [edition letter] "-"] edition ["." version ["." upgrade
// [suffix]]], for example "5-2.10.0" (product 5, edition 2, version 10, upgrade 0).
#pragma once

#include <cstdint>
#include <string>

namespace qor::config {

/// Current product number (start value 5).
extern std::uint8_t cNumQOR;
/// Current type: 0 no edition letter, 1 a letter other than "У", 2 the letter "У" (start 0).
extern std::uint8_t cTypeQOR;
/// Current edition number (start value 2).
extern std::uint8_t cNumEdit;
/// Current version number (start value 9; LoadVerCfg sets the real one).
extern std::uint8_t cNumVer;
/// Current upgrade number (start value 0).
extern std::uint8_t cNumUpgr;
/// The version text of this program.
inline constexpr char QORVER[] = "5-2.10.0";
/// The current version without its product part ("2.10.0" at start); set by LoadVerCfg.
extern std::string ClearQORVER;

/// Bits of the result of SQORVER::Compare.
enum : int {
  kVerSame = 0x01,          ///< same version
  kVerOlder = 0x02,         ///< older product, edition or version
  kVerOlderUpgrade = 0x04,  ///< same version, older upgrade
  kVerOtherType = 0x08,     ///< different type
  kVerNewer = 0x10,         ///< newer
  kVerSuffix = 0x20,        ///< same version with a suffix (the whole result is then 0x21)
};

/// A parsed version text. Numbers are kept modulo 256.
struct SQORVER {
  std::uint8_t NumQOR = 0;   ///< product number; 3 when the text has no product part
  std::uint8_t TypeQOR = 0;  ///< 0 no edition letter, 1 any letter but "У", 2 the letter "У"
  std::uint8_t NumEdit = 0;  ///< edition number
  std::uint8_t NumVer = 0;   ///< version number
  std::uint8_t NumUpgr = 0;  ///< upgrade number
  std::uint8_t Suffix = 0;   ///< 1 when characters follow the upgrade number
  std::uint8_t SavQOR = 0;   ///< product of the other text in the two-text comparison
  std::uint8_t SavEdit = 0;  ///< edition of the other text in the two-text comparison
  std::uint8_t SavVer = 0;   ///< version of the other text in the two-text comparison
  std::string Text;          ///< the last text parsed

  /// Parses a zero-terminated text (null counts as empty) into the record: stores it, sets
  /// the product to 3, then sets the fields the text supplies. Fields the text does not
  /// supply keep their previous values.
  void ParserVersion(const char* text);

  /// Compares the record with the current version: kVerSame, or kVerNewer / kVerOlder at the
  /// first differing product, edition or version, or kVerNewer / kVerOlderUpgrade for the
  /// upgrade, each combined with kVerOtherType when the type differs; exactly 0x21 when
  /// all numbers match and the suffix flag is set.
  int Compare() const;

  /// ParserVersion(text), then Compare().
  int CompareVersion(const char* text);

  /// True when both texts have the same product, edition and version numbers (type,
  /// upgrade and suffix do not count). Parses `other` first, keeping its numbers in the
  /// saved fields, then `text`, which the record holds afterwards.
  bool CompareVersion(const char* text, const char* other);

  /// Parses the text and makes it the program's current version: cNumQOR, cTypeQOR,
  /// cNumEdit, cNumVer and cNumUpgr from the record, ClearQORVER from edition, version and
  /// upgrade ("2.10.0").
  void LoadVerCfg(const char* text);
};

}  // namespace qor::config
