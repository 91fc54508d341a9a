// The process-wide title list and its conversions by title number.
#include "schema/topsrec.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace qor::schema {
namespace {

struct Node {
  std::uint8_t flags = 0;
  std::shared_ptr<const So_Title> title;
  std::shared_ptr<const TStru> empty;
};

struct Shared {
  std::mutex mu;
  std::atomic<int> users{0};
  std::map<std::uint16_t, Node> nodes;  // by number: the last key is the largest held
};

Shared& List() {
  static Shared shared;
  return shared;
}

// The node of title `n` (a copy, so it stays usable without the lock), if held.
std::optional<Node> Find(std::uint16_t n) {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  const auto it = s.nodes.find(n);
  if (it == s.nodes.end()) return std::nullopt;
  return it->second;
}

}  // namespace

TOpsRec::TOpsRec() {
  List().users.fetch_add(1);
}

TOpsRec::~TOpsRec() {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.users.fetch_sub(1) == 1) {
    s.nodes.clear();
  }
}

bool TOpsRec::Create(std::shared_ptr<const So_Title> title, bool copy) {
  if (!title) return false;
  Node node;
  if (copy) {
    auto held = std::make_shared<So_Title>(*title);
    auto empty = std::make_shared<TStru>(*held);
    held->StruEmpty(*empty);
    held->NextOps = static_cast<std::uint16_t>(std::min<std::size_t>(held->PackedSize(), 0xFFFF));
    node.flags = kNodeStru;
    node.title = std::move(held);
    node.empty = std::move(empty);
  } else {
    node.flags = kNodeRef;
    node.title = std::move(title);
  }
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  const std::uint16_t n = node.title->NumOps;
  return s.nodes.emplace(n, std::move(node)).second;
}

bool TOpsRec::Create(const So_Title& title) {
  return Create(std::make_shared<const So_Title>(title), true);
}

int TOpsRec::Load(std::span<const std::uint8_t> chain) {
  int added = 0;
  std::size_t at = 0;
  while (at < chain.size()) {
    const auto title = So_Title::Unpack(chain.subspan(at));
    if (!title) break;
    if (Create(*title)) ++added;
    if (title->NextOps == 0) break;
    at += title->NextOps;
  }
  return added;
}

std::shared_ptr<const So_Title> TOpsRec::FindCurrOps(std::uint16_t n) const {
  const auto node = Find(n);
  return node ? node->title : nullptr;
}

std::shared_ptr<const TStru> TOpsRec::FindEmptyStru(std::uint16_t n) const {
  const auto node = Find(n);
  return node ? node->empty : nullptr;
}

std::uint8_t TOpsRec::RFlagsOps(std::uint16_t n) const {
  const auto node = Find(n);
  return node ? node->flags : 0;
}

std::uint16_t TOpsRec::RMaxOps() const {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.nodes.empty() ? 0 : s.nodes.rbegin()->first;
}

int TOpsRec::Delete(std::span<const std::uint16_t> numbers) {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  int removed = 0;
  for (const std::uint16_t n : numbers) removed += static_cast<int>(s.nodes.erase(n));
  return removed;
}

void TOpsRec::Clear() {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  s.nodes.clear();
}

std::size_t TOpsRec::Count() const {
  Shared& s = List();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.nodes.size();
}

std::int64_t TOpsRec::Execute(int op, std::uint16_t n, OpsArg a, OpsArg b) {
  const auto title = FindCurrOps(n);
  if (!title) return -1;
  switch (op) {
    case kStructToRec:
      // A record handed over read-only cannot be written; no record at all measures.
      if (a.struIn || !b.struIn || (a.recIn.data() && !a.recOut.data())) return -1;
      return title->Stru2Buf(a.recOut, *b.struIn);
    case kRecToStruct:
      if (!a.struOut || b.recIn.data() == nullptr) return -1;
      return title->Buf2Stru(*a.struOut, b.recIn);
    case kClearStruct:
      if (!a.struOut) return -1;
      return title->StruEmpty(*a.struOut);
    case kCopyStruct:
      if (!a.struOut || !b.struIn) return -1;
      return title->CopyStru(*a.struOut, *b.struIn);
    case kClearRec:
      if (a.recOut.data() == nullptr) return -1;
      return title->BufEmpty(a.recOut);
    default:
      return -1;
  }
}

}  // namespace qor::schema
