// Text layout and rendering: any bytes as UTF-8, with the first bytes picking
// the size, the box, the alignment and the texture limit.
#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4096) return 0;
    static std::unique_ptr<Vex::LinuxFont> fonts[4];
    const uint8_t sizeByte = data[0], boxByte = data[1], alignByte = data[2], limitByte = data[3];
    const float fontSize = 1.0f + (sizeByte % 48);
    std::unique_ptr<Vex::LinuxFont>& font = fonts[sizeByte % 4];
    if (!font) font.reset(Vex::LinuxFont::NewStandard(sizeByte % 2, fontSize));
    if (!font) return 0;

    static const char* const kAlignments[] = {"left", "center", "right", nullptr};
    const float width = (boxByte & 0x0f) ? (float)((boxByte & 0x0f) * 17) : 0.0f;
    const float height = (boxByte & 0xf0) ? (float)((boxByte >> 4) * 13) : 0.0f;
    const int maxTexture = (limitByte & 1) ? 64 : 2048;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    Vex::LinuxTextBitmap bitmap(text.c_str(), *font, kAlignments[alignByte % 4], width, height, maxTexture);
    bitmap.Bits(nullptr);
    bitmap.FreeBits();
    return 0;
}
