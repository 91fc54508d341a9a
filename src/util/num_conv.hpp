// Small numeric helpers of the utilities: exact powers of ten and safe double-to-int.
#pragma once

#include <array>
#include <climits>
#include <cmath>

namespace qor::util {

/// 10^e for e >= 0 as a double: exact for e <= 22 (table), the library's pow beyond that,
/// infinity above 308.
inline double Pow10(int e) {
  static constexpr std::array<double, 23> kExact = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (e < 0) return 1.0 / Pow10(e == INT_MIN ? INT_MAX : -e);
  if (e < static_cast<int>(kExact.size())) return kExact[static_cast<std::size_t>(e)];
  if (e > 308) return HUGE_VAL;
  return std::pow(10.0, e);
}

/// A double truncated toward zero to an int, saturating at the int range; NaN gives 0.
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace qor::util
