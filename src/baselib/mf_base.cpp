// Mapping a whole file read-only, and reporting its errors.
#include "baselib/mf_base.hpp"

#include <algorithm>
#include <cstring>

#include "baselib/flbase.hpp"
#include "baselib/flbsub.hpp"
#include "messages/exept.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {

int TMM_Base::bsOpen(const char* name, std::uint32_t length) {
  SNumErr(0);
  if (hMap || GIsOpen()) bsClose();
  if (length == 0 && name) length = static_cast<std::uint32_t>(std::strlen(name));
  if (length == 0 || !name) {
    FName[0] = '\0';  // the message must not name an earlier file
    return bsOutErr(kFlErrName);
  }
  length = std::min<std::uint32_t>(length, 260);
  std::memcpy(FName, name, length);
  FName[length] = '\0';
  if (!flFileExists(std::string_view(FName))) return bsOutErr(kFlErrNotFound);
  auto& env = platform::CurrentEnv();
  auto file = env.Open(FName, platform::Access::kRead, platform::Share::kReadWrite,
                       platform::Disposition::kOpenExisting, platform::kOpenSequentialScan);
  if (!file) return bsOutErr(0);
  std::uint64_t size = 0;
  if (!file->GetSize(&size)) return bsOutErr(0);
  if (size > 0xFFFFFFFFu) {
    platform::SetLastError(platform::kErrorNotEnoughMemory);
    return bsOutErr(0);
  }
  FLen = static_cast<std::uint32_t>(size);
  if (FLen > 0) {
    hMap = env.MapFile(*file, false, 0);
    if (!hMap) {
      FLen = 0;
      return bsOutErr(0);
    }
    pView = hMap->Data();
  }
  SetFlag(kOpen, true);
  return 0;
}

void TMM_Base::bsClose() {
  pView = nullptr;
  hMap.reset();
  FLen = 0;
  SetFlag(kOpen, false);
}

int TMM_Base::bsOutErr(int number) {
  const std::uint32_t code =
      number != 0 ? kFlErrBase + static_cast<std::uint32_t>(number) : platform::GetLastError();
  NumErr = static_cast<int>(code);
  SetFlag(kErr, true);
  if (GIsThrow()) throw messages::TZExcept(NumErr, FName);
  ShowFileError(number, code, FName);
  return NumErr;
}

}  // namespace qor::baselib
