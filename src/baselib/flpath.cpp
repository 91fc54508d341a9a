// The fl path functions: elements cut out of a path, trailing backslashes, the current
// directory and the upward folder search flFindDir.
#include "baselib/flpath.hpp"

#include <algorithm>
#include <cstring>

#include "baselib/bspath.hpp"
#include "baselib/flbsub.hpp"
#include "baselib/path_parts.hpp"
#include "messages/exept.hpp"
#include "platform/env.hpp"
#include "platform/errors.hpp"

namespace qor::baselib {
namespace {

using detail::PathParts;
using detail::SplitPath;

// The path argument of a buffer form: `length` characters, 0 meaning up to the zero.
std::string_view Arg(const char* p, int length) {
  if (p == nullptr || length < 0) return {};
  if (length == 0) return std::string_view(p);
  return std::string_view(p, static_cast<std::size_t>(length));
}

// Writes `result` and its terminating zero into the output buffer, or an empty text when it
// does not fit. The result may lie inside the buffer itself.
int Emit(char* out, std::size_t outSize, std::string_view result) {
  if (out == nullptr || outSize == 0) return 0;
  if (result.size() >= outSize) {
    out[0] = '\0';
    return 0;
  }
  std::memmove(out, result.data(), result.size());
  out[result.size()] = '\0';
  return static_cast<int>(result.size());
}

std::string_view Cut(std::string_view path, int at, int length) {
  return path.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
}

std::string_view ExtOf(std::string_view path) {
  const PathParts r = SplitPath(path);
  return Cut(path, r.DotAt() + (r.point ? 1 : 0), r.ext);
}

std::string_view NameExtOf(std::string_view path) {
  const PathParts r = SplitPath(path);
  return Cut(path, r.NameAt(), r.Length() - r.NameAt());
}

std::string_view NameOf(std::string_view path) {
  const PathParts r = SplitPath(path);
  return Cut(path, r.NameAt(), r.name);
}

std::string_view PathDirOf(std::string_view path) {
  const PathParts r = SplitPath(path);
  return Cut(path, 0, r.NameAt());
}

// The path up to its dot, then the new extension after a dot unless it starts with one.
std::string ReplaceExt(std::string_view path, std::string_view ext) {
  const PathParts r = SplitPath(path);
  std::string out(path.substr(0, static_cast<std::size_t>(r.DotAt())));
  if (!ext.empty()) {
    if (ext.front() != '.') out += '.';
    out.append(ext);
  }
  return out;
}

std::string AddSlash(std::string_view dir) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string_view SubSlash(std::string_view dir) {
  if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
  return dir;
}

// The current directory as the system gives it; false with the last error set on failure.
bool CurrentDirectory(std::string* out) {
  return platform::CurrentEnv().GetCurrentDirectory(out);
}

}  // namespace

int flGetFileExt(char* out, std::size_t outSize, const char* path, int length) {
  return Emit(out, outSize, ExtOf(Arg(path, length)));
}
std::string flGetFileExt(std::string_view path) {
  return std::string(ExtOf(path));
}

int flGetFileName(char* out, std::size_t outSize, const char* path, int length) {
  return Emit(out, outSize, NameExtOf(Arg(path, length)));
}
std::string flGetFileName(std::string_view path) {
  return std::string(NameExtOf(path));
}

int flNameFile(char* out, std::size_t outSize, const char* path, int length) {
  return Emit(out, outSize, NameOf(Arg(path, length)));
}
std::string flNameFile(std::string_view path) {
  return std::string(NameOf(path));
}

int flGetPathDir(char* out, std::size_t outSize, const char* path, int length) {
  return Emit(out, outSize, PathDirOf(Arg(path, length)));
}
std::string flGetPathDir(std::string_view path) {
  return std::string(PathDirOf(path));
}

int flReplaceFileExt(char* out, std::size_t outSize, const char* path, const char* ext,
                     int extLength, int pathLength) {
  const std::string_view p = Arg(path, pathLength);
  if (out == nullptr || p.empty()) return 0;
  return Emit(out, outSize, ReplaceExt(p, Arg(ext, extLength)));
}
std::string flReplaceFileExt(std::string_view path, std::string_view ext) {
  if (path.empty()) return std::string();
  return ReplaceExt(path, ext);
}

int flAddSlashDir(char* out, std::size_t outSize, const char* dir, int length) {
  return Emit(out, outSize, AddSlash(Arg(dir, length)));
}
std::string AddSlashDir(std::string_view dir) {
  return AddSlash(dir);
}
std::string flAddSlashDir(std::string_view dir) {
  return AddSlash(dir);
}

int flSubSlashDir(char* out, std::size_t outSize, const char* dir, int length) {
  return Emit(out, outSize, SubSlash(Arg(dir, length)));
}
std::string flSubSlashDir(std::string_view dir) {
  return std::string(SubSlash(dir));
}

char flUpperDirChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'a' && b <= 'z') || b >= 0xE0) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0xB2:
    case 0xB3:
      return 'I';
    case 0xBA:
      return static_cast<char>(0xAA);
    case 0xBF:
      return static_cast<char>(0xAF);
    default:
      return c;
  }
}

std::string flCurrDir() {
  std::string dir;
  if (!CurrentDirectory(&dir)) return std::string();
  std::transform(dir.begin(), dir.end(), dir.begin(), flUpperDirChar);
  return dir;
}

int flCurrDir(char* out, std::size_t outSize) {
  const std::string dir = flCurrDir();
  if (out == nullptr || dir.size() > outSize) return 0;
  std::memcpy(out, dir.data(), dir.size());
  return static_cast<int>(dir.size());
}

int flFindDir(char* buffer, std::size_t bufferSize, const char* name) {
  if (buffer == nullptr) throw messages::TZExcept(static_cast<int>(0xE4000001u), "");
  const std::size_t room =
      std::min<std::size_t>(bufferSize == 0 ? 0 : bufferSize - 1, kPathTextMax);

  std::string dir;
  if (!CurrentDirectory(&dir)) {
    throw messages::TZExcept(static_cast<int>(platform::GetLastError()), "(GetCurrentDir)");
  }
  // The directory and the backslash after it must fit.
  if (dir.size() + 1 > room) {
    throw messages::TZExcept(static_cast<int>(platform::kErrorFilenameExcedRange),
                             "(GetCurrentDir)");
  }
  if (name == nullptr || *name == '\0') {
    dir += '\\';
    return Emit(buffer, bufferSize, dir);
  }

  if (dir.back() != '\\') dir += '\\';
  const std::string_view folder(name);
  std::size_t level = dir.size();  // the directory part tried: dir[0, level), ends in '\'
  for (;;) {
    if (level + folder.size() + 1 <= room) {
      std::string candidate = dir.substr(0, level);
      candidate.append(folder);
      if (flDirExists(candidate)) {
        candidate += '\\';
        return Emit(buffer, bufferSize, candidate);
      }
    }
    if (level < 2) break;
    const std::size_t up = dir.rfind('\\', level - 2);
    if (up == std::string::npos) break;
    level = up + 1;
  }
  buffer[0] = '\0';
  return 0;
}

std::string flFindDir(std::string_view name) {
  char buffer[kPathBufferSize];
  const std::string folder(name);
  const int n = flFindDir(buffer, sizeof buffer, folder.c_str());
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace qor::baselib
