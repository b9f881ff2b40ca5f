// playshell --screenshot: the pixels of the GL surface read back and written
// as a PNG file with libpng.
#pragma once

#include "Vex_Allocator.h"

#include <string>
#include <vector>

namespace Vex {

// Reads width x height RGBA pixels of the default framebuffer (the context
// must be current), top row first.
void LinuxReadFramebuffer(int width, int height, std::vector<U8>& rgba);

// Writes RGBA pixels (top row first) as an 8-bit RGB PNG file; the alpha of
// the surface is left out, as a screen shows it. False with a reason in error.
bool LinuxWriteScreenshot(const std::string& path, const std::vector<U8>& rgba, int width, int height,
                          std::string& error);

} // namespace Vex
