// Where playshell finds the files that ship with it: beside the executable
// (the build tree), else under the prefix it was installed to (cmake --install:
// <prefix>/bin/playshell with <prefix>/share/playshell and <prefix>/lib/playshell).
#pragma once

#include <string>

namespace Vex {

// The folder of the running executable ("" when unknown).
const std::string& LinuxExecutableDirectory();

// <executable folder>/besideName when it exists, else <executable folder>/../
// underPrefix when that exists, else the first ("" when the folder is unknown).
std::string LinuxInstalledPath(const char* besideName, const char* underPrefix);

} // namespace Vex
