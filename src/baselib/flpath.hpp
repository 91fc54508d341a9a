// The fl path functions: elements cut out of a path, trailing backslashes, the current
// directory and the upward folder search flFindDir.
//
// Each function has a form over character buffers and a form over texts. Buffer forms take
// the output buffer with its size, the path and its length (0: up to the terminating zero)
// and return the output's length; when the result does not fit in the buffer, an empty
// text is written and 0 returned, so no byte is ever written past the buffer. Paths are
// split as fstParserPath splits them, without its length limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::baselib {

/// The extension without its dot.
int flGetFileExt(char* out, std::size_t outSize, const char* path, int length = 0);
/// The extension without its dot.
std::string flGetFileExt(std::string_view path);

/// Name, dot and extension.
int flGetFileName(char* out, std::size_t outSize, const char* path, int length = 0);
/// Name, dot and extension.
std::string flGetFileName(std::string_view path);

/// The name without dot and extension.
int flNameFile(char* out, std::size_t outSize, const char* path, int length = 0);
/// The name without dot and extension.
std::string flNameFile(std::string_view path);

/// Drive, colon and directory, with the trailing backslash as written.
int flGetPathDir(char* out, std::size_t outSize, const char* path, int length = 0);
/// Drive, colon and directory, with the trailing backslash as written.
std::string flGetPathDir(std::string_view path);

/// The path up to its dot (or its end when it has none), then the new extension (`extLength`
/// characters, 0: up to the terminating zero) after a dot unless it starts with one; a null
/// or empty extension gives the path without its extension. An empty path gives 0 and
/// writes nothing; so does a null output buffer.
int flReplaceFileExt(char* out, std::size_t outSize, const char* path, const char* ext,
                     int extLength = 0, int pathLength = 0);
/// The path with its extension replaced (see the buffer form).
std::string flReplaceFileExt(std::string_view path, std::string_view ext);

/// The directory with one backslash appended unless it ends with one; empty stays empty.
int flAddSlashDir(char* out, std::size_t outSize, const char* dir, int length = 0);
/// The directory with one backslash appended unless it ends with one; empty stays empty.
std::string AddSlashDir(std::string_view dir);
/// Same as AddSlashDir.
std::string flAddSlashDir(std::string_view dir);

/// The directory with one trailing backslash removed if present.
int flSubSlashDir(char* out, std::size_t outSize, const char* dir, int length = 0);
/// The directory with one trailing backslash removed if present.
std::string flSubSlashDir(std::string_view dir);

/// Upper case as the current directory is given: a-z and 0xE0-0xFF lose 0x20, 0xB2 and
/// 0xB3 become the Latin "I", 0xBA becomes 0xAA, 0xBF becomes 0xAF; other bytes stay.
char flUpperDirChar(char c);

/// The process's current directory in upper case (flUpperDirChar), copied without a
/// terminating zero; returns the count. 0 when it cannot be read or does not fit.
int flCurrDir(char* out, std::size_t outSize);
/// The process's current directory in upper case; empty when it cannot be read.
std::string flCurrDir();

/// Searches the folder `name` in the current directory and then in each of its ancestors up
/// to the drive's root, and takes the nearest. Found: the buffer holds that folder's path
/// with a trailing backslash ("C:\A\X\") and its length is returned. Not found: 0 (the
/// buffer's contents are then undefined). A null or empty name gives the current
/// directory with a backslash appended. The buffer holds at most min(`bufferSize` - 1, 260)
/// characters and a terminating zero; candidates that would not fit are skipped.
/// Throws TZExcept 0xE4000001 for a null buffer, and TZExcept with the system's error code
/// and the text "(GetCurrentDir)" when the current directory cannot be read or does not fit.
int flFindDir(char* buffer, std::size_t bufferSize, const char* name);
/// The text form: the found folder's path with a trailing backslash, or empty.
std::string flFindDir(std::string_view name);

}  // namespace qor::baselib
