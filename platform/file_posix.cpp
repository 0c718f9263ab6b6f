// POSIX stand-ins for the Win32 file calls, behaving as those do where the code above
// relies on it (a folder never opens as a file; a move replaces in one step).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/fault_switch.h"
#include "platform/file.h"

#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
#define ZEB_GLIBC_STAT_CALLS 1
#endif
#endif

#ifdef ZEB_GLIBC_STAT_CALLS
// glibc before 2.33 exports stat, fstat and lstat only as these calls, which newer ones
// still export: calling them keeps the library loadable on the older systems its hosts
// run on.
extern "C" {
int __xstat(int version, const char* path, struct stat* st) noexcept;
int __fxstat(int version, int fd, struct stat* st) noexcept;
int __lxstat(int version, const char* path, struct stat* st) noexcept;
}
#endif

namespace zeb::platform {
namespace {

#ifdef ZEB_GLIBC_STAT_CALLS
// The record layout's number, _STAT_VER of the old headers.
#if defined(__x86_64__)
constexpr int kStatVersion = 1;
#else
constexpr int kStatVersion = 0;
#endif
int StatPath(const char* path, struct stat* st) { return __xstat(kStatVersion, path, st); }
int StatFile(int fd, struct stat* st) { return __fxstat(kStatVersion, fd, st); }
int StatLink(const char* path, struct stat* st) { return __lxstat(kStatVersion, path, st); }
#else
int StatPath(const char* path, struct stat* st) { return stat(path, st); }
int StatFile(int fd, struct stat* st) { return fstat(fd, st); }
int StatLink(const char* path, struct stat* st) { return lstat(path, st); }
#endif

using faults::Call;
using faults::ShouldFail;

int Descriptor(FileHandle file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)) - 1; }

FileHandle FromDescriptor(int fd) {
  faults::NoteOpened();
  return reinterpret_cast<FileHandle>(static_cast<intptr_t>(fd) + 1);
}

// Windows refuses to open for writing a file that one of our handles reads without
// sharing writes. Without the same refusal here, extracting onto the container being
// read would cut it to nothing. Only this process's readers are known, which is the case
// that matters; the host may open and close them on several threads at once.
struct Reader {
  int Fd = -1;
  dev_t Device = 0;
  ino_t Inode = 0;
};
std::mutex readersLock;
std::vector<Reader> readers;

void NoteReader(int fd, const struct stat& st) {
  std::lock_guard<std::mutex> lock(readersLock);
  readers.push_back({fd, st.st_dev, st.st_ino});
}

void ForgetReader(int fd) {
  std::lock_guard<std::mutex> lock(readersLock);
  for (size_t i = 0; i < readers.size(); ++i) {
    if (readers[i].Fd == fd) {
      readers[i] = readers.back();
      readers.pop_back();
      return;
    }
  }
}

