// The header record's FileTime as the listing shows it.
#pragma once

#include <cstdint>
#include <string>

namespace zeb::host {

// "YYYY-MM-DD HH:MM:SS": a DOS date and time on Windows; on Linux, where the hosts pass
// Unix seconds, those seconds in local time.
// The text stays valid until the next call.
const std::string& FileTimeText(int32_t fileTime);

}  // namespace zeb::host
