// The host's entry points: thin wrappers that find the handle's state, call one body
// each and turn its outcome into the entry point's result code. No exception may reach
// the host.
#include "exports/exports.h"

#include <memory>
#include <new>

#include "about/about_box.h"
#include "editing/deletion.h"
#include "editing/packing.h"
#include "exports/progress_callbacks.h"
#include "exports/result_codes.h"
#include "reading/archive_registry.h"
#include "reading/extraction.h"
#include "reading/listing.h"
#include "reading/settings.h"

using namespace zeb;
using namespace zeb::wcx;

namespace {
constexpr int kPackerCaps = PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS |
                            PK_CAPS_BY_CONTENT | PK_CAPS_SEARCHTEXT;
static_assert(kPackerCaps == 223);

// Extraction and packing may run on the host's worker threads; in-memory packing is not
// offered.
constexpr int kBackgroundFlags = BACKGROUND_UNPACK | BACKGROUND_PACK;
static_assert(kBackgroundFlags == 3);

// Exhausted memory, wherever it happens in a body, ends here (as would a lock the system
// refused, the only other exception the bodies can meet).
template <class Body>
Outcome Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return Outcome::NoMemory;
  }
}

// What the host's settings ask a listing to show, as of this call.
ListingOptions ShownEntries() { return {CurrentSettings().PngFolder}; }

template <class CharT>
Handle Open(tOpenArchiveDataOf<CharT>* data) noexcept {
  if (data == nullptr) return nullptr;
  Handle handle = nullptr;
  Outcome outcome = Guarded([&] {
    std::unique_ptr<ArchiveState> opened;
    Outcome opening = OpenContainer(data->ArcName, ShownEntries(), opened);
    if (opening == Outcome::Done) handle = RegisterArchive(std::move(opened));
    return opening;
  });
  data->OpenResult = kOpenResults(outcome);
  return handle;
}

template <class CharT, class Record>
int ReadHeaderInto(Handle handle, Record* record) noexcept {
  if (record == nullptr) return E_END_ARCHIVE;
  return kReadHeaderResults(Guarded([&] {
    HeldArchive held(handle);
    return held.Get() != nullptr ? ReadNextHeader<CharT>(*held.Get(), *record) : Outcome::UnknownHandle;
  }));
}

template <class CharT>
int Process(Handle handle, int operation, CharT* destPath, CharT* destName) noexcept {
  return kProcessFileResults(Guarded([&] {
    // Kept alive, not held: a copy may take long and reports to the host meanwhile.
    std::shared_ptr<ArchiveState> state = FindArchive(handle);
    if (state == nullptr) return Outcome::UnknownHandle;
    return ExtractEntry(*state, operation, destPath, destName, ExtractionProgress<CharT>(*state));
  }));
}

template <class CharT>
int Delete(CharT* packedFile, CharT* deleteList) noexcept {
  return kDeleteResults(
      Guarded([&] { return DeleteEntries(packedFile, deleteList, ShownEntries(), EditingProgress<CharT>()); }));
}

// The sub-path inside the archive is not read: images always go into the container itself,
// the png folder's sub-path too.
template <class CharT>
int Pack(CharT* packedFile, CharT* srcPath, CharT* addList, int flags) noexcept {
  return kPackResults(
      Guarded([&] { return PackEntries(packedFile, srcPath, addList, flags, EditingProgress<CharT>()); }));
}

