// The host's packer plug-in interface: records, callbacks and constants, declared from
// the host's published facts. Records use 4-byte packing: on 64-bit the hosts use packed
// records, and a naturally aligned struct would put CmtBuf and what follows elsewhere.
#pragma once

#include <cstdint>

#include "platform/file.h"

#if defined(_WIN32) && !defined(_WIN64)
#define WCX_API __stdcall
#else
#define WCX_API
#endif

#ifdef _WIN32
#define WCX_EXPORT extern "C" __declspec(dllexport)
#else
#define WCX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zeb::wcx {

using WideChar = platform::WideChar;
using Handle = void*;
using WindowHandle = void*;
using InstanceHandle = void*;

extern "C" {
typedef int(WCX_API* tProcessDataProc)(char* fileName, int size);
typedef int(WCX_API* tProcessDataProcW)(WideChar* fileName, int size);
typedef int(WCX_API* tChangeVolProc)(char* arcName, int mode);
typedef int(WCX_API* tChangeVolProcW)(WideChar* arcName, int mode);
}

#pragma pack(push, 4)

struct tHeaderData {
  char ArcName[260];
  char FileName[260];
  int32_t Flags;
  int32_t PackSize;
  int32_t UnpSize;
  int32_t HostOS;
  int32_t FileCRC;
  int32_t FileTime;
  int32_t UnpVer;
  int32_t Method;
  int32_t FileAttr;
  char* CmtBuf;
  int32_t CmtBufSize;
  int32_t CmtSize;
  int32_t CmtState;
};

template <class CharT>
struct tHeaderDataExOf {
  CharT ArcName[1024];
  CharT FileName[1024];
  int32_t Flags;
  uint32_t PackSize;
  uint32_t PackSizeHigh;
  uint32_t UnpSize;
  uint32_t UnpSizeHigh;
  int32_t HostOS;
  int32_t FileCRC;
  int32_t FileTime;
  int32_t UnpVer;
  int32_t Method;
  int32_t FileAttr;
  char* CmtBuf;
  int32_t CmtBufSize;
  int32_t CmtSize;
  int32_t CmtState;
  char Reserved[1024];
};
using tHeaderDataEx = tHeaderDataExOf<char>;
using tHeaderDataExW = tHeaderDataExOf<WideChar>;

template <class CharT>
struct tOpenArchiveDataOf {
  CharT* ArcName;
  int32_t OpenMode;
  int32_t OpenResult;
  CharT* CmtBuf;
  int32_t CmtBufSize;
  int32_t CmtSize;
  int32_t CmtState;
};
using tOpenArchiveData = tOpenArchiveDataOf<char>;
using tOpenArchiveDataW = tOpenArchiveDataOf<WideChar>;

// PackSetDefaultParams' record. DefaultIniName is in the system's narrow encoding.
struct PackDefaultParamStruct {
  int32_t size;
  uint32_t PluginInterfaceVersionLow;
  uint32_t PluginInterfaceVersionHi;
  char DefaultIniName[260];
};

#pragma pack(pop)

constexpr bool kPointers64 = sizeof(void*) == 8;
static_assert(sizeof(tHeaderData) == (kPointers64 ? 576 : 572));
static_assert(sizeof(tHeaderDataEx) == (kPointers64 ? 3136 : 3132));
static_assert(sizeof(tHeaderDataExW) == (kPointers64 ? 5184 : 5180));
static_assert(sizeof(tOpenArchiveData) == (kPointers64 ? 36 : 28));
static_assert(sizeof(tOpenArchiveDataW) == (kPointers64 ? 36 : 28));
static_assert(sizeof(PackDefaultParamStruct) == 272);

constexpr int PK_OM_LIST = 0;
constexpr int PK_OM_EXTRACT = 1;

constexpr int PK_SKIP = 0;
constexpr int PK_TEST = 1;
constexpr int PK_EXTRACT = 2;

constexpr int PK_VOL_ASK = 0;
constexpr int PK_VOL_NOTIFY = 1;

constexpr int PK_PACK_MOVE_FILES = 1;
constexpr int PK_PACK_SAVE_PATHS = 2;
constexpr int PK_PACK_ENCRYPT = 4;

constexpr int PK_CAPS_NEW = 1;
constexpr int PK_CAPS_MODIFY = 2;
constexpr int PK_CAPS_MULTIPLE = 4;
constexpr int PK_CAPS_DELETE = 8;
constexpr int PK_CAPS_OPTIONS = 16;
constexpr int PK_CAPS_MEMPACK = 32;
constexpr int PK_CAPS_BY_CONTENT = 64;
constexpr int PK_CAPS_SEARCHTEXT = 128;
constexpr int PK_CAPS_HIDE = 256;
constexpr int PK_CAPS_ENCRYPT = 512;

constexpr int BACKGROUND_UNPACK = 1;
constexpr int BACKGROUND_PACK = 2;
constexpr int BACKGROUND_MEMPACK = 4;

constexpr int E_SUCCESS = 0;
constexpr int E_END_ARCHIVE = 10;
constexpr int E_NO_MEMORY = 11;
constexpr int E_BAD_DATA = 12;
constexpr int E_BAD_ARCHIVE = 13;
constexpr int E_UNKNOWN_FORMAT = 14;
constexpr int E_EOPEN = 15;
constexpr int E_ECREATE = 16;
constexpr int E_ECLOSE = 17;
constexpr int E_EREAD = 18;
constexpr int E_EWRITE = 19;
constexpr int E_SMALL_BUF = 20;
constexpr int E_EABORTED = 21;
constexpr int E_NO_FILES = 22;
constexpr int E_TOO_MANY_FILES = 23;
constexpr int E_NOT_SUPPORTED = 24;

}  // namespace zeb::wcx
