// Video clips for tests, made at test time by Debian's ffmpeg: a second each
// of red, green and blue.
#pragma once

#include <string>
#include <utility>

namespace VideoTestSupport {

// Writes the clip to path (the container from its extension) at width x
// height and 10 frames a second, with extra ffmpeg output options; returns
// path, or an empty string when ffmpeg failed.
std::string MakeClip(const std::string& path, int width = 32, int height = 24, const std::string& extra = "");

// A path in the test's temporary folder named for this process, so tests
// run in parallel processes do not share it.
std::string ProcessTempPath(const std::string& name);

// Removes the file at path when it goes (static clips: at exit).
struct ScopedFile {
    explicit ScopedFile(std::string p) : path(std::move(p)) {}
    ~ScopedFile();
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    const std::string path;
};

// Writes a copy of the file at from to to with every seventh byte changed;
// false when it cannot.
bool WriteScrambledCopy(const std::string& from, const std::string& to);

} // namespace VideoTestSupport
