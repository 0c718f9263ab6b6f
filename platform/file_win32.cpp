// The Win32 side of the layer. Paths are UTF-16 here; the host's narrow text is converted
// through the ANSI code page, exactly as the system's own A functions would.
#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/fault_switch.h"
#include "platform/file.h"

namespace zeb::platform {
namespace {

using faults::Call;
using faults::ShouldFail;

HANDLE Native(FileHandle file) { return static_cast<HANDLE>(file); }

FileHandle FromNative(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  faults::NoteOpened();
  return handle;
}

// Paths of MAX_PATH or more reach the file system only in the \\?\ form. That form skips
// the system's own clean-up of a path ("." and "..", "/", a relative start), so the full
// path is made first, as the system would.
NativePath FullLongForm(const NativePath& path) {
  NativePath full = path;
  if (DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr); units > 0) {
    NativePath resolved(units, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), units, resolved.data(), nullptr);
    if (written > 0 && written < units) full.assign(resolved, 0, written);
  }
  if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

// The path as the system calls take it. Shorter paths go as they are, uncopied: the calls
// that clean up after exhausted memory must not need any. A long path that can't be
// copied goes as it is, and fails there.
class LongForm {
 public:
  explicit LongForm(const NativePath& path) : text_(path.c_str()) {
    if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0) return;
    try {
      long_ = FullLongForm(path);
      text_ = long_.c_str();
    } catch (const std::bad_alloc&) {
    }
  }
  LongForm(const LongForm&) = delete;
  LongForm& operator=(const LongForm&) = delete;
  const wchar_t* c_str() const { return text_; }

 private:
  NativePath long_;
  const wchar_t* text_;
};

}  // namespace

std::optional<NativePath> ToNativePath(const char* text) {
  if (text == nullptr) return std::nullopt;
  if (*text == 0) return NativePath();
  int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::nullopt;
  NativePath out(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), units) != units) return std::nullopt;
  out.resize(static_cast<size_t>(units - 1));
  return out;
}

std::optional<NativePath> ToNativePath(const WideChar* text) {
  if (text == nullptr) return std::nullopt;
  return NativePath(text);
}

std::string NarrowFromWide(const WideChar* text, size_t length, char unmapped) {
  if (length == 0) return std::string();
  // The UTF-8 code page takes neither the flag nor a default character; it lacks nothing.
  bool utf8 = GetACP() == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char fallback[2] = {unmapped, 0};
  const char* defaultChar = utf8 ? nullptr : fallback;
  int units = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_ACP, flags, text, units, nullptr, 0, defaultChar, nullptr);
  if (bytes <= 0) return std::string(length, unmapped);
  std::string out(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text, units, out.data(), bytes, defaultChar, nullptr) != bytes)
    return std::string(length, unmapped);
  return out;
}

// A pipe, a console or a device opens too; only a file on a disk is taken.
FileHandle OpenForReading(const NativePath& path) {
  if (ShouldFail(Call::OpenForReading)) return nullptr;
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return FromNative(file);
}

