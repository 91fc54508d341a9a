// Record buffers and the process-wide buffer pool.
#include "recfile/drec.hpp"

#include <optional>
#include <string>
#include <vector>

#include "messages/exept.hpp"

namespace qor::recfile {

WRec::WRec() : WRec(UseLenRec) {}

WRec::WRec(std::uint32_t size)
    : capacity_(size), storage_(std::make_unique<std::uint8_t[]>(std::size_t{size} + 1)) {
  data = storage_.get();
}

WRec::~WRec() = default;

namespace {

/// Pool entry states.
enum : std::uint8_t { kFree = 0, kInUse = 1, kInUseDestroy = 2 };

struct PoolEntry {
  std::uint8_t state;
  std::unique_ptr<WRec> record;
};

/// `ListRec`: the pool, absent outside InitBuf/DeInitBuf.
std::optional<std::vector<PoolEntry>>& ListRec() {
  static std::optional<std::vector<PoolEntry>> list;
  return list;
}

constexpr std::size_t kPoolKeep = 16;

}  // namespace

void InitBuf() {
  if (!ListRec()) ListRec().emplace();
}

void InitBuf(const char* /*unused*/) {
  InitBuf();
}

WRec* GetBuf() {
  InitBuf();
  auto& list = *ListRec();
  for (auto& entry : list) {
    if (entry.state == kFree) {
      entry.state = kInUse;
      return entry.record.get();
    }
  }
  list.push_back(PoolEntry{kInUse, std::make_unique<WRec>()});
  return list.back().record.get();
}

void FreeBuf(WRec* rec) {
  auto& list = ListRec();
  if (list) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->state != kFree && it->record.get() == rec) {
        if (it->state != kInUseDestroy && list->size() < kPoolKeep) {
          it->state = kFree;
        } else {
          list->erase(it);
        }
        return;
      }
    }
  }
  throw messages::ZError(std::string(), 4);
}

void DeInitBuf() {
  ListRec().reset();
}

std::size_t PoolSize() {
  return ListRec() ? ListRec()->size() : 0;
}

}  // namespace qor::recfile
