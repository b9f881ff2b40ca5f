/*
 * Makes test clips by running ffmpeg through the shell, gives temporary files names that differ
 * between processes, deletes them with their owning object, and writes damaged copies of files.
 */
#include "video_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace VideoTestSupport {

std::string MakeClip(const std::string& path, int width, int height, const std::string& extra)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string command = "ffmpeg -loglevel error -y";
    for (const char* colour : {"red", "lime", "blue"}) {
        command += std::string(" -f lavfi -i color=c=") + colour + ":s=" + size + ":d=1:r=10";
    }
    // The extra options stand after the inputs and just before the output path, which is where
    // ffmpeg reads output options.
    command += " -filter_complex '[0][1][2]concat=n=3:v=1' -pix_fmt yuv420p " + extra + " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

std::string ProcessTempPath(const std::string& name)
{
    return ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
}

ScopedFile::~ScopedFile()
{
    if (!path.empty()) {
        std::remove(path.c_str());
    }
}

bool WriteScrambledCopy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also yields no bytes, so the target is not created then.
    if (bytes.empty()) {
        return false;
    }
    // XOR with a non-zero value changes each byte it touches (offsets 0, 7, 14), and the length
    // stays.
    for (size_t i = 0; i < bytes.size(); i += 7) {
        bytes[i] = (char)(bytes[i] ^ 0x5a);
    }
    std::ofstream out(to, std::ios::binary);
    out << bytes;
    return (bool)out;
}

} // namespace VideoTestSupport
