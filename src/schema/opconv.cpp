// The conversions of a title between the record form and the structure form.
#include <algorithm>
#include <cstring>

#include "baselib/bsrec.hpp"
#include "schema/opcopy.hpp"
#include "schema/sotitle.hpp"
#include "schema/stru.hpp"

namespace qor::schema {
namespace {

constexpr std::uint32_t kTitleWord = 2;

// True when the run list is valid and `stru` holds all of it.
bool Covers(const So_Title& title, const TStru& stru, std::uint32_t* extent = nullptr) {
  const auto ext = title.StruExtent();
  if (!ext || stru.Size() < *ext) return false;
  if (extent) *extent = *ext;
  return true;
}

// Structure bytes one run covers.
std::uint32_t RunExtent(const Sf_Ops& run) {
  return run.code == kRunAnsi || run.code == kRunRUStr ? 4u * run.count : run.count;
}

// Empties the fields of `run` in `stru` from `done` bytes into the run on. The title word
// of a ">" run is cleared only when `withTitle` is set.
void ClearRun(const Sf_Ops& run, TStru& stru, std::uint32_t ofs, std::uint32_t done,
              bool withTitle) {
  Sp_FCopy c;
  c.struTo = &stru;
  switch (run.code) {
    case kRunFixed:
    case kRunTitle: {
      const std::uint32_t skip = (run.code == kRunTitle && !withTitle) ? kTitleWord : 0;
      const std::uint32_t from = std::max(done, skip);
      if (from >= run.count) return;
      c.run = {run.code, static_cast<std::uint16_t>(run.count - from)};
      c.struToOfs = ofs + from;
      ClearFixedData(c);
      return;
    }
    case kRunAnsi:
    case kRunRUStr:
      c.run = {run.code, static_cast<std::uint16_t>(run.count - done / 4)};
      c.struToOfs = ofs + done;
      if (run.code == kRunAnsi) {
        ClearAnsi_S(c);
      } else {
        ClearRUStr_S(c);
      }
      return;
    default:
      return;
  }
}

}  // namespace

std::uint32_t So_Title::Buf2Stru(TStru& stru, std::span<const std::uint8_t> rec) const {
  if (!Covers(*this, stru)) return 0;
  std::uint32_t s = 0;
  std::uint64_t r = 0;
  for (std::size_t i = 0; i < Fast.size(); ++i) {
    const Sf_Ops& run = Fast[i];
    Sp_FCopy c;
    c.run = run;
    c.recFrom = rec.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(r, rec.size())));
    c.struTo = &stru;
    c.struToOfs = s;
    bool ok = false;
    std::uint32_t done = 0;
    switch (run.code) {
      case kRunFixed:
        ok = CopyFixedData(c);
        done = c.lenTo;
        break;
      case kRunTitle:
        c.run.count = static_cast<std::uint16_t>(run.count - kTitleWord);
        c.struToOfs = s + kTitleWord;
        ok = CopyFixedData(c);
        done = ok ? c.lenTo + kTitleWord : 0;
        break;
      case kRunAnsi:
        ok = CopyAnsi_R_S(c);
        done = c.lenTo;
        break;
      case kRunRUStr:
        ok = CopyRUStr_R_S(c);
        done = c.lenTo;
        break;
    }
    if (!ok) {
      // The record ends inside this run: empty what it did not reach.
      ClearRun(run, stru, s, done, false);
      std::uint32_t ofs = s + RunExtent(run);
      for (std::size_t j = i + 1; j < Fast.size(); ++j) {
        ClearRun(Fast[j], stru, ofs, 0, false);
        ofs += RunExtent(Fast[j]);
      }
      return s + done;
    }
    s += done;
    r += c.lenFrom;
  }
  return s;
}

std::uint32_t So_Title::LenBufForStru(const TStru& stru) const {
  if (!Covers(*this, stru)) return 0;
  std::uint64_t total = 0;
  std::uint32_t s = 0;
  for (const Sf_Ops& run : Fast) {
    Sp_FCopy c;
    c.run = run;
    c.struFrom = &stru;
    c.struFromOfs = s;
    switch (run.code) {
      case kRunFixed:
        total += run.count;
        break;
      case kRunTitle:
        total += run.count - kTitleWord;
        break;
      case kRunAnsi:
        total += LenAnsi_S_R(c);
        break;
      case kRunRUStr:
        total += LenRUStr_S_R(c);
        break;
    }
    s += RunExtent(run);
  }
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
}

