// Rounding of estimate amounts: plain half-away-from-zero rounding, the special rounding
// that keeps a product with a price unchanged, and the library's rounding-digit settings.
//
// All arithmetic is IEEE double (the area is compiled without floating-point contraction),
// so results do not depend on the compiler's choice of x87, FMA or fast-math code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::util {

/// The library's zero tolerance: a value whose absolute value is below it counts as zero.
inline constexpr double MinRound = 1e-10;

/// Rounding-digit settings of the library (counts of decimals), with their start values.
/// The functions below take their digit counts as arguments and never read these.
extern int rndItgLs;       ///< start value 3
extern int rndRsh;         ///< start value 9
extern int rndKol;         ///< start value 9
extern int rndRshTrudOsn;  ///< start value 2
extern int rndRshTrudMex;  ///< start value 2
extern int rndCP;          ///< start value 9
extern int rndKfNK;        ///< start value 7
extern int rndExpr;        ///< start value 5

/// Bit of the options word that lets `SpecRound` work when `always` is true.
inline constexpr std::uint32_t kSpecRoundOption = 0x10;

/// `x` rounded half away from zero to |d| decimals:
/// floor(|x|·10^|d| + 0.5 + 1e-10) / 10^|d| with the sign of x. The 1e-10 lifts values such
/// as 2.675, whose binary form lies just below the half, to the intended side.
/// A value that is not finite, or whose scaled form would overflow (it then has no digits
/// at that position), is returned unchanged.
double round(double x, int d);

/// The special rounding: chooses how many decimals `x` keeps so that x·k rounded to two
/// decimals stays the same, rounds `x` in place to that many decimals and returns the count.
/// `m` is the minimum count of decimals (truncated for the default result). Returns the
/// default result and leaves `x` alone when k or x is 0, when `always` is true and bit 0x10
/// of `options` is clear, or when x, k or m is not a finite number. The search for fewer
/// decimals ends at 0 decimals: any minimum below -1 gives the result of -1.
int SpecRound(bool always, double& x, double k, double m, std::uint32_t options);

/// `SpecRound` (true, x, k, 4, options): rounding of resource quantities.
int SpecRoundRes(double& x, std::uint32_t options, double k);

/// Price rounding: `SpecRound` (false, x, k, 2, options), falling back to 1 and then 0
/// decimals while the change times k exceeds 0.01. Returns the number of decimals the
/// rounded value really shows (trailing zeros dropped), and -1 when it is whole.
int SpecRoundCen(double& x, std::uint32_t options, double k);

/// `SpecRoundCen`, but a result below 2 is returned as 2.
int DefRoundCen(double& x, std::uint32_t options, double k);

/// `x` as fixed-point text with `decimals` decimals (0 and below: none, at most 400) and
/// the comma as decimal separator ("12,5000", "-7", "0,05"). The value is first taken to
/// 15 significant decimal digits, the precision a double carries, and then rounded half up
/// to the decimals; digits beyond the 15th are written as zeros, so 0.1 with 20 decimals
/// is "0,10000000000000000000", not the binary value's tail. A result of zero is written
/// without a sign. Infinity and NaN are written "inf", "-inf", "nan".
std::string FormatFixedComma(double x, int decimals);

/// `text` (as FormatFixedComma writes it) without the zeros that end its decimals, and
/// without the comma when no decimal remains: "12,5000" gives "12,5", "7,000" gives "7".
/// A text without a comma comes back whole.
std::string_view TrimDecimalZeros(std::string_view text);

}  // namespace qor::util
