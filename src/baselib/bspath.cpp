// Path records: the four-byte element parse SD_Path, the parser fstParserPath and the path
// value SPath.
#include "baselib/bspath.hpp"

#include <algorithm>
#include <cstring>

#include "baselib/flpath.hpp"
#include "baselib/path_parts.hpp"

namespace qor::baselib {
namespace detail {

PathParts SplitPath(std::string_view p) {
  // Longer texts are not paths; parse their start only so that lengths fit an int.
  constexpr std::size_t kMaxParsed = std::size_t{1} << 30;
  if (p.size() > kMaxParsed) p = p.substr(0, kMaxParsed);
  PathParts r;
  const int total = static_cast<int>(p.size());
  auto at = [&](int i) { return p[static_cast<std::size_t>(i)]; };

  int i = total;
  while (i > 0 && at(i - 1) != '.' && at(i - 1) != '\\' && at(i - 1) != ':') --i;
  if (i == 0) {
    r.name = total;
    return r;
  }
  int left;  // characters before the name
  if (at(i - 1) == '.') {
    r.ext = total - i;
    r.point = true;
    int j = i - 1;
    while (j > 0 && at(j - 1) != '\\' && at(j - 1) != ':') --j;
    r.name = i - 1 - j;
    left = j;
    if (left == 0) return r;
  } else {
    r.name = total - i;
    left = i;
  }
  if (at(left - 1) == ':') {
    r.drv = left - 1;
    r.hasDrv = true;
    return r;
  }
  const std::size_t colon = p.substr(0, static_cast<std::size_t>(left)).find(':');
  if (colon != std::string_view::npos) {
    r.drv = static_cast<int>(colon);
    r.hasDrv = true;
    r.dir = left - r.drv - 1;
  } else {
    r.dir = left;
  }
  return r;
}

}  // namespace detail

namespace {

using detail::PathParts;

// The element lengths an SPath's parse bytes give, cut so that each element lies inside
// the stored text (the bytes may have been replaced with SetElmnData). When IsErr is set
// the bytes do not give the lengths and the text is split again.
PathParts PartsOf(const SPath& p) {
  const std::string_view text = p.Text();
  if (p.RIsErr()) return detail::SplitPath(text);
  int room = static_cast<int>(text.size());
  auto take = [&room](int want) {
    const int got = std::min(want, room);
    room -= got;
    return got;
  };
  PathParts r;
  r.drv = take(p.Data.RlnDrv());
  r.hasDrv = p.RIsDrv() && take(1) == 1;
  r.dir = take(p.Data.RlnDir());
  r.name = take(p.Data.RlnName());
  r.point = p.RIsPoint() && take(1) == 1;
  r.ext = take(p.Data.RlnExt());
  return r;
}

// Offset and length of an element.
struct Span {
  int at;
  int length;
};

Span SpanOf(const PathParts& r, ETypeElmnSPath element) {
  const int point = r.point ? 1 : 0;
  switch (element) {
    case etsDrv:
      return {0, r.DirAt()};
    case etsDir:
      return {r.DirAt(), r.dir};
    case etsDrvDir:
      return {0, r.NameAt()};
    case etsName:
      return {r.NameAt(), r.name};
    case etsExt:
      return {r.DotAt(), point + r.ext};
    case etsNameExt:
      return {r.NameAt(), r.name + point + r.ext};
    case etsPath:
      return {0, r.Length()};
  }
  return {0, 0};
}

// The element text normalised for SetElmnSPath.
std::string Normalise(ETypeElmnSPath element, std::string t) {
  if (t.empty()) return t;
  switch (element) {
    case etsDrv:
      if (t.back() != ':') t += ':';
      break;
    case etsDir:
      if (t.front() != '\\') t.insert(t.begin(), '\\');
      if (t.back() != '\\') t += '\\';
      break;
    case etsDrvDir:
      if (t.back() != '\\') t += '\\';
      break;
    case etsExt:
      if (t.front() != '.') t.insert(t.begin(), '.');
      break;
    default:
      break;
  }
  return t;
}

}  // namespace

void SD_Path::WNErr(int k) {
  if (k == 0) {
    flags = static_cast<std::uint8_t>(flags & ~kIsErr);
    return;
  }
  flags = static_cast<std::uint8_t>((flags & ~kExtMask) | (static_cast<unsigned>(k) & kExtMask) |
                                    kIsErr);
}

SD_Path fstParserPath(std::string_view path) {
  const PathParts r = detail::SplitPath(path);
  SD_Path d;
  d.lnName = static_cast<std::uint8_t>(std::min(r.name, 255));
  d.lnDir = static_cast<std::uint8_t>(std::min(r.dir, 255));
  d.lnDrv = static_cast<std::uint8_t>(std::min(r.drv, 255));
  d.flags = static_cast<std::uint8_t>((r.point ? SD_Path::kIsPoint : 0) |
                                      (r.hasDrv ? SD_Path::kIsDrv : 0));
  if (r.ext > 15) {
    d.WNErr(kPathErrLongExt);
  } else if (r.name > 255 || r.dir > 255 || r.drv > 255) {
    d.WNErr(kPathErrLongElement);
  } else {
    d.flags = static_cast<std::uint8_t>(d.flags | r.ext);
  }
  return d;
}

SD_Path fstParserPath(const char* path, int length) {
  if (path == nullptr || length < 0) return SD_Path{};
  if (length == 0) return fstParserPath(std::string_view(path));
  return fstParserPath(std::string_view(path, static_cast<std::size_t>(length)));
}

std::string_view SPath::Text() const {
  return std::string_view(Path, strnlen(Path, kPathTextMax));
}

void SPath::Store(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), std::size_t{kPathTextMax}));
  std::memset(Path, 0, sizeof Path);
  std::memcpy(Path, text.data(), text.size());
  Data = fstParserPath(text);
}