std::uint32_t So_Title::Stru2Buf(std::span<std::uint8_t> rec, const TStru& stru) const {
  if (!Covers(*this, stru)) return 0;
  const std::uint32_t need = LenBufForStru(stru);
  if (rec.data() == nullptr) return need;
  if (need > rec.size()) return 0;
  std::uint32_t s = 0;
  std::uint32_t r = 0;
  for (const Sf_Ops& run : Fast) {
    Sp_FCopy c;
    c.run = run;
    c.struFrom = &stru;
    c.struFromOfs = s;
    c.recTo = rec.subspan(r);
    bool ok = false;
    switch (run.code) {
      case kRunFixed:
        ok = CopyFixedData(c);
        break;
      case kRunTitle:
        c.run.count = static_cast<std::uint16_t>(run.count - kTitleWord);
        c.struFromOfs = s + kTitleWord;
        ok = CopyFixedData(c);
        break;
      case kRunAnsi:
        ok = CopyAnsi_S_R(c);
        break;
      case kRunRUStr:
        ok = CopyRUStr_S_R(c);
        break;
    }
    if (!ok) return 0;  // cannot happen: the record was measured
    s += RunExtent(run);
    r += c.lenTo;
  }
  return r;
}

std::uint32_t So_Title::StruEmpty(TStru& stru) const {
  std::uint32_t extent = 0;
  if (!Covers(*this, stru, &extent)) return 0;
  std::uint32_t s = 0;
  for (const Sf_Ops& run : Fast) {
    ClearRun(run, stru, s, 0, true);
    s += RunExtent(run);
  }
  if (GIsTitle() && stru.Size() >= kTitleWord)
    baselib::SOPS_Title(stru.Bytes().data()).SMaket(NumOps);
  return extent;
}

std::uint32_t So_Title::BufEmpty(std::span<std::uint8_t> rec) const {
  if (rec.data() == nullptr || rec.size() < LenEmptyRec) return 0;
  if (LenEmptyRec != 0) std::memset(rec.data(), 0, LenEmptyRec);
  return LenEmptyRec;
}

std::uint32_t So_Title::CopyStru(TStru& dst, const TStru& src) const {
  std::uint32_t extent = 0;
  if (!Covers(*this, src, &extent) || dst.Size() < extent) return 0;
  if (&dst == &src) return extent;
  std::uint32_t s = 0;
  for (const Sf_Ops& run : Fast) {
    Sp_FCopy c;
    c.run = run;
    c.struFrom = &src;
    c.struFromOfs = s;
    c.struTo = &dst;
    c.struToOfs = s;
    switch (run.code) {
      case kRunFixed:
      case kRunTitle:
        CopyFixedData(c);
        break;
      case kRunAnsi:
        CopyAnsi_S_S(c);
        break;
      case kRunRUStr:
        CopyRUStr_S_S(c);
        break;
    }
    s += RunExtent(run);
  }
  return extent;
}

std::vector<std::uint32_t> So_Title::StruOfs() const {
  std::vector<std::uint32_t> out;
  out.reserve(Ops.size());
  std::uint64_t ofs = 0;
  for (const So_Ops& op : Ops) {
    out.push_back(static_cast<std::uint32_t>(ofs));
    ofs += static_cast<std::uint64_t>(IsSizeField(op.type, true)) * op.Elements();
  }
  return out;
}

std::vector<std::uint32_t> So_Title::BufOfs(std::span<const std::uint8_t> rec) const {
  std::vector<std::uint32_t> out;
  if (rec.data() == nullptr) return out;
  std::uint64_t pos = 0;
  for (const So_Ops& op : Ops) {
    const std::uint64_t start = pos;
    for (std::uint32_t e = 0; e < op.Elements(); ++e) {
      const std::uint32_t size =
          IsSizeField(op.type, false, rec.subspan(static_cast<std::size_t>(pos)));
      if (size == kFieldRunsOut || size > rec.size() - pos) return out;
      pos += size;
    }
    out.push_back(static_cast<std::uint32_t>(start));
  }
  return out;
}

}  // namespace qor::schema
