// The plug-in's exported entry points, as the host calls them.
#pragma once

#include "wcx/wcx_interface.h"

WCX_EXPORT zeb::wcx::Handle WCX_API OpenArchive(zeb::wcx::tOpenArchiveData* data);
WCX_EXPORT zeb::wcx::Handle WCX_API OpenArchiveW(zeb::wcx::tOpenArchiveDataW* data);
WCX_EXPORT int WCX_API ReadHeader(zeb::wcx::Handle container, zeb::wcx::tHeaderData* record);
WCX_EXPORT int WCX_API ReadHeaderEx(zeb::wcx::Handle container, zeb::wcx::tHeaderDataEx* record);
WCX_EXPORT int WCX_API ReadHeaderExW(zeb::wcx::Handle container, zeb::wcx::tHeaderDataExW* record);
WCX_EXPORT int WCX_API ProcessFile(zeb::wcx::Handle container, int operation, char* destPath, char* destName);
WCX_EXPORT int WCX_API ProcessFileW(zeb::wcx::Handle container, int operation, zeb::wcx::WideChar* destPath,
                                    zeb::wcx::WideChar* destName);
WCX_EXPORT int WCX_API DeleteFiles(char* packedFile, char* deleteList);
WCX_EXPORT int WCX_API DeleteFilesW(zeb::wcx::WideChar* packedFile, zeb::wcx::WideChar* deleteList);
WCX_EXPORT int WCX_API PackFiles(char* packedFile, char* subPath, char* srcPath, char* addList, int flags);
WCX_EXPORT int WCX_API PackFilesW(zeb::wcx::WideChar* packedFile, zeb::wcx::WideChar* subPath,
                                  zeb::wcx::WideChar* srcPath, zeb::wcx::WideChar* addList, int flags);
WCX_EXPORT int WCX_API CloseArchive(zeb::wcx::Handle container);
WCX_EXPORT int WCX_API GetPackerCaps();
WCX_EXPORT int WCX_API GetBackgroundFlags();
WCX_EXPORT void WCX_API ConfigurePacker(zeb::wcx::WindowHandle parent, zeb::wcx::InstanceHandle instance);
WCX_EXPORT int WCX_API CanYouHandleThisFile(char* fileName);
WCX_EXPORT int WCX_API CanYouHandleThisFileW(zeb::wcx::WideChar* fileName);
WCX_EXPORT void WCX_API SetChangeVolProc(zeb::wcx::Handle container, zeb::wcx::tChangeVolProc proc);
WCX_EXPORT void WCX_API SetProcessDataProc(zeb::wcx::Handle container, zeb::wcx::tProcessDataProc proc);
WCX_EXPORT void WCX_API SetProcessDataProcW(zeb::wcx::Handle container, zeb::wcx::tProcessDataProcW proc);
WCX_EXPORT void WCX_API PackSetDefaultParams(zeb::wcx::PackDefaultParamStruct* params);
