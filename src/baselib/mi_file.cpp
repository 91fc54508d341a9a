// Walking a mapped file record by record.
#include "baselib/mi_file.hpp"

#include "baselib/flbase.hpp"

#include <cstring>

namespace qor::baselib {

bool TMIFile::Open(const char* name, std::uint32_t length) {
  // Until the file is mapped, reading ends at once (also when bsOpen throws).
  Close(false);
  SIsEof(true);
  if (bsOpen(name, length) != 0) {
    SIsEof(true);
    return false;
  }
  pCur = pNext = pView;
  FSize = FLen;
  NextOff = CurOff = 0;
  SIsEof(false);
  return true;
}

bool TMIFile::Open(const std::string& name) {
  return Open(name.c_str(), static_cast<std::uint32_t>(name.size()));
}

void TMIFile::Close(bool full) {
  if (full) bsClose();
  NextOff = CurOff = 0;
  pNext = pCur = nullptr;
}

bool TMIFile::Read(const std::uint8_t*& out) {
  if (pCur == nullptr || GIsEof()) return false;
  if (NextOff >= FSize) {
    SIsEof(true);
    return false;
  }
  // The header (word and length) must lie inside the view before it is looked at.
  if (FSize - NextOff < static_cast<std::uint32_t>(S_CIRec::kHeaderSize)) {
    SIsEof(true);
    SNumErr(static_cast<int>(kFlErrBase + kFlErrEof));
    return false;
  }
  CurOff = NextOff;
  pCur = pNext;
  out = pCur;
  const S_CIRec rec(pCur);
  if (rec.GIsEof()) {
    SIsEof(true);
    return false;
  }
  const std::uint32_t n = rec.GLenRec();
  if (n > FSize - CurOff) {
    // The record runs past the end of the file: the walk ends here.
    SIsEof(true);
    SNumErr(static_cast<int>(kFlErrBase + kFlErrEof));
    return false;
  }
  SIsEof(false);
  NextOff = CurOff + n;
  pNext = pCur + n;
  return true;
}

}  // namespace qor::baselib