bool IsBeingRead(const NativePath& path) {
  struct stat st;
  if (StatPath(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(readersLock);
  for (const Reader& r : readers) {
    if (r.Device == st.st_dev && r.Inode == st.st_ino) return true;
  }
  return false;
}

// The attribute value is the permission bits relative to an ordinary file, so that 0
// means "writable by its owner" as it means "no attributes" on Windows.
constexpr mode_t kOrdinaryMode = 0644;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<NativePath> ToNativePath(const char* text) {
  if (text == nullptr) return std::nullopt;
  return NativePath(text);
}

std::optional<NativePath> ToNativePath(const WideChar* text) {
  if (text == nullptr) return std::nullopt;
  NativePath out;
  for (const WideChar* p = text; *p != 0; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t low = p[1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string NarrowFromWide(const WideChar* text, size_t length, char unmapped) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += unmapped;
      continue;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Without O_NONBLOCK a pipe with no writer would hold the open forever; it has no
// effect on the regular files that pass the check.
FileHandle OpenForReading(const NativePath& path) {
  if (ShouldFail(Call::OpenForReading)) return nullptr;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (StatFile(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  try {
    NoteReader(fd, st);
  } catch (...) {
    // Out of memory: the caller hears of it, with nothing left open.
    close(fd);
    throw;
  }
  return FromDescriptor(fd);
}

FileHandle CreateForWriting(const NativePath& path) {
  if (ShouldFail(Call::CreateForWriting)) return nullptr;
  if (IsBeingRead(path)) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // Only a file that holds something is cut: ext4 takes a cut to length 0, even of an
  // empty file, for a file being replaced and writes it back as it closes, which a fresh
  // temporary file need not wait for.
  if (StatFile(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_size > 0 && ftruncate(fd, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  return FromDescriptor(fd);
}

void Close(FileHandle file) {
  if (file == nullptr) return;
  ForgetReader(Descriptor(file));
  close(Descriptor(file));
  faults::NoteClosed();
}

std::optional<bool> SameFile(FileHandle a, FileHandle b) {
  if (ShouldFail(Call::SameFile)) return std::nullopt;
  struct stat sa, sb;
  if (StatFile(Descriptor(a), &sa) != 0 || StatFile(Descriptor(b), &sb) != 0) return std::nullopt;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<uint64_t> SizeOf(FileHandle file) {
  if (ShouldFail(Call::SizeOf)) return std::nullopt;
  struct stat st;
  if (StatFile(Descriptor(file), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

size_t PositionedRead(FileHandle file, void* buffer, size_t count, uint64_t position) {
  if (ShouldFail(Call::Read)) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(Descriptor(file), static_cast<char*>(buffer) + done, count - done, off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t PositionedWrite(FileHandle file, const void* buffer, size_t count, uint64_t position) {
  if (ShouldFail(Call::Write)) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(Descriptor(file), static_cast<const char*>(buffer) + done, count - done, off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool Flush(FileHandle file) {
  if (ShouldFail(Call::Flush)) return false;
  return fsync(Descriptor(file)) == 0;
}

bool ReadTimes(FileHandle file, FileTimes& times) {
  if (ShouldFail(Call::ReadTimes)) return false;
  struct stat st;
  if (StatFile(Descriptor(file), &st) != 0) return false;
  auto ns = [](const timespec& t) {
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
  };
  times.Creation = 0;
  times.LastAccess = ns(st.st_atim);
  times.LastWrite = ns(st.st_mtim);
  return true;
}

bool WriteTimes(FileHandle file, const FileTimes& times) {
  if (ShouldFail(Call::WriteTimes)) return false;
  auto toTimespec = [](uint64_t ns) {
    timespec t;
    t.tv_sec = static_cast<time_t>(static_cast<int64_t>(ns) / 1000000000);
    t.tv_nsec = static_cast<long>(static_cast<int64_t>(ns) % 1000000000);
    if (t.tv_nsec < 0) {
      t.tv_nsec += 1000000000;
      --t.tv_sec;
    }
    return t;
  };
  timespec both[2] = {toTimespec(times.LastAccess), toTimespec(times.LastWrite)};
  return futimens(Descriptor(file), both) == 0;
}

uint32_t HostFileTime(uint64_t lastWrite) {
  int64_t seconds = static_cast<int64_t>(lastWrite) / 1000000000;
  if (seconds < 0 || seconds > UINT32_MAX) return 0;
  return static_cast<uint32_t>(seconds);
}

std::optional<uint32_t> ReadAttributes(const NativePath& path) {
  if (ShouldFail(Call::ReadAttributes)) return std::nullopt;
  struct stat st;
  if (StatPath(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>((st.st_mode & 07777) ^ kOrdinaryMode);
}

bool WriteAttributes(const NativePath& path, uint32_t attributes) {
  if (ShouldFail(Call::WriteAttributes)) return false;
  return chmod(path.c_str(), static_cast<mode_t>((attributes ^ kOrdinaryMode) & 07777)) == 0;
}

std::optional<NativePath> CreateTempFile(const NativePath& folder, const char* prefix) {
  if (ShouldFail(Call::CreateTempFile)) return std::nullopt;
  NativePath name = folder + prefix + "XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  return name;
}

PathKind KindOf(const NativePath& path) {
  if (ShouldFail(Call::KindOf)) return PathKind::Other;
  struct stat st;
  if (StatPath(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
  if (!S_ISREG(st.st_mode)) return PathKind::Other;
  // As on Windows, a file without its owner's write bit is read-only whoever asks; one
  // the caller may not write is so for the caller.
  bool readOnly = (st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
  return readOnly ? PathKind::ReadOnlyFile : PathKind::File;
}

std::optional<NativePath> FinalTarget(const NativePath& path) {
  if (ShouldFail(Call::FinalTarget)) return std::nullopt;
  NativePath at = path;
  // The kernel's own limit on links followed in one lookup.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (StatLink(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(length));
    if (target[0] == '/') {
      at = target;
    } else {
      size_t slash = at.rfind('/');
      at = (slash == NativePath::npos ? NativePath() : at.substr(0, slash + 1)) + target;
    }
  }
  return std::nullopt;
}

bool CopyOwner(const NativePath& model, const NativePath& file) {
  if (ShouldFail(Call::CopyOwner)) return false;
  struct stat from, to;
  if (StatPath(model.c_str(), &from) != 0 || StatPath(file.c_str(), &to) != 0) return false;
  if (from.st_uid == to.st_uid && from.st_gid == to.st_gid) return true;
  if (chown(file.c_str(), from.st_uid, from.st_gid) == 0) return true;
  return chown(file.c_str(), static_cast<uid_t>(-1), from.st_gid) == 0;
}

uint32_t NewFileAttributes() {
  // umask can only be read by setting it, which would race with other threads' files;
  // the kernel shows it in the status file.
  mode_t mask = 022;
  bool known = false;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (!known && std::fgets(line, sizeof line, status) != nullptr) {
      known = std::sscanf(line, "Umask: %o", &value) == 1;
    }
    std::fclose(status);
    mask = static_cast<mode_t>(value);
  }
  if (!known) {
    mask = umask(022);
    umask(mask);
  }
  return static_cast<uint32_t>((0666 & ~mask) ^ kOrdinaryMode);
}

bool ReplaceWithNewVersion(const NativePath& replacement, const NativePath& target) {
  if (ShouldFail(Call::ReplaceWithNewVersion)) return false;
  return rename(replacement.c_str(), target.c_str()) == 0;
}

bool RemoveFile(const NativePath& path) {
  if (ShouldFail(Call::RemoveFile)) return false;
  // Windows refuses to delete a read-only file; so do we, whoever we run as.
  struct stat st;
  if (StatLink(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) return false;
  return unlink(path.c_str()) == 0;
}

}  // namespace zeb::platform
