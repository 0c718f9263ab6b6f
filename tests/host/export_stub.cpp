// A plug-in that can open and list but exports no ProcessFile, so the host's handling of
// a missing export stays tested whatever the real plug-in grows to export. Its opens
// fail: a host that looked ProcessFile up only after opening would report E_EOPEN.
#include "wcx/wcx_interface.h"

using namespace zeb::wcx;

namespace {
template <class Data>
Handle Refuse(Data* data) {
  if (data != nullptr) data->OpenResult = E_EOPEN;
  return nullptr;
}
}  // namespace

WCX_EXPORT int WCX_API GetPackerCaps() { return 4; }
WCX_EXPORT Handle WCX_API OpenArchive(tOpenArchiveData* data) { return Refuse(data); }
WCX_EXPORT Handle WCX_API OpenArchiveW(tOpenArchiveDataW* data) { return Refuse(data); }
WCX_EXPORT int WCX_API ReadHeader(Handle, tHeaderData*) { return E_END_ARCHIVE; }
WCX_EXPORT int WCX_API ReadHeaderEx(Handle, tHeaderDataEx*) { return E_END_ARCHIVE; }
WCX_EXPORT int WCX_API ReadHeaderExW(Handle, tHeaderDataExW*) { return E_END_ARCHIVE; }
WCX_EXPORT int WCX_API CloseArchive(Handle) { return E_SUCCESS; }