void SPath::Clear() {
  Data = SD_Path{};
  std::memset(Path, 0, sizeof Path);
}

SPath& SPath::operator=(const SPath* other) {
  if (other == nullptr) {
    Clear();
  } else if (other != this) {
    *this = *other;
  }
  return *this;
}

SPath& SPath::operator=(std::nullptr_t) {
  Clear();
  return *this;
}

SPath& SPath::operator=(const char* text) {
  if (text == nullptr) {
    Clear();
    return *this;
  }
  return *this = std::string_view(text, strnlen(text, kPathTextMax));
}

SPath& SPath::operator=(std::string_view text) {
  Store(text);
  // "name." keeps no empty extension: the dot goes, the name stays as parsed.
  if (!RIsErr() && RIsPoint() && Data.RlnExt() == 0) {
    const std::size_t len = Text().size();
    if (len > 0) Path[len - 1] = '\0';
    Data.flags = static_cast<std::uint8_t>(Data.flags & ~SD_Path::kIsPoint);
  }
  return *this;
}

int SPath::GetElmnSPath(ETypeElmnSPath element, char* buffer, std::size_t bufferSize) const {
  if (RIsErr()) return 0;
  const Span s = SpanOf(PartsOf(*this), element);
  if (buffer != nullptr && s.length != 0 && bufferSize > 0) {
    if (static_cast<std::size_t>(s.length) < bufferSize) {
      std::memcpy(buffer, Path + s.at, static_cast<std::size_t>(s.length));
      buffer[s.length] = '\0';
    } else {
      buffer[0] = '\0';
    }
  }
  return s.length;
}

std::string SPath::GetElmnSPath(ETypeElmnSPath element) const {
  if (RIsErr()) return std::string();
  const Span s = SpanOf(PartsOf(*this), element);
  return std::string(Path + s.at, static_cast<std::size_t>(s.length));
}

int SPath::GetDrv(char* buffer, std::size_t bufferSize, bool) const {
  return GetElmnSPath(etsDrv, buffer, bufferSize);
}
int SPath::GetDir(char* buffer, std::size_t bufferSize) const {
  return GetElmnSPath(etsDir, buffer, bufferSize);
}
int SPath::GetDrvDir(char* buffer, std::size_t bufferSize) const {
  return GetElmnSPath(etsDrvDir, buffer, bufferSize);
}
int SPath::GetName(char* buffer, std::size_t bufferSize) const {
  return GetElmnSPath(etsName, buffer, bufferSize);
}
int SPath::GetExt(char* buffer, std::size_t bufferSize, bool) const {
  return GetElmnSPath(etsExt, buffer, bufferSize);
}
int SPath::GetNameExt(char* buffer, std::size_t bufferSize) const {
  return GetElmnSPath(etsNameExt, buffer, bufferSize);
}
int SPath::GetPath(char* buffer, std::size_t bufferSize) const {
  return GetElmnSPath(etsPath, buffer, bufferSize);
}

int SPath::SetElmnSPath(ETypeElmnSPath element, const char* text, int length) {
  if (text == nullptr || length < 0) return 0;
  const std::size_t n = length == 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  const std::string value = Normalise(element, std::string(text, n));

  const std::string_view old = Text();
  const PathParts r = PartsOf(*this);
  auto from = [&old](int at) { return old.substr(static_cast<std::size_t>(at)); };
  auto upTo = [&old](int at) { return old.substr(0, static_cast<std::size_t>(at)); };
  std::string_view head, tail;
  switch (element) {
    case etsDrv:
      tail = from(r.DirAt());
      break;
    case etsDir:
      head = upTo(r.DirAt());
      tail = from(r.NameAt());
      break;
    case etsDrvDir:
      tail = from(r.NameAt());
      break;
    case etsName:
      head = upTo(r.NameAt());
      tail = from(r.DotAt());
      break;
    case etsExt:
      head = upTo(r.DotAt());
      break;
    case etsNameExt:
      head = upTo(r.NameAt());
      break;
    case etsPath:
      break;
  }
  if (head.size() + value.size() + tail.size() > static_cast<std::size_t>(kPathTextMax)) {
    return 0;
  }
  std::string result;
  result.reserve(head.size() + value.size() + tail.size());
  result.append(head).append(value).append(tail);
  Store(result);
  return static_cast<int>(Text().size());
}

int SPath::FindDirTop(const char* name, int length) {
  if (name == nullptr || length < 0) return 0;
  const std::string folder =
      length == 0 ? std::string(name) : std::string(name, static_cast<std::size_t>(length));
  if (folder.empty()) return 0;
  char found[kPathBufferSize];
  const int n = flFindDir(found, sizeof found, folder.c_str());
  if (n == 0 || SetDrvDir(found, n) == 0) {
    Clear();
    return 0;
  }
  return RlnDrvDir();
}

}  // namespace qor::baselib
