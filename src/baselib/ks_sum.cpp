// S_KSum: a checksum pair kept in one record, summed with CalcKSC.
#include "baselib/ks_sum.hpp"

#include "baselib/bs_ksum.hpp"

namespace qor::baselib {

void S_KSum::Calc(const void* data, int length, bool reset) {
  if (reset) {
    Low = 0;
    High = 0;
  }
  CalcKSC(data, length, &Low, &High);
}

void S_KSum::Calc(std::string_view text, bool reset) {
  if (reset) {
    Low = 0;
    High = 0;
  }
  if (text.size() > 0x7FFFFFFFu) return;
  CalcKSC(text.data(), static_cast<int>(text.size()), &Low, &High);
}

}  // namespace qor::baselib
