// The plug-in's settings: the [ZEB] section of the ini file that the host names for the
// settings of its plug-ins (PackSetDefaultParams), read once and never written.
#pragma once

#include <cstddef>

#include "wcx/wcx_interface.h"

namespace zeb {

struct Settings {
  // An icon or cursor lists a folder `png` with each of its images as a PNG file.
  bool PngFolder = true;  // PngFolder=1, or 0 for no folder
};

// The settings that an ini file's text gives. Section and key names match whatever their
// case, as in every ini; of several [ZEB] sections the first counts, and of a key given
// twice its first value. A value that is not one the setting takes leaves its default.
Settings ParseSettings(const char* text, size_t size);

// The settings of the ini file the host names; the defaults when there is none, or it
// cannot be read.
Settings LoadSettings(const wcx::PackDefaultParamStruct& params);

// The settings of the process: the defaults until UseSettings. Either may be called on
// any thread.
Settings CurrentSettings();
void UseSettings(const Settings& settings);

}  // namespace zeb
