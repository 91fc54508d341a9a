// Rounding of estimate amounts: `round`, the special rounding family and the digit settings.
#include "util/fun_math.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "util/num_conv.hpp"

namespace qor::util {

int rndItgLs = 3;
int rndRsh = 9;
int rndKol = 9;
int rndRshTrudOsn = 2;
int rndRshTrudMex = 2;
int rndCP = 9;
int rndKfNK = 7;
int rndExpr = 5;

namespace {

// Product whose value decides between the two branches of the special rounding.
constexpr double kSmallProduct = 0.00499999;
// Largest change of a price times its factor that price rounding tolerates.
constexpr double kCenTolerance = 0.01;

// x · 10^e for an integer e, in at most two steps so that an exponent beyond the double
// range does not turn a representable result into infinity or NaN. Negative exponents
// divide by the exact power, which is the correctly rounded quotient for |e| <= 22.
double Scale10(double x, int e) {
  if (e >= 0) {
    if (e > 300) return x * Pow10(300) * Pow10(e - 300);
    return x * Pow10(e);
  }
  const int n = e < -600 ? 600 : -e;
  if (n > 300) return x / Pow10(300) / Pow10(n - 300);
  return x / Pow10(n);
}

// Step 3 of SpecRound: the product is small, so the count of decimals follows the first
// significant digit of x.
int SmallProductRound(double& x, double m) {
  const double l = std::log10(std::fabs(x));
  double e = l < 0 ? std::floor(-l) + 1 : 1 - std::floor(l);
  if (e < m) e = m;
  const int digits = TruncToInt(e);
  const double scaled = Scale10(x, digits);
  if (std::isfinite(scaled)) x = Scale10(round(scaled, 0), -digits);
  return digits;
}

}  // namespace

double round(double x, int d) {
  if (!std::isfinite(x)) return x;
  const int digits = d == INT_MIN ? INT_MAX : std::abs(d);
  const double p = Pow10(digits);
  const double scaled = std::fabs(x) * p;
  if (!std::isfinite(scaled)) return x;
  const double s = x >= 0 ? 1.0 : -1.0;
  // Evaluated left to right in double: ((|x|·p + 0.5) + 1e-10).
  double lifted = scaled + 0.5;
  lifted = lifted + 1e-10;
  return std::floor(lifted) / p * s;
}

int SpecRound(bool always, double& x, double k, double m, std::uint32_t options) {
  const int byDefault = TruncToInt(m);
  if (k == 0 || x == 0 || (always && (options & kSpecRoundOption) == 0)) return byDefault;
  if (!std::isfinite(x) || !std::isfinite(k) || !std::isfinite(m)) return byDefault;

  if (x * k <= kSmallProduct) return SmallProductRound(x, m);

  // Decimals that keep the product exact to 0.0001: t is whole when k is a power of ten
  // (log10 of the nearest double to a power of ten comes out as the exact integer).
  const double t = std::fabs(std::log10(0.0001 / std::fabs(k)));
  double c = std::ceil(t);
  if (c <= m || t == c) {
    x = round(x, TruncToInt(c));
    return TruncToInt(c);
  }

  // Search downward for the fewest decimals (never below m + 1) that leave
  // round(x·k, 2) unchanged. A count below 0 would round to |c| decimals again, so the
  // search ends at 0 decimals whatever a lower minimum (the same result as m = -1; with
  // m far below it the search would otherwise run for about |m| steps, or for ever once
  // c - 1 no longer changes c).
  const double lowest = std::max(m, -1.0);
  double o = round(x, TruncToInt(c));
  double r = round(o * k, 2);
  double bestC = c;
  double bestO = o;
  while (c > lowest) {
    bestC = c;
    bestO = o;
    const double bestR = r;
    c -= 1;
    o = round(x, TruncToInt(c));
    r = round(o * k, 2);
    if (std::fabs(r - bestR) > MinRound) break;
  }
  x = bestO;
  return TruncToInt(bestC);
}

int SpecRoundRes(double& x, std::uint32_t options, double k) {
  return SpecRound(true, x, k, 4, options);
}

int SpecRoundCen(double& x, std::uint32_t options, double k) {
  const double v = x;
  int n = SpecRound(false, x, k, 2, options);
  if (std::fabs((v - x) * k) > kCenTolerance) {
    x = round(v, 1);
    n = 1;
    if (std::fabs((v - x) * k) > kCenTolerance) {
      x = round(v, 0);
      n = 0;
    }
  }
  const std::string text = FormatFixedComma(x, n);
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return n;
  // The decimals left after trimming; -1 when the comma went too.
  return static_cast<int>(TrimDecimalZeros(text).size()) - static_cast<int>(comma + 1);
}

int DefRoundCen(double& x, std::uint32_t options, double k) {
  const int n = SpecRoundCen(x, options, k);
  return n < 2 ? 2 : n;
}

}  // namespace qor::util
