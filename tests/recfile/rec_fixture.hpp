// Shared helpers of the record-file tests: an in-memory file system installed for each
// test and builders for the bytes of records and composite files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "messages/exept.hpp"
#include "platform/env.hpp"
#include "platform/ui/scripted.hpp"
#include "recfile/drec.hpp"
#include "recfile/mem_env.hpp"
#include "recfile/wlayout.hpp"

namespace qor::testing {

using Bytes = std::vector<std::uint8_t>;

/// Bytes of a text.
inline Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

/// Appends `more` to `out`.
inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

/// Little-endian u32 bytes.
inline Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

/// A record: prefix (type, next, len = data size) and data.
inline Bytes Record(std::uint8_t type, std::uint32_t next, const Bytes& data) {
  Bytes out{type};
  Append(out, U32(next));
  out.push_back(static_cast<std::uint8_t>(data.size()));
  out.push_back(static_cast<std::uint8_t>(data.size() >> 8));
  Append(out, data);
  return out;
}

/// A composite file's header: dataEnd, the count and the (start, length) table entries.
inline Bytes Header(std::uint32_t dataEnd, std::uint32_t count,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& table) {
  Bytes out = U32(dataEnd);
  Append(out, U32(count));
  for (auto [s, l] : table) {
    Append(out, U32(s));
    Append(out, U32(l));
  }
  return out;
}

/// The parts one after another.
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) Append(out, p);
  return out;
}

/// The end marker.
inline Bytes Eof() {
  return Bytes(recfile::kEofRecord.begin(), recfile::kEofRecord.end());
}

/// A composite file whose logical files are the given chains, laid out one after another;
/// each chain is a list of record data (live records, type 0), ended by the end marker.
inline Bytes Composite(const std::vector<std::vector<std::string>>& chains) {
  const auto n = static_cast<std::uint32_t>(chains.size());
  Bytes data;
  Bytes table;
  std::uint32_t offset = 8 + 8 * n;
  for (const auto& chain : chains) {
    const std::uint32_t start = offset;
    Bytes part;
    for (const auto& r : chain) Append(part, Record(0, recfile::EmptyAdr, B(r)));
    Append(part, Eof());
    Append(table, U32(start));
    Append(table, U32(static_cast<std::uint32_t>(part.size())));
    offset += static_cast<std::uint32_t>(part.size());
    Append(data, part);
  }
  Bytes out = U32(offset);
  Append(out, U32(n));
  Append(out, table);
  Append(out, data);
  return out;
}

/// The data of a record buffer as text.
inline std::string Text(const recfile::WRec& rec) {
  return std::string(reinterpret_cast<const char*>(rec.data), rec.len);
}

/// Fills a record buffer from a text.
inline void Fill(recfile::WRec& rec, std::string_view text, std::uint8_t type = 0) {
  rec.type = type;
  rec.next = recfile::EmptyAdr;
  rec.len = static_cast<std::uint16_t>(text.size());
  std::copy(text.begin(), text.end(), rec.data);
}

/// Installs a fresh in-memory file system for the test.
class RecTest : public ::testing::Test {
 protected:
  RecTest() : scoped_(env), scopedUi_(ui) {}
  MemEnv env;
  /// Answers questions from a queue (closed, that is No, when empty) and records windows.
  platform::ui::ScriptedFrontend ui;

  /// Runs `action`, expecting a ZError; returns it.
  template <class F>
  messages::ZError Raised(F&& action) {
    try {
      action();
    } catch (const messages::ZError& e) {
      return e;
    }
    ADD_FAILURE() << "no ZError raised";
    return messages::ZError("", -1);
  }

 private:
  platform::ScopedEnv scoped_;
  platform::ui::ScopedFrontend scopedUi_;
};

}  // namespace qor::testing
