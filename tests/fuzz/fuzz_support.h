// Shared by the fuzz targets: a scratch directory of the process and the
// input written to a file in it, for readers that take a path.
#ifndef PLAYSHELL_FUZZ_SUPPORT_H
#define PLAYSHELL_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace FuzzSupport {

// Removes a directory tree (no shell, so thousands of runs a second stay cheap).
inline void RemoveTree(const std::string& path)
{
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

// One scratch directory per process, removed at exit.
inline const std::string& ScratchDirectory()
{
    static std::string dir = [] {
        char pattern[] = "/tmp/playshell-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        static std::string removal = path;
        std::atexit([] { RemoveTree(removal); });
        return path;
    }();
    return dir;
}

// Writes the input to NAME in the scratch directory; returns its path.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* name)
{
    std::string path = ScratchDirectory() + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace FuzzSupport

#endif
