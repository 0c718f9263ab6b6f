// What the command-line host needs of the system besides loading libraries: output that
// reaches its reader byte for byte, and the host interface's text forms from and to the
// UTF-8 that the host speaks.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"

namespace zeb::platform {

using WideString = std::basic_string<WideChar>;

// Standard output and error pass bytes unchanged (no CR added before LF on Windows).
void UseBinaryOutput();

// The narrow text of the host's interface: the ANSI code page on Windows, UTF-8
// elsewhere. None when the text has no exact form on the other side.
std::optional<std::string> NarrowFromUtf8(const std::string& text);
std::optional<std::string> Utf8FromNarrow(const std::string& text);

// The wide text of the host's interface, UTF-16 on every target.
std::optional<WideString> WideFromUtf8(const std::string& text);
std::optional<std::string> Utf8FromWide(const WideString& text);

}  // namespace zeb::platform
