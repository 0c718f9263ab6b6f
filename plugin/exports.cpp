// The host's entry points: thin wrappers that turn the host's records into calls of one
// body each. No exception may reach the host.
#include "plugin/exports.h"

#include "about/about_box.h"
#include "editing/deletion.h"
#include "editing/packing.h"
#include "plugin/extraction.h"
#include "plugin/listing.h"
#include "plugin/wcx_interface.h"

using namespace zeb;
using namespace zeb::wcx;

namespace {
constexpr int kPackerCaps = PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS |
                            PK_CAPS_BY_CONTENT | PK_CAPS_SEARCHTEXT;
static_assert(kPackerCaps == 223);

template <class Result, class Body>
Result Guarded(Result onFailure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

template <class CharT>
Handle Open(tOpenArchiveDataOf<CharT>* data) noexcept {
  if (data == nullptr) return nullptr;
  data->OpenResult = E_SUCCESS;
  Handle handle = Guarded<Handle>(nullptr, [&] { return OpenContainer(data->ArcName, data->OpenResult); });
  // No handle must never read as success, whatever stopped the open.
  if (handle == nullptr && data->OpenResult == E_SUCCESS) data->OpenResult = E_BAD_DATA;
  return handle;
}

template <class CharT, class Record>
int ReadHeaderInto(Record* record) noexcept {
  if (record == nullptr) return E_END_ARCHIVE;
  return Guarded(E_END_ARCHIVE, [&] { return ReadNextHeader<CharT>(*record); });
}
}  // namespace

WCX_EXPORT Handle WCX_API OpenArchive(tOpenArchiveData* data) { return Open(data); }
WCX_EXPORT Handle WCX_API OpenArchiveW(tOpenArchiveDataW* data) { return Open(data); }

WCX_EXPORT int WCX_API ReadHeader(Handle, tHeaderData* record) { return ReadHeaderInto<char>(record); }
WCX_EXPORT int WCX_API ReadHeaderEx(Handle, tHeaderDataEx* record) { return ReadHeaderInto<char>(record); }
WCX_EXPORT int WCX_API ReadHeaderExW(Handle, tHeaderDataExW* record) {
  return ReadHeaderInto<platform::WideChar>(record);
}

WCX_EXPORT int WCX_API ProcessFile(Handle container, int operation, char* destPath, char* destName) {
  return Guarded(E_BAD_DATA, [&] { return ExtractEntry(container, operation, destPath, destName); });
}
WCX_EXPORT int WCX_API ProcessFileW(Handle container, int operation, platform::WideChar* destPath,
                                    platform::WideChar* destName) {
  return Guarded(E_BAD_DATA, [&] { return ExtractEntry(container, operation, destPath, destName); });
}

WCX_EXPORT int WCX_API DeleteFiles(char* packedFile, char* deleteList) {
  return Guarded(E_EWRITE, [&] { return DeleteEntries(packedFile, deleteList); });
}
WCX_EXPORT int WCX_API DeleteFilesW(platform::WideChar* packedFile, platform::WideChar* deleteList) {
  return Guarded(E_EWRITE, [&] { return DeleteEntries(packedFile, deleteList); });
}

// The sub-path inside the archive is not read: images always go into the container itself.
WCX_EXPORT int WCX_API PackFiles(char* packedFile, char*, char* srcPath, char* addList, int flags) {
  return Guarded(E_EWRITE, [&] { return PackEntries(packedFile, srcPath, addList, flags); });
}
WCX_EXPORT int WCX_API PackFilesW(platform::WideChar* packedFile, platform::WideChar*, platform::WideChar* srcPath,
                                  platform::WideChar* addList, int flags) {
  return Guarded(E_EWRITE, [&] { return PackEntries(packedFile, srcPath, addList, flags); });
}

WCX_EXPORT int WCX_API CloseArchive(Handle handle) { return CloseContainer(handle); }

WCX_EXPORT int WCX_API GetPackerCaps() { return kPackerCaps; }

// On Linux the host's parent is a toolkit handle, not a window: there is no box to show.
WCX_EXPORT void WCX_API ConfigurePacker(WindowHandle parent, InstanceHandle instance) {
#ifdef _WIN32
  about::ShowAboutBox(parent, instance);
#else
  (void)parent;
  (void)instance;
#endif
}

WCX_EXPORT int WCX_API CanYouHandleThisFile(char* fileName) {
  return Guarded(0, [&] { return CanHandleFile(fileName) ? 1 : 0; });
}
WCX_EXPORT int WCX_API CanYouHandleThisFileW(platform::WideChar* fileName) {
  return Guarded(0, [&] { return CanHandleFile(fileName) ? 1 : 0; });
}

// The plug-in has one volume only, so volume changes are never asked for.
WCX_EXPORT void WCX_API SetChangeVolProc(Handle, tChangeVolProc) {}
#ifndef _WIN32
// On Windows the export list makes this name an alias.
WCX_EXPORT void SetChangeVolProcW(Handle, tChangeVolProcW) __attribute__((alias("SetChangeVolProc")));
#endif

// The handle is ignored: the host also sets callbacks before editing calls, with -1.
WCX_EXPORT void WCX_API SetProcessDataProc(Handle, tProcessDataProc proc) { TheArchive.ProgressProc = proc; }
WCX_EXPORT void WCX_API SetProcessDataProcW(Handle, tProcessDataProcW proc) { TheArchive.ProgressProcW = proc; }

#ifdef _WIN32
// The load and unload notification: nothing to set up or tear down.
extern "C" int WCX_API DllMain(void*, unsigned long, void*) { return 1; }
#endif
