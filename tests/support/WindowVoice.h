// The voice chosen in the program's own main window as a click on its entry and "Vyber hlas" do.
#pragma once

#include <string>

namespace testsupport {

// True when the voice of that name is listed and was selected.
bool SelectVoiceInWindow(const std::string& name);

} // namespace testsupport
