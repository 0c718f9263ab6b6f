// What differs between the host's narrow and wide entry points and between its three
// header records: export names, function types and text conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "host/system/console.h"
#include "wcx/wcx_interface.h"

namespace zeb::host {

using wcx::WideChar;
template <class CharT>
using HostString = std::basic_string<CharT>;

template <class CharT>
using OpenArchiveFunction = wcx::Handle(WCX_API*)(wcx::tOpenArchiveDataOf<CharT>*);
template <class Record>
using ReadHeaderFunction = int(WCX_API*)(wcx::Handle, Record*);
template <class CharT>
using ProcessFileFunction = int(WCX_API*)(wcx::Handle, int, CharT*, CharT*);
using CloseArchiveFunction = int(WCX_API*)(wcx::Handle);
template <class CharT>
using DeleteFilesFunction = int(WCX_API*)(CharT*, CharT*);
template <class CharT>
using PackFilesFunction = int(WCX_API*)(CharT*, CharT*, CharT*, CharT*, int);
template <class CharT>
using CanYouHandleThisFileFunction = int(WCX_API*)(CharT*);
using GetPackerCapsFunction = int(WCX_API*)();
using ConfigurePackerFunction = void(WCX_API*)(wcx::WindowHandle, wcx::InstanceHandle);

template <class CharT>
struct HostForm;

template <>
struct HostForm<char> {
  using ChangeVolProc = wcx::tChangeVolProc;
  static constexpr const char* kOpenArchive = "OpenArchive";
  static constexpr const char* kProcessFile = "ProcessFile";
  static constexpr const char* kDeleteFiles = "DeleteFiles";
  static constexpr const char* kPackFiles = "PackFiles";
  static constexpr const char* kCanYouHandleThisFile = "CanYouHandleThisFile";
  static constexpr const char* kSetChangeVolProc = "SetChangeVolProc";
  static constexpr const char* kSetProcessDataProc = "SetProcessDataProc";
  static std::optional<std::string> FromUtf8(const std::string& text) { return platform::NarrowFromUtf8(text); }
  static std::optional<std::string> ToUtf8(const std::string& text) { return platform::Utf8FromNarrow(text); }
};

template <>
struct HostForm<WideChar> {
  using ChangeVolProc = wcx::tChangeVolProcW;
  static constexpr const char* kOpenArchive = "OpenArchiveW";
  static constexpr const char* kProcessFile = "ProcessFileW";
  static constexpr const char* kDeleteFiles = "DeleteFilesW";
  static constexpr const char* kPackFiles = "PackFilesW";
  static constexpr const char* kCanYouHandleThisFile = "CanYouHandleThisFileW";
  static constexpr const char* kSetChangeVolProc = "SetChangeVolProcW";
  static constexpr const char* kSetProcessDataProc = "SetProcessDataProcW";
  static std::optional<HostString<WideChar>> FromUtf8(const std::string& text) { return platform::WideFromUtf8(text); }
  static std::optional<std::string> ToUtf8(const HostString<WideChar>& text) { return platform::Utf8FromWide(text); }
};

template <class Record>
struct RecordForm;

template <>
struct RecordForm<wcx::tHeaderData> {
  using Char = char;
  static constexpr const char* kReadHeader = "ReadHeader";
  static uint64_t PackSize(const wcx::tHeaderData& r) { return static_cast<uint32_t>(r.PackSize); }
  static uint64_t UnpSize(const wcx::tHeaderData& r) { return static_cast<uint32_t>(r.UnpSize); }
};

template <class CharT>
struct RecordForm<wcx::tHeaderDataExOf<CharT>> {
  using Char = CharT;
  static constexpr const char* kReadHeader = std::is_same_v<CharT, char> ? "ReadHeaderEx" : "ReadHeaderExW";
  static uint64_t PackSize(const wcx::tHeaderDataExOf<CharT>& r) {
    return (uint64_t{r.PackSizeHigh} << 32) | r.PackSize;
  }
  static uint64_t UnpSize(const wcx::tHeaderDataExOf<CharT>& r) { return (uint64_t{r.UnpSizeHigh} << 32) | r.UnpSize; }
};

// The text up to its terminator, never past the field's end.
template <class CharT, size_t N>
HostString<CharT> FieldText(const CharT (&field)[N]) {
  const CharT* end = std::char_traits<CharT>::find(field, N, CharT{0});
  return HostString<CharT>(field, end != nullptr ? size_t(end - field) : N);
}

}  // namespace zeb::host
