// The configuration accessor: name, load, save, state word, object count.
#include "config/dcfg.hpp"

#include "baselib/flbsub.hpp"
#include "baselib/tsfile.hpp"

namespace qor::config {

std::string DirCfg;

std::atomic<std::int32_t> TMCfg::FCountCfg{0};
std::mutex TMCfg::FLock;
std::atomic<std::uint16_t> TMCfg::FSign{0};
std::array<std::uint8_t, kCfgSize> TMCfg::FCfg{};
std::string TMCfg::FImfCfg;

TMCfg::TMCfg() {
  FCountCfg.fetch_add(1);
}

TMCfg::~TMCfg() {
  std::int32_t count = FCountCfg.load();
  while (count != 0 && !FCountCfg.compare_exchange_weak(count, count - 1)) {
  }
  if (count == 1) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FCountCfg.load() == 0) FSign.store(0);
  }
}

void TMCfg::SetBits(std::uint16_t set, std::uint16_t clear) {
  std::uint16_t sign = FSign.load();
  FSign.store(static_cast<std::uint16_t>((sign & ~clear) | set));
}

void TMCfg::CreateFullName() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FSign.load() & kNameSet) return;
  FImfCfg = DirCfg + kCfgFileName;
  SetBits(kNameSet, 0);
}

bool TMCfg::InitClass() {
  CreateFullName();
  std::string name;
  {
    std::lock_guard<std::mutex> lock(FLock);
    name = FImfCfg;
  }
  if (!name.empty() && baselib::flFileExists(std::string_view(name))) return true;
  SNumErr(kErrNoFile);
  return false;
}

void TMCfg::SPathName(const char* name) {
  std::lock_guard<std::mutex> lock(FLock);
  if (name) {
    FImfCfg = name;
    SetBits(kNameSet, 0);
  } else {
    FImfCfg.clear();
    SetBits(0, kNameSet);
  }
  SetBits(0, kLoaded | kErrMask | kErrPending);
}

const char* TMCfg::GPathName() const {
  if (!(FSign.load() & kNameSet)) return nullptr;
  return FImfCfg.c_str();
}

void TMCfg::SNumErr(int number) {
  std::lock_guard<std::mutex> lock(FLock);
  const auto n = static_cast<std::uint16_t>(number & kErrMask);
  SetBits(static_cast<std::uint16_t>(n | (n != 0 ? kErrPending : 0)), kErrMask | kErrPending);
}

void TMCfg::SIsReplCurr(bool on) {
  std::lock_guard<std::mutex> lock(FLock);
  if (on) {
    SetBits(kReplCurr | kReplFull, 0);
  } else {
    SetBits(0, kReplCurr);
  }
}

void TMCfg::SIsReplFull(bool on) {
  std::lock_guard<std::mutex> lock(FLock);
  if (on) {
    SetBits(kReplFull, 0);
  } else {
    SetBits(0, kReplCurr | kReplFull);
  }
}

bool TMCfg::Load() {
  if (FSign.load() & kLoaded) return true;
  return Read();
}

bool TMCfg::ReadLocked(const std::string& name) {
  baselib::TSFile file;
  if (!file.Open(std::string_view(name), baselib::efmRead)) return false;
  // A shorter file leaves the rest of the record as it was; a failed read (which the file
  // class has shown) leaves the whole record as it was and the record unloaded.
  std::array<std::uint8_t, kCfgSize> record = FCfg;
  std::size_t at = 0;
  while (at < record.size()) {
    const std::uint32_t done =
        file.Read(record.data() + at, static_cast<std::uint32_t>(record.size() - at));
    if (done == 0) break;
    at += done;
  }
  if (file.GIsErr()) return false;
  FCfg = record;
  SetBits(kLoaded, kReplCurr | kReplFull);
  return true;
}

bool TMCfg::Read() {
  if (!InitClass()) return false;
  if (FSign.load() & kLoaded) return true;
  std::lock_guard<std::mutex> lock(FLock);
  if (FSign.load() & kLoaded) return true;
  return ReadLocked(FImfCfg);
}

bool TMCfg::WriteLocked(const std::string& name) {
  baselib::TSFile file;
  if (!file.Open(std::string_view(name), baselib::efmRewrite)) return false;
  const std::uint32_t written = file.Write(FCfg.data(), static_cast<std::uint32_t>(FCfg.size()));
  file.Close();
  if (written != FCfg.size()) return false;  // the file class has shown the failure
  SetBits(0, kReplCurr | kReplFull);
  return true;
}

bool TMCfg::Write() {
  if (!InitClass()) return false;
  if (!(FSign.load() & kLoaded)) {
    SNumErr(kErrNotLoaded);
    return false;
  }
  if (GIsErr()) return false;
  std::lock_guard<std::mutex> lock(FLock);
  return WriteLocked(FImfCfg);
}

std::uint8_t* TMCfg::GmCfg() {
  return Load() ? FCfg.data() : nullptr;
}

}  // namespace qor::config
