// Bitmap decoding: PNG and JPEG (with EXIF orientation), as an image and as a
// mask, at full size and under the downscale rule; the first input byte picks
// the screen size and texture limit.
#include "fuzz_support.h"

#include "Vex_LinuxBitmap.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string path = FuzzSupport::WriteInput(data + 1, size - 1, "input.img");
    const int screen = (mode & 1) ? 64 : 2048;
    const int maxTexture = (mode & 2) ? 32 : 4096;
    const bool isMask = (mode & 4) != 0;

    Vex::LinuxFileBitmap bitmap(path.c_str(), isMask, screen, screen, maxTexture);
    // A hostile header may claim any size: decode only what a texture could hold.
    if (bitmap.Width() <= 4096 && bitmap.Height() <= 4096) {
        bitmap.Bits(nullptr);
        bitmap.FreeBits();
    }
    bitmap.UprightWidth();
    bitmap.UprightHeight();
    Vex::LinuxFileBitmap::ReadExifOrientation(data + 1, size - 1);
    return 0;
}