FileHandle CreateForWriting(const NativePath& path) {
  if (ShouldFail(Call::CreateForWriting)) return nullptr;
  return FromNative(CreateFileW(LongForm(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                                nullptr));
}

void Close(FileHandle file) {
  if (file == nullptr) return;
  CloseHandle(Native(file));
  faults::NoteClosed();
}

std::optional<bool> SameFile(FileHandle a, FileHandle b) {
  if (ShouldFail(Call::SameFile)) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!GetFileInformationByHandle(Native(a), &ia) || !GetFileInformationByHandle(Native(b), &ib)) return std::nullopt;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

std::optional<uint64_t> SizeOf(FileHandle file) {
  if (ShouldFail(Call::SizeOf)) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(file), &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

namespace {
OVERLAPPED At(uint64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  return at;
}
}  // namespace

size_t PositionedRead(FileHandle file, void* buffer, size_t count, uint64_t position) {
  if (ShouldFail(Call::Read)) return 0;
  size_t done = 0;
  while (done < count) {
    DWORD step = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
    DWORD got = 0;
    OVERLAPPED at = At(position + done);
    if (!ReadFile(Native(file), static_cast<char*>(buffer) + done, step, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

size_t PositionedWrite(FileHandle file, const void* buffer, size_t count, uint64_t position) {
  if (ShouldFail(Call::Write)) return 0;
  size_t done = 0;
  while (done < count) {
    DWORD step = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
    DWORD put = 0;
    OVERLAPPED at = At(position + done);
    if (!WriteFile(Native(file), static_cast<const char*>(buffer) + done, step, &put, &at) || put == 0) break;
    done += put;
  }
  return done;
}

bool Flush(FileHandle file) {
  if (ShouldFail(Call::Flush)) return false;
  return FlushFileBuffers(Native(file)) != 0;
}

namespace {
FILETIME ToFiletime(uint64_t ticks) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}
uint64_t FromFiletime(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
}  // namespace

bool ReadTimes(FileHandle file, FileTimes& times) {
  if (ShouldFail(Call::ReadTimes)) return false;
  FILETIME creation, access, write;
  if (!GetFileTime(Native(file), &creation, &access, &write)) return false;
  times.Creation = FromFiletime(creation);
  times.LastAccess = FromFiletime(access);
  times.LastWrite = FromFiletime(write);
  return true;
}

bool WriteTimes(FileHandle file, const FileTimes& times) {
  if (ShouldFail(Call::WriteTimes)) return false;
  FILETIME creation = ToFiletime(times.Creation), access = ToFiletime(times.LastAccess),
           write = ToFiletime(times.LastWrite);
  return SetFileTime(Native(file), &creation, &access, &write) != 0;
}

uint32_t HostFileTime(uint64_t lastWrite) {
  FILETIME utc = ToFiletime(lastWrite), local;
  SYSTEMTIME fields;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields)) return 0;
  // Windows refuses years the DOS form cannot hold; Wine wraps them (2110 becomes 1982).
  if (fields.wYear < 1980 || fields.wYear > 2107 || !FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return (uint32_t(date) << 16) | time;
}

std::optional<uint32_t> ReadAttributes(const NativePath& path) {
  if (ShouldFail(Call::ReadAttributes)) return std::nullopt;
  DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool WriteAttributes(const NativePath& path, uint32_t attributes) {
  if (ShouldFail(Call::WriteAttributes)) return false;
  return SetFileAttributesW(LongForm(path).c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) != 0;
}

// GetTempFileName keeps three characters of the prefix and refuses long folders; this
// keeps the whole prefix and takes any folder, creating the name exclusively as it does.
namespace {
HANDLE CreateUniqueFile(const NativePath& folder, const char* prefix, DWORD access, DWORD share, DWORD flags,
                        NativePath& name) {
  NativePath base = folder;
  for (const char* p = prefix; *p != 0; ++p) base += static_cast<wchar_t>(*p);
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (DWORD attempt = 0; attempt < 0x10000; ++attempt) {
    // Four hex digits by hand: swprintf would bring the C99 formatter in, floating point
    // and all.
    unsigned number = (seed + attempt) & 0xFFFF;
    name = base;
    for (int shift = 12; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(number >> shift) & 0xF];
    name += L".tmp";
    HANDLE h = CreateFileW(LongForm(name).c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}
}  // namespace

std::optional<NativePath> CreateTempFile(const NativePath& folder, const char* prefix) {
  if (ShouldFail(Call::CreateTempFile)) return std::nullopt;
  NativePath name;
  HANDLE h = CreateUniqueFile(folder, prefix, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, name);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  CloseHandle(h);
  return name;
}

PathKind KindOf(const NativePath& path) {
  if (ShouldFail(Call::KindOf)) return PathKind::Other;
  if (path.compare(0, 4, L"\\\\.\\") == 0) return PathKind::Other;  // a device namespace path
  DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return PathKind::Other;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? PathKind::ReadOnlyFile : PathKind::File;
}

std::optional<NativePath> FinalTarget(const NativePath& path) {
  if (ShouldFail(Call::FinalTarget)) return std::nullopt;
  // Only a reparse point has another place; every other path stays in the form it came in.
  DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  HANDLE file = CreateFileW(LongForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;  // a dangling link: its own place
  NativePath final(MAX_PATH, L'\0');
  DWORD units = GetFinalPathNameByHandleW(file, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
  if (units >= final.size()) {
    final.resize(units + 1);
    units = GetFinalPathNameByHandleW(file, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (units == 0 || units >= final.size()) return std::nullopt;
  final.resize(units);
  return final;
}

// Owner and security travel with the replace.
bool CopyOwner(const NativePath&, const NativePath&) { return !ShouldFail(Call::CopyOwner); }

uint32_t NewFileAttributes() { return 0; }

bool ReplaceWithNewVersion(const NativePath& replacement, const NativePath& target) {
  if (ShouldFail(Call::ReplaceWithNewVersion)) return false;
  LongForm from(replacement), to(target);
  // Wine's replace leaves a file of its own (rf*.tmp) behind when another handle holds
  // the target; such a target is left to the move, which fails cleanly.
  HANDLE held = CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  bool replaceable = held != INVALID_HANDLE_VALUE || GetLastError() == ERROR_FILE_NOT_FOUND;
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (replaceable && ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
    return true;
  switch (replaceable ? GetLastError() : ERROR_ACCESS_DENIED) {
    // No old version to take from (a new file); a file system or a right that the
    // replace needs and a move does not; or the replace got half-way, the old file gone
    // and the new one still under its own name.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER:
    case ERROR_ACCESS_DENIED:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    default:
      return false;
  }
}

bool RemoveFile(const NativePath& path) {
  if (ShouldFail(Call::RemoveFile)) return false;
  return DeleteFileW(LongForm(path).c_str()) != 0;
}

}  // namespace zeb::platform
