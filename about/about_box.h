// The About box behind the host's configure command. Free of system headers, so that
// the entry points can call it.
#pragma once

namespace zeb::about {

// Shows the box modally over `parent` (a window, or none) from the templates of the
// library `instance`, and returns when it has closed.
void ShowAboutBox(void* parent, void* instance) noexcept;

}  // namespace zeb::about
