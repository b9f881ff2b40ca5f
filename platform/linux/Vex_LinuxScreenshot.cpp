/*
 * Reads the screen's pixels and writes them as a PNG file. The two functions share a layout, four
 * bytes a pixel with the top row first, so the buffer filled by the first can be passed to the
 * second with the same size. A failed write returns false with a message in error, and a file
 * already opened is removed.
 */
#include "Vex_LinuxScreenshot.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace Vex {

void LinuxReadFramebuffer(int width, int height, std::vector<U8>& rgba)
{
    rgba.assign((size_t)width * (size_t)height * 4u, 0);
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<U8> bottomUp(rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows are packed without padding, as the offsets below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = (size_t)width * 4u;
    for (int y = 0; y < height; ++y) {
        // OpenGL returns the bottom row first: with height 3, output row 0 is copied from row 2.
        memcpy(&rgba[(size_t)y * row], &bottomUp[(size_t)(height - 1 - y) * row], row);
    }
}

namespace {

// Owns the file and the libpng structures, so that every return from LinuxWriteScreenshot releases
// them.
struct PngWriter {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;

    ~PngWriter() { Close(); }

    // A file left half written is removed.
    bool Fail(const std::string& path)
    {
        Close();
        remove(path.c_str());
        return false;
    }

    // Pointers are cleared once released, so the destructor can call this again after Fail.
    void Close()
    {
        if (png) {
            png_destroy_write_struct(&png, info ? &info : nullptr);
            png = nullptr;
            info = nullptr;
        }
        if (file) {
            fclose(file);
            file = nullptr;
        }
    }
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    if (writer) {
        writer->message = message ? message : "libpng error";
    }
    // libpng requires that its error handler does not return; this jumps to the setjmp in
    // LinuxWriteScreenshot.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

} // namespace

bool LinuxWriteScreenshot(const std::string& path, const std::vector<U8>& rgba, int width, int height,
                          std::string& error)
{
    if (width <= 0 || height <= 0 || rgba.size() < (size_t)width * (size_t)height * 4u) {
        error = "the surface has no pixels";
        return false;
    }
    // Drops alpha: pixel 1 moves from bytes 4 to 6 into bytes 3 to 5.
    std::vector<U8> rgb((size_t)width * (size_t)height * 3u);
    for (size_t i = 0, n = (size_t)width * (size_t)height; i < n; ++i) {
        rgb[3 * i] = rgba[4 * i];
        rgb[3 * i + 1] = rgba[4 * i + 1];
        rgb[3 * i + 2] = rgba[4 * i + 2];
    }
    // These pointers lead into rgb, which must not be resized until the image is written.
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; ++y) {
        rows[(size_t)y] = &rgb[(size_t)y * (size_t)width * 3u];
    }

    PngWriter writer;
    writer.file = fopen(path.c_str(), "wb");
    if (!writer.file) {
        error = strerror(errno);
        return false;
    }
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, OnPngError, OnPngWarning);
    if (!writer.png) {
        error = "libpng could not start";
        return writer.Fail(path);
    }
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info) {
        error = "libpng could not start";
        return writer.Fail(path);
    }
    // Returns a second time, with a nonzero value, when a libpng call below fails. The objects
    // with destructors are built above it, so the jump skips none of them.
    if (setjmp(png_jmpbuf(writer.png))) {
        error = writer.message.empty() ? "libpng error" : writer.message;
        return writer.Fail(path);
    }
    png_init_io(writer.png, writer.file);
    png_set_IHDR(writer.png, writer.info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    png_write_image(writer.png, rows.data());
    png_write_end(writer.png, writer.info);
    // Buffered data may fail to reach the disk only now, so both the flush and the close are
    // checked before success is reported.
    const bool flushed = fflush(writer.file) == 0 && !ferror(writer.file);
    const int closed = fclose(writer.file);
    // The file is closed even if fclose failed, so Close must not close it again.
    writer.file = nullptr;
    if (!flushed || closed != 0) {
        error = strerror(errno);
        return writer.Fail(path);
    }
    return true;
}

} // namespace Vex
