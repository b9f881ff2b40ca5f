// The text of playshell --version: playshell's version and the versions of the
// libraries it runs on, one per line.
#pragma once

#include <string>

namespace Vex {

std::string LinuxVersionText();

} // namespace Vex
