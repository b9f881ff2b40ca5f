/*
 * Finds shipped files from the location of the running program, not from the working directory:
 * the folder is read once and kept, while the disk is probed anew on each lookup.
 */
#include "Vex_LinuxInstallPaths.h"

#include <climits>

#include <unistd.h>

namespace Vex {

const std::string& LinuxExecutableDirectory()
{
    static const std::string directory = [] {
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (n <= 0) {
            return std::string();
        }
        // readlink adds no terminating null, so the length it returned bounds the string.
        const std::string exe(path, (size_t)n);
        const size_t slash = exe.find_last_of('/');
        return slash == std::string::npos ? std::string() : exe.substr(0, slash);
    }();
    return directory;
}

std::string LinuxInstalledPath(const char* besideName, const char* underPrefix)
{
    const std::string& directory = LinuxExecutableDirectory();
    if (directory.empty()) {
        return std::string();
    }
    const std::string beside = directory + "/" + besideName;
    if (access(beside.c_str(), F_OK) == 0) {
        return beside;
    }
    const size_t slash = directory.find_last_of('/');
    // For "/usr/bin" the slash is at 4, giving "/usr/" plus underPrefix.
    const std::string installed = directory.substr(0, slash == std::string::npos ? 0 : slash) + "/" + underPrefix;
    return access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

} // namespace Vex
