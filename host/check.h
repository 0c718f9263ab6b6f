// `wcxhost check`: tells an icon's author, image by image, what is wrong with a container
// (of a program: with each group, as the file it is rebuilt into) and which image the
// system shows at each common size.
#pragma once

#include <string>
#include <vector>

namespace zeb::host {

// Prints the report of each file; 0 when nothing is damaged, 1 when something is.
int CheckFiles(const std::vector<std::string>& paths);

}  // namespace zeb::host