template <class CharT>
int CanHandle(CharT* fileName) noexcept {
  try {
    return CanHandleFile(fileName) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

template <class CharT>
void SetProgress(Handle handle, ProgressProcOf<CharT> proc) noexcept {
  try {
    SetProgressCallback<CharT>(handle, proc);
  } catch (...) {
    // Only a lock that cannot be taken throws here; the callback stays as it was.
  }
}
}  // namespace

WCX_EXPORT Handle WCX_API OpenArchive(tOpenArchiveData* data) { return Open(data); }
WCX_EXPORT Handle WCX_API OpenArchiveW(tOpenArchiveDataW* data) { return Open(data); }

WCX_EXPORT int WCX_API ReadHeader(Handle handle, tHeaderData* record) { return ReadHeaderInto<char>(handle, record); }
WCX_EXPORT int WCX_API ReadHeaderEx(Handle handle, tHeaderDataEx* record) {
  return ReadHeaderInto<char>(handle, record);
}
WCX_EXPORT int WCX_API ReadHeaderExW(Handle handle, tHeaderDataExW* record) {
  return ReadHeaderInto<platform::WideChar>(handle, record);
}

WCX_EXPORT int WCX_API ProcessFile(Handle handle, int operation, char* destPath, char* destName) {
  return Process(handle, operation, destPath, destName);
}
WCX_EXPORT int WCX_API ProcessFileW(Handle handle, int operation, platform::WideChar* destPath,
                                    platform::WideChar* destName) {
  return Process(handle, operation, destPath, destName);
}

// The file closes when the last call still working on the handle lets go of it.
WCX_EXPORT int WCX_API CloseArchive(Handle handle) {
  return kCloseResults(Guarded([&] { return UnregisterArchive(handle) ? Outcome::Done : Outcome::UnknownHandle; }));
}

WCX_EXPORT int WCX_API DeleteFiles(char* packedFile, char* deleteList) { return Delete(packedFile, deleteList); }
WCX_EXPORT int WCX_API DeleteFilesW(platform::WideChar* packedFile, platform::WideChar* deleteList) {
  return Delete(packedFile, deleteList);
}

WCX_EXPORT int WCX_API PackFiles(char* packedFile, char*, char* srcPath, char* addList, int flags) {
  return Pack(packedFile, srcPath, addList, flags);
}
WCX_EXPORT int WCX_API PackFilesW(platform::WideChar* packedFile, platform::WideChar*, platform::WideChar* srcPath,
                                  platform::WideChar* addList, int flags) {
  return Pack(packedFile, srcPath, addList, flags);
}

WCX_EXPORT int WCX_API GetPackerCaps() { return kPackerCaps; }
WCX_EXPORT int WCX_API GetBackgroundFlags() { return kBackgroundFlags; }

// On Linux the host's parent is a toolkit handle, not a window: there is no box to show.
WCX_EXPORT void WCX_API ConfigurePacker(WindowHandle parent, InstanceHandle instance) {
#ifdef _WIN32
  about::ShowAboutBox(parent, instance);
#else
  (void)parent;
  (void)instance;
#endif
}

WCX_EXPORT int WCX_API CanYouHandleThisFile(char* fileName) { return CanHandle(fileName); }
WCX_EXPORT int WCX_API CanYouHandleThisFileW(platform::WideChar* fileName) { return CanHandle(fileName); }

// The plug-in has one volume only, so volume changes are never asked for.
WCX_EXPORT void WCX_API SetChangeVolProc(Handle, tChangeVolProc) {}
#ifndef _WIN32
// On Windows the export list makes this name an alias.
WCX_EXPORT void SetChangeVolProcW(Handle, tChangeVolProcW) __attribute__((alias("SetChangeVolProc")));
#endif

WCX_EXPORT void WCX_API SetProcessDataProc(Handle handle, tProcessDataProc proc) { SetProgress<char>(handle, proc); }
WCX_EXPORT void WCX_API SetProcessDataProcW(Handle handle, tProcessDataProcW proc) {
  SetProgress<platform::WideChar>(handle, proc);
}

// Both hosts call this once, right after loading, with the ini file where plug-ins keep
// their settings.
WCX_EXPORT void WCX_API PackSetDefaultParams(PackDefaultParamStruct* params) {
  try {
    if (params != nullptr) UseSettings(LoadSettings(*params));
  } catch (...) {
    // Exhausted memory: the settings stay the defaults.
  }
}

#ifdef _WIN32
// The load and unload notification: nothing to set up or tear down.
extern "C" int WCX_API DllMain(void*, unsigned long, void*) { return 1; }
#endif
