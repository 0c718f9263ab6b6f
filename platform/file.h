// The thin layer over the operating system. Each function does one system call's worth
// of work and reports what happened; the rules about what a failure means live above.
// No system header is included here: a file is an opaque handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zeb::platform {

// The host's wide text is UTF-16 on every target.
#ifdef _WIN32
using WideChar = wchar_t;
using NativeChar = wchar_t;
inline constexpr char kSeparator = '\\';
// A read-only file can't be replaced until its attribute is cleared.
inline constexpr bool kReadOnlyBlocksReplace = true;
#else
using WideChar = char16_t;
using NativeChar = char;
inline constexpr char kSeparator = '/';
// A rename replaces whatever the target's mode; clearing it would only open the file up.
inline constexpr bool kReadOnlyBlocksReplace = false;
#endif
static_assert(sizeof(WideChar) == 2);

// The form the operating system takes paths in: UTF-16 on Windows, UTF-8 elsewhere.
using NativePath = std::basic_string<NativeChar>;

// The host's narrow text (ANSI code page on Windows, UTF-8 elsewhere) and its wide text,
// as a native path; none when the text does not convert.
std::optional<NativePath> ToNativePath(const char* text);
std::optional<NativePath> ToNativePath(const WideChar* text);

// Wide text in the host's narrow form: the ANSI code page on Windows, with `unmapped` for
// each character it lacks; UTF-8 elsewhere, with `unmapped` for a lone surrogate.
std::string NarrowFromWide(const WideChar* text, size_t length, char unmapped);

// A HANDLE on Windows, a descriptor plus one elsewhere; nullptr is no file.
using FileHandle = void*;

// An existing regular file, for reading while others may read it too. Anything else (a
// folder, a pipe, a device, a socket) is refused at once, without waiting on it.
FileHandle OpenForReading(const NativePath& path);
// Creates the file or cuts it to length 0, for reading and writing; others may share it.
FileHandle CreateForWriting(const NativePath& path);
void Close(FileHandle file);

// Whether two open handles are on one and the same file; none when that can't be told.
std::optional<bool> SameFile(FileHandle a, FileHandle b);

// Size in bytes, or none.
std::optional<uint64_t> SizeOf(FileHandle file);
// Bytes actually transferred at an absolute position, in one call where the system has
// one (fewer at the end of the file or on an error).
size_t PositionedRead(FileHandle file, void* buffer, size_t count, uint64_t position);
size_t PositionedWrite(FileHandle file, const void* buffer, size_t count, uint64_t position);
// Forces written data to the disk.
bool Flush(FileHandle file);

// The three times of a file in the platform's own unit (FILETIME ticks on Windows,
// nanoseconds since 1970 elsewhere, where there is no creation time).
struct FileTimes {
  uint64_t Creation = 0;
  uint64_t LastAccess = 0;
  uint64_t LastWrite = 0;
};
bool ReadTimes(FileHandle file, FileTimes& times);
bool WriteTimes(FileHandle file, const FileTimes& times);
// A last-write time as the host's FileTime: a local DOS date and time on Windows, Unix
// seconds elsewhere; 0 when it has no such form.
uint32_t HostFileTime(uint64_t lastWrite);

// The attribute set as one value that can be written back later. Where files have
// permission bits instead, 0 stands for an ordinary file writable by its owner.
std::optional<uint32_t> ReadAttributes(const NativePath& path);
bool WriteAttributes(const NativePath& path, uint32_t attributes);

// What a path names, through any symbolic links.
enum class PathKind { Missing, File, ReadOnlyFile, Other };
PathKind KindOf(const NativePath& path);
// The place a chain of symbolic links ends at, which need not exist (a link is read
// relative to its own folder); the path itself when it is no link; none for a loop or a
// link that cannot be read.
std::optional<NativePath> FinalTarget(const NativePath& path);

// Gives `file` the owner and group of `model` as far as the process may: both, else the
// group alone. False when neither could be set; true where files carry no owner here
// (Windows, where the replace keeps them).
bool CopyOwner(const NativePath& model, const NativePath& file);
// The attribute set a file made now gets: on Linux the mode 0666 less the umask.
uint32_t NewFileAttributes();

// Makes a new, empty file with a name unique in the folder (empty: the current folder),
// built from the prefix; returns its path.
std::optional<NativePath> CreateTempFile(const NativePath& folder, const char* prefix);
// Gives the file the target's name in one step, replacing the target. On Windows the
// target's creation time, security, attributes and streams go to the new version
// (ReplaceFileW); where that cannot be done but a move can, it is a plain move.
bool ReplaceWithNewVersion(const NativePath& replacement, const NativePath& target);
bool RemoveFile(const NativePath& path);

}  // namespace zeb::platform
