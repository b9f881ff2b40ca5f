/*
 * Loads PNG and JPEG files as bitmaps, at reduced size where needed, and saves bitmaps back to
 * either format. LinuxFileBitmap's constructor reads just the header, for the size, the EXIF
 * orientation and the scale; the pixels are decoded at the first Bits call and kept until
 * FreeBits. Bits decodes the whole image and shrinks it, or, for large images, feeds rows through
 * RowReducer as they are decoded; then it mirrors, turns and, for a mask, converts to grey. Colour
 * leaves the decoders as 8-bit r, g, b, a, premultiplied by alpha. LinuxSaveBitmap goes the other
 * way: bits to RGBA, turned upright, encoded into a temporary file and renamed over the target.
 * Pixel buffers come from malloc and must be released with free.
 */
#include "Vex_LinuxBitmap.h"

#include "Vex_Console.h"
#include "Vex_Rect.h"
#include "Vex_Renderer.h"

#include <png.h>
#include <jpeglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Vex {

namespace {

// ----------------------------------------------------------------------------
// libjpeg with errors that return instead of exiting

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to this manager, and JpegErrorExit
    // casts it to the whole JpegError.
    jpeg_error_mgr manager;
    // Set with setjmp by the function that uses libjpeg, before its first libjpeg call that can
    // fail; a jump is valid only while that function is still running.
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to the setjmp of the calling function turns the error into a failed result. The jump runs no C++
// destructors, so those functions hold their buffers as raw pointers and free them by hand.
void JpegErrorExit(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    longjmp(error->jump, 1);
}

// Takes the place of the default that prints to stderr. Warnings, such as the one for a file cut
// short, therefore do not stop a decode; only errors do.
void JpegSilence(j_common_ptr, int) {}

// The most memory libjpeg may take for one image (a progressive JPEG keeps
// every coefficient of the whole image).
const size_t kJpegMemoryLimit = (size_t)192 << 20;
// Images to be scaled whose whole pixels take more bytes than this are
// reduced row by row as they are decoded.
size_t sWholeDecodeLimit = (size_t)64 << 20;

// Box-filter reduction of 4-byte pixels from w x h to dw x dh (dw <= w,
// dh <= h) fed row by row as they are decoded: target pixel (dx, dy) is the
// rounded mean of source columns [dx*w/dw, (dx+1)*w/dw) and rows likewise,
// as Downscale makes it from the whole image. Rows come in order (one row of
// sums is kept) unless anyOrder, when the sums of the whole target are kept
// (interlaced images).
class RowReducer {
public:
    // The table for each axis is made once, so AddRow and Emit need no division to find a target
    // pixel. The sums take 4 * dw entries for rows in order, or 4 * dw * dh for any order. Each
    // sum has 32 bits, which holds the values of about 16.8 million source pixels per target
    // pixel.
    RowReducer(U32 w, U32 h, U32 dw, U32 dh, bool anyOrder)
        : fW(w), fH(h), fDW(dw), fDH(dh), fAnyOrder(anyOrder), fOut(nullptr)
    {
        Spans(w, dw, fColumnOf, fColumnSpan);
        Spans(h, dh, fRowOf, fRowSpan);
        fSums.assign((size_t)dw * (anyOrder ? dh : 1) * 4, 0);
        fOut = static_cast<U8*>(malloc((size_t)dw * dh * 4));
    }
    ~RowReducer() { free(fOut); }

    // To be checked before the first AddRow: the constructor cannot report a failed malloc, and
    // Emit writes through fOut unchecked.
    bool Ok() const { return fOut != nullptr; }

    // Adds count pixels of source row y at columns firstX, firstX + stepX, ...
    void AddRow(U32 y, const U8* pixels, U32 count, U32 firstX = 0, U32 stepX = 1)
    {
        // Each source pixel must be added exactly once over all calls, because Emit divides by the
        // full box size and not by the number of pixels received.
        const U32 dy = fRowOf[y];
        U32* sums = fSums.data() + (fAnyOrder ? (size_t)dy * fDW * 4 : 0);
        for (U32 i = 0, x = firstX; i < count && x < fW; ++i, x += stepX, pixels += 4) {
            U32* s = sums + (size_t)fColumnOf[x] * 4;
            s[0] += pixels[0];
            s[1] += pixels[1];
            s[2] += pixels[2];
            s[3] += pixels[3];
        }
        // The target row is complete when the next source row belongs to another one, or when
        // there is no next row; the test for the last row comes first so that fRowOf is not read
        // past its end. With 5 rows reduced to 2, rows 1 and 4 trigger the output. The sums are
        // then cleared for the next target row.
        if (!fAnyOrder && (y + 1 == fH || fRowOf[y + 1] != dy)) {
            Emit(dy, sums);
            std::fill(fSums.begin(), fSums.end(), 0u);
        }
    }

    // The target pixels (malloc'ed, the caller's to free).
    U8* Finish()
    {
        // Rows in order were already written by AddRow; with anyOrder the sums are complete only
        // now, after the last pass.
        if (fAnyOrder) {
            for (U32 dy = 0; dy < fDH; ++dy) {
                Emit(dy, fSums.data() + (size_t)dy * fDW * 4);
            }
        }
        U8* out = fOut;
        // Ownership passes to the caller, so the destructor must find null here. A second Finish
        // would have no buffer to write to.
        fOut = nullptr;
        return out;
    }

private:
    // Splits n source positions into dn runs without gap or overlap: of[i] is the run that holds
    // i, span[d] the length of run d. For n = 5 and dn = 2 the runs are [0, 2) and [2, 5), so of
    // is 0, 0, 1, 1, 1 and span is 2, 3. The product is taken in 64 bits since d * n can exceed
    // 32. With dn > n some spans would be 0 and Emit would divide by zero.
    static void Spans(U32 n, U32 dn, std::vector<U32>& of, std::vector<U32>& span)
    {
        of.resize(n);
        span.resize(dn);
        for (U32 d = 0; d < dn; ++d) {
            const U32 a = (U32)((U64)d * n / dn);
            const U32 b = (U32)((U64)(d + 1) * n / dn);
            span[d] = b - a;
            for (U32 i = a; i < b; ++i) {
                of[i] = d;
            }
        }
    }

    void Emit(U32 dy, const U32* sums)
    {
        U8* d = fOut + (size_t)dy * fDW * 4;
        for (U32 dx = 0; dx < fDW; ++dx, sums += 4, d += 4) {
            // The number of source pixels in this box. Adding half of it before the division
            // rounds to nearest: values 10 and 11 give (21 + 1) / 2 = 11.
            const U32 n = fColumnSpan[dx] * fRowSpan[dy];
            for (int c = 0; c < 4; ++c) {
                d[c] = (U8)((sums[c] + n / 2) / n);
            }
        }
    }

    U32 fW, fH, fDW, fDH;
    bool fAnyOrder;
    std::vector<U32> fColumnOf, fColumnSpan, fRowOf, fRowSpan, fSums;
    U8* fOut;
};

// Decides by the 8-byte signature and not by the file name. The rewind lets the next test or
// reader start at the first byte; a file shorter than the signature is simply not a PNG.
bool IsPngFile(FILE* file)
{
    U8 header[8] = {};
    const bool ok = fread(header, 1, 8, file) == 8 && png_sig_cmp(header, 0, 8) == 0;
    rewind(file);
    return ok;
}

// Tests the start-of-image marker and the 0xFF that opens the next marker, and rewinds because
// ReadJpegHeader goes on with the same FILE.
bool IsJpegFile(FILE* file)
{
    U8 header[3] = {};
    const bool ok = fread(header, 1, 3, file) == 3 && header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF;
    rewind(file);
    return ok;
}

// The bytes libjpeg keeps for a JPEG as a whole: the coefficients of every
// block when the image has several scans (progressive), else none.
U64 JpegWholeImageBytes(const jpeg_decompress_struct& info)
{
    // Needs a header that has been read, which is when libjpeg knows the scans and block counts.
    // The cast only drops const for libjpeg's signature.
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info))) {
        return 0;
    }
    U64 bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& c = info.comp_info[i];
        // A component of 4000 x 3000 samples has 500 x 375 blocks of 64 two-byte coefficients,
        // 24,000,000 bytes; three such components take 72,000,000, well below kJpegMemoryLimit.
        bytes += (U64)c.width_in_blocks * c.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// To be called after jpeg_create_decompress, which creates info.mem, and before
// jpeg_start_decompress, where the large buffers are allocated.
void LimitJpegMemory(jpeg_decompress_struct& info)
{
    // Beyond this libjpeg fails (it has no backing store) instead of allocating.
    info.mem->max_memory_to_use = (long)kJpegMemoryLimit;
}

// Reads a JPEG's size, EXIF orientation and whole-image memory; false when
// it is not readable.
bool ReadJpegHeader(FILE* file, U32& width, U32& height, int& exif, U64& wholeBytes)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Must precede jpeg_read_header, since libjpeg drops APP1 markers unless told to keep them.
    // 0xFFFF covers the longest marker there can be.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    wholeBytes = JpegWholeImageBytes(info);
    exif = 0;
    // Other data than EXIF can also sit in APP1 markers, so the search goes on until one yields an
    // orientation. The data belongs to libjpeg and is gone after jpeg_destroy_decompress.
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            const int value = LinuxFileBitmap::ReadExifOrientation(marker->data, marker->data_length);
            if (value) {
                exif = value;
                break;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return true;
}

// One decoded JPEG row (RGB, grey or Adobe's inverted CMYK) as RGBA.
void JpegRowToRGBA(const U8* in, U8* out, U32 width, U32 components, bool cmyk)
{
    for (U32 x = 0; x < width; ++x, in += components, out += 4) {
        if (cmyk) {
            // The values are stored inverted, so 255 in the fourth channel means no black and
            // leaves the colour as it is; a colour of 200 with 128 there becomes 200 * 128 / 255 =
            // 100.
            out[0] = (U8)(in[0] * in[3] / 255);
            out[1] = (U8)(in[1] * in[3] / 255);
            out[2] = (U8)(in[2] * in[3] / 255);
        } else if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        out[3] = 255;
    }
}

// RGBA (alpha 255) pixels of a JPEG, malloc'ed; null on failure.
U8* DecodeJpeg(FILE* file, U32 width, U32 height)
{
    jpeg_decompress_struct info;
    JpegError error;
    // Volatile because both are assigned after setjmp: otherwise their values would be
    // indeterminate in the error branch, which frees them. Null until allocated, so that branch
    // can run at any stage.
    U8* volatile pixels = nullptr;
    U8* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        free(row);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    LimitJpegMemory(info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg does not convert CMYK to RGB. It is asked for CMYK here, which it can also make from
    // YCCK, and JpegRowToRGBA does the rest.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    // The file is opened anew for each decode and may have changed since its header was read. The
    // caller takes the buffer to be width x height, so another size counts as a failure.
    if (info.output_width != width || info.output_height != height) {
        longjmp(error.jump, 1);
    }
    const U32 components = (U32)info.output_components;
    pixels = static_cast<U8*>(malloc((size_t)width * height * 4));
    row = static_cast<U8*>(malloc((size_t)width * components));
    if (!pixels || !row) {
        longjmp(error.jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        // Taken before jpeg_read_scanlines, which advances output_scanline.
        const U32 y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        JpegRowToRGBA(row, pixels + (size_t)y * width * 4, width, components, cmyk);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(row);
    return pixels;
}

// The pixels of a JPEG reduced to dw x dh as it is decoded: libjpeg's DCT
// scaling takes the largest power-of-two reduction (to 1/8) that keeps at
// least dw x dh, and its rows are box-filtered into the target.
U8* DecodeJpegReduced(FILE* file, U32 width, U32 height, U32 dw, U32 dh)
{
    jpeg_decompress_struct info;
    JpegError error;
    U8* volatile row = nullptr;
    U8* volatile rgba = nullptr;
    // Held by pointer, not as a local object, because longjmp would skip its destructor and leak
    // the tables and the target.
    RowReducer* volatile reducer = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        free(row);
        free(rgba);
        delete reducer;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    LimitJpegMemory(info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width != width || info.image_height != height) {
        longjmp(error.jump, 1);
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    U32 denom = 8;
    // Division rounds up, as libjpeg does for its output size. For 4000 x 3000 to 700 x 525, 1/8
    // gives 500 x 375, too small, and 1/4 gives 1000 x 750, which is kept; the reducer then takes
    // 1000 x 750 to 700 x 525.
    while (denom > 1 && ((width + denom - 1) / denom < dw || (height + denom - 1) / denom < dh)) {
        denom /= 2;
    }
    info.scale_num = 1;
    info.scale_denom = denom;
    jpeg_start_decompress(&info);
    const U32 ow = info.output_width;
    const U32 oh = info.output_height;
    // RowReducer needs a source at least as large as its target, so the size libjpeg really chose
    // is checked before the tables are built from it.
    if (ow < dw || oh < dh || ow > width || oh > height) {
        longjmp(error.jump, 1);
    }
    const U32 components = (U32)info.output_components;
    row = static_cast<U8*>(malloc((size_t)ow * components));
    rgba = static_cast<U8*>(malloc((size_t)ow * 4));
    reducer = new RowReducer(ow, oh, dw, dh, false);
    if (!row || !rgba || !reducer->Ok()) {
        longjmp(error.jump, 1);
    }
    while (info.output_scanline < oh) {
        const U32 y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        JpegRowToRGBA(row, rgba, ow, components, cmyk);
        reducer->AddRow(y, rgba, ow);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // No libjpeg call may follow: an error after this point would jump to the branch above, which
    // knows nothing of the pixels taken out of the reducer.
    U8* pixels = reducer->Finish();
    delete reducer;
    free(row);
    free(rgba);
    return pixels;
}

// Uses libpng's simplified reader, which reports errors by its return value, so no setjmp is
// needed here. Width and height are left untouched on failure.
bool ReadPngHeader(const char* path, U32& width, U32& height)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        return false;
    }
    width = image.width;
    height = image.height;
    // Needed because the read is abandoned after the header; otherwise png_image_finish_read would
    // release this state.
    png_image_free(&image);
    return true;
}

// RGBA (not premultiplied) pixels of a PNG, malloc'ed; null on failure.
U8* DecodePng(const char* path, U32 width, U32 height)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        return nullptr;
    }
    if (image.width != width || image.height != height) {
        png_image_free(&image);
        return nullptr;
    }
    // Set before PNG_IMAGE_SIZE is used, since the macro computes the bytes from the format;
    // libpng converts palette, grey and 16-bit images to it.
    image.format = PNG_FORMAT_RGBA;
    U8* pixels = static_cast<U8*>(malloc(PNG_IMAGE_SIZE(image)));
    if (!pixels || !png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        free(pixels);
        return nullptr;
    }
    return pixels;
}

void Premultiply(U8* pixels, size_t count);

// libpng does not allow its error function to return. This jumps to the setjmp in
// DecodePngReduced, which must already have been reached.
void PngErrorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngSilence(png_structp, png_const_charp) {}

// The pixels of a PNG reduced to dw x dh (premultiplied) as it is read: each
// row becomes r, g, b, a, is premultiplied and box-filtered into the target;
// an interlaced image's passes are added where their pixels lie.
U8* DecodePngReduced(const char* path, U32 width, U32 height, U32 dw, U32 dh)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorExit, PngSilence);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    U8* volatile row = nullptr;
    RowReducer* volatile reducer = nullptr;
    U8* pixels = nullptr;
    // A null info covers the failure of either create call. It is handled apart because the jump
    // buffer is not set yet.
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        fclose(file);
        return nullptr;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        free(row);
        delete reducer;
        return nullptr;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) {
        png_longjmp(png, 1);
    }
    const int depth = png_get_bit_depth(png, info);
    // As the whole-image reader: sRGB output; 16-bit data without gamma
    // information is taken as linear.
    png_set_gamma(png, PNG_DEFAULT_sRGB, depth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    // These turn every colour type into 8-bit r, g, b, a: palettes, low bit depths and
    // transparency chunks are expanded, 16 bits become 8, grey becomes three channels, and an
    // image without alpha gets 255.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Makes the requested conversions count in the info, so that the row size tested next is the
    // one png_read_row will write. A row longer than width * 4 would overrun the buffer.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 4) {
        png_longjmp(png, 1);
    }
    row = static_cast<U8*>(malloc((size_t)width * 4));
    reducer = new RowReducer(width, height, dw, dh, interlaced);
    if (!row || !reducer->Ok()) {
        png_longjmp(png, 1);
    }
    // Without interlace handling libpng gives each pass's rows as they are.
    const int passes = interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const U32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const U32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        // Small images have empty passes: at a width of 4 or less the second pass, which starts at
        // column 4, has no pixels. libpng delivers no rows for such a pass, so a read here would
        // take a row of the next one.
        if (columns == 0 || rows == 0) {
            continue;
        }
        for (U32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            // Done before averaging, as Bits does for a whole image, so that the colour of
            // transparent pixels does not bleed into the mean.
            Premultiply(row, columns);
            if (interlaced) {
                // Places a pass's packed pixels at their true columns. In the second pass the
                // first column is 4 and the step 8, so the pixels go to columns 4, 12, 20 and so
                // on; the row number is mapped likewise.
                reducer->AddRow(PNG_ROW_FROM_PASS_ROW(r, pass), row, columns, PNG_COL_FROM_PASS_COL(0, pass),
                                1u << PNG_PASS_COL_SHIFT(pass));
            } else {
                reducer->AddRow(r, row, columns);
            }
        }
    }
    // Reads the rest of the file, and can still fail and discard the result; for that reason
    // Finish comes after it.
    png_read_end(png, nullptr);
    pixels = reducer->Finish();
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    free(row);
    delete reducer;
    return pixels;
}

void Premultiply(U8* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const U32 a = pixels[3];
        if (a != 255) {
            // Adding 127 rounds to nearest: 200 at alpha 128 is (25600 + 127) / 255 = 100. Alpha 0
            // gives 0, and alpha 255 is skipped as it would change nothing.
            pixels[0] = (U8)((pixels[0] * a + 127) / 255);
            pixels[1] = (U8)((pixels[1] * a + 127) / 255);
            pixels[2] = (U8)((pixels[2] * a + 127) / 255);
        }
    }
}

// Area-averaging reduction of 4-byte pixels from w x h to dw x dh.
U8* Downscale(const U8* pixels, U32 w, U32 h, U32 dw, U32 dh)
{
    // The source stays the caller's to free, and the result is a new buffer.
    U8* out = static_cast<U8*>(malloc((size_t)dw * dh * 4));
    if (!out) {
        return nullptr;
    }
    for (U32 dy = 0; dy < dh; ++dy) {
        const U32 y0 = (U32)((U64)dy * h / dh);
        U32 y1 = (U32)((U64)(dy + 1) * h / dh);
        // Keeps at least one source row in the box, so n below cannot be 0 even when the target
        // has more rows than the source; the columns are treated the same.
        y1 = std::max(y1, y0 + 1);
        for (U32 dx = 0; dx < dw; ++dx) {
            const U32 x0 = (U32)((U64)dx * w / dw);
            U32 x1 = (U32)((U64)(dx + 1) * w / dw);
            x1 = std::max(x1, x0 + 1);
            U32 sum[4] = {0, 0, 0, 0};
            for (U32 y = y0; y < y1; ++y) {
                const U8* p = pixels + ((size_t)y * w + x0) * 4;
                for (U32 x = x0; x < x1; ++x, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
            const U32 n = (x1 - x0) * (y1 - y0);
            U8* d = out + ((size_t)dy * dw + dx) * 4;
            for (int c = 0; c < 4; ++c) {
                d[c] = (U8)((sum[c] + n / 2) / n);
            }
        }
    }
    return out;
}

// Only the last three characters count, in either case; LinuxSaveBitmap writes JPEG for any other
// ending.
bool EndsWithPng(const char* path)
{
    const size_t n = strlen(path);
    if (n < 3) {
        return false;
    }
    std::string tail(path + n - 3);
    for (char& c : tail) {
        c = (char)tolower((unsigned char)c);
    }
    return tail == "png";
}

// Alpha is dropped, not blended. The file stays open and the caller's to close, after failure too;
// a failure can leave part of an image in it.
bool WriteJpeg(FILE* file, const U8* rgba, U32 width, U32 height, float quality)
{
    jpeg_compress_struct info;
    JpegError error;
    U8* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        free(row);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Depends on in_color_space, so that must be set first, and it resets the quality, so
    // jpeg_set_quality must follow.
    jpeg_set_defaults(&info);
    const float q = quality < 0.0f ? 0.0f : (quality > 1.0f ? 1.0f : quality);
    // Quality is clamped to 0..1 and mapped to libjpeg's 0..100 with rounding: 0.5 becomes 50.
    jpeg_set_quality(&info, (int)(q * 100.0f + 0.5f), TRUE);
    jpeg_start_compress(&info, TRUE);
    row = static_cast<U8*>(malloc((size_t)width * 3));
    if (!row) {
        longjmp(error.jump, 1);
    }
    while (info.next_scanline < height) {
        const U8* in = rgba + (size_t)info.next_scanline * width * 4;
        for (U32 x = 0; x < width; ++x) {
            row[3 * x] = in[4 * x];
            row[3 * x + 1] = in[4 * x + 1];
            row[3 * x + 2] = in[4 * x + 2];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(row);
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
// Rotation

U8* LinuxRotatePixels(const U8* pixels, U32& width, U32& height, U32 bpp, int degrees)
{
    // The input is not changed and stays the caller's. Width and height are replaced by those of
    // the result, but only on success; after a null return they still describe the input.
    const U32 w = width;
    const U32 h = height;
    const bool quarter = degrees == 90 || degrees == -90;
    const U32 dw = quarter ? h : w;
    const U32 dh = quarter ? w : h;
    U8* out = static_cast<U8*>(malloc((size_t)w * h * bpp));
    if (!out) {
        return nullptr;
    }
    for (U32 dy = 0; dy < dh; ++dy) {
        for (U32 dx = 0; dx < dw; ++dx) {
            U32 sx, sy;
            // Works backwards from each target pixel to its source. With w = 3 and h = 2, target
            // (0, 0) takes source (0, 1): the bottom left corner moves to the top left. An angle
            // other than the four handled gives a plain copy.
            if (degrees == 90) {  // clockwise
                sx = dy;
                sy = h - 1 - dx;
            } else if (degrees == -90) {
                sx = w - 1 - dy;
                sy = dx;
            } else if (degrees == 180 || degrees == -180) {
                sx = w - 1 - dx;
                sy = h - 1 - dy;
            } else {
                sx = dx;
                sy = dy;
            }
            memcpy(out + ((size_t)dy * dw + dx) * bpp, pixels + ((size_t)sy * w + sx) * bpp, bpp);
        }
    }
    width = dw;
    height = dh;
    return out;
}

// ----------------------------------------------------------------------------
// LinuxFileBitmap

LinuxFileBitmap::LinuxFileBitmap(const char* path, bool isMask, int screenWidth, int screenHeight, int maxTextureSize)
    : fPath(path ? path : ""),
      fImageWidth(0),
      fImageHeight(0),
      fScreenWidth(screenWidth),
      fScreenHeight(screenHeight),
      fMaxTextureSize(maxTextureSize),
      fScale(-1.0f),
      fOrientationCode(kUpright),
      fMirror(kNoMirror),
      fProperties(kPropertyPassThrough),
      fIsMask(isMask),
      fIsJpeg(false),
      fBits(nullptr)
{
    // A file that cannot be opened or read, or is neither PNG nor JPEG, leaves the size at 0 x 0;
    // the constructor has no other way to report it.
    FILE* file = fopen(fPath.c_str(), "rb");
    if (!file) {
        return;
    }
    U32 w = 0, h = 0;
    U64 wholeBytes = 0;
    if (IsPngFile(file)) {
        if (!ReadPngHeader(fPath.c_str(), w, h)) {
            w = h = 0;
        }
    } else if (IsJpegFile(file)) {
        int exif = 0;
        if (ReadJpegHeader(file, w, h, exif, wholeBytes)) {
            fIsJpeg = true;
            fOrientationCode = (U8)OrientationCodeForExif(exif);
            fMirror = (U8)MirrorForExif(exif);
        } else {
            w = h = 0;
        }
    }
    fclose(file);
    // Refused before anything of the size the header claims is allocated.
    if ((U64)w * h > kMaxPixels) {
        Vex_SystemLog("WARNING: image '%s' is %lu x %lu pixels, more than the limit of %llu pixels: it is not "
                      "loaded\n",
                      fPath.c_str(), (unsigned long)w, (unsigned long)h, (unsigned long long)kMaxPixels);
        w = h = 0;
    } else if (wholeBytes > kJpegMemoryLimit) {
        Vex_SystemLog("WARNING: image '%s' (a progressive JPEG of %lu x %lu pixels) needs more than %lu MB to "
                      "decode: it is not loaded\n",
                      fPath.c_str(), (unsigned long)w, (unsigned long)h, (unsigned long)(kJpegMemoryLimit >> 20));
        w = h = 0;
    }
    fImageWidth = w;
    fImageHeight = h;
    // The scale is derived from the stored size, so it comes after the two assignments. Without an
    // image it keeps -1, which means no scaling.
    if (HasImage()) {
        CalculateScale();
    }
}

LinuxFileBitmap::~LinuxFileBitmap()
{
    free(fBits);
}

// Goes together with MirrorForExif: Bits mirrors first and turns second, and the two tables hold
// only for that order. For value 5, mirroring the rows and then turning clockwise moves pixel (x,
// y) to (y, x), the transposition EXIF means by it.
int LinuxFileBitmap::OrientationCodeForExif(int exif)
{
    switch (exif) {
    case 3:
    case 4: return kUpsideDown;
    case 5:
    case 6: return kQuarterClockwise;
    case 7:
    case 8: return kQuarterCounterClockwise;
    default: return kUpright;
    }
}

// Values 1, 3, 6 and 8 are pure turns. Value 4, a flip from top to bottom, is made of mirrored
// columns and a half turn.
LinuxFileBitmap::Mirror LinuxFileBitmap::MirrorForExif(int exif)
{
    switch (exif) {
    case 2:
    case 4: return kMirrorColumns;
    case 5:
    case 7: return kMirrorRows;
    default: return kNoMirror;
    }
}

// Flips w x h pixels of bpp bytes in place, left to right or top to bottom.
static void MirrorPixels(U8* pixels, U32 w, U32 h, U32 bpp, LinuxFileBitmap::Mirror mirror)
{
    // Half the width is enough, as each swap settles two columns; in a row of 5, columns 0 and 4
    // and then 1 and 3 are swapped and the middle one stays. The rows below work alike.
    if (mirror == LinuxFileBitmap::kMirrorColumns) {
        for (U32 y = 0; y < h; ++y) {
            U8* row = pixels + (size_t)y * w * bpp;
            for (U32 x = 0; x < w / 2; ++x) {
                std::swap_ranges(row + (size_t)x * bpp, row + (size_t)(x + 1) * bpp, row + (size_t)(w - 1 - x) * bpp);
            }
        }
    } else if (mirror == LinuxFileBitmap::kMirrorRows) {
        const size_t stride = (size_t)w * bpp;
        for (U32 y = 0; y < h / 2; ++y) {
            std::swap_ranges(pixels + y * stride, pixels + (y + 1) * stride, pixels + (size_t)(h - 1 - y) * stride);
        }
    }
}

// Walks the first directory of the TIFF block inside an EXIF marker. The result is 1 to 8, or 0
// when the tag is missing, out of range or the data is malformed. The least size is 14: 6 bytes of
// prefix and 8 of TIFF header.
int LinuxFileBitmap::ReadExifOrientation(const U8* data, size_t size)
{
    if (!data || size < 14 || memcmp(data, "Exif\0\0", 6) != 0) {
        return 0;
    }
    const U8* tiff = data + 6;
    const size_t n = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        little = true;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        little = false;
    } else {
        return 0;
    }
    // Neither reader checks bounds; the caller must have made sure that the bytes at that offset
    // lie within n.
    auto u16 = [&](size_t at) -> U32 {
        return little ? (U32)(tiff[at] | (tiff[at + 1] << 8)) : (U32)((tiff[at] << 8) | tiff[at + 1]);
    };
    auto u32 = [&](size_t at) -> U32 {
        return little ? (U32)tiff[at] | ((U32)tiff[at + 1] << 8) | ((U32)tiff[at + 2] << 16) | ((U32)tiff[at + 3] << 24)
                      : ((U32)tiff[at] << 24) | ((U32)tiff[at + 1] << 16) | ((U32)tiff[at + 2] << 8) | (U32)tiff[at + 3];
    };
    if (u16(2) != 42) {
        return 0;
    }
    // Offsets count from the TIFF header, not from the start of the marker. This one comes from
    // the file, so it is checked against n before the entry count is read.
    const size_t ifd = u32(4);
    if (ifd + 2 > n) {
        return 0;
    }
    const U32 count = u16(ifd);
    for (U32 i = 0; i < count; ++i) {
        // Entries are 12 bytes each, after the 2-byte count. A count larger than the data ends the
        // search at the first entry that does not fit.
        const size_t entry = ifd + 2 + (size_t)i * 12;
        if (entry + 12 > n) {
            return 0;
        }
        // The orientation tag with type 3, a 16-bit value. Such a value sits at the start of the
        // 4-byte value field in both byte orders, so reading two bytes at entry + 8 is right for
        // either.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const U32 value = u16(entry + 8);
            return (value >= 1 && value <= 8) ? (int)value : 0;
        }
    }
    return 0;
}

// Returns the factor that fits the image into a box while keeping its proportions, or -1 when it
// fits already; it does not enlarge. The box is the texture limit for full resolution, else the
// screen's size taken to powers of two and capped at that limit.
float LinuxFileBitmap::CalculateScale(U32 width, U32 height, bool fullResolution, int screenWidth, int screenHeight,
                                      int maxTextureSize)
{
    if (width == 0 || height == 0) {
        return -1.0f;
    }
    const U32 M = (U32)(maxTextureSize > 0 ? maxTextureSize : 1024);
    U32 boxWidth, boxHeight;
    if (fullResolution) {
        if (width <= M && height <= M) {
            return -1.0f;
        }
        Vex_SystemLog("WARNING: Image size (%ld,%ld) exceeds max texture dimension (%ld). Image will be resized to "
                      "fit.\n",
                      (long)width, (long)height, (long)M);
        boxWidth = boxHeight = M;
    } else if (screenWidth > 0 && screenHeight > 0) {
        boxWidth = std::min(Vex_NextPowerOf2((U32)screenWidth), M);
        boxHeight = std::min(Vex_NextPowerOf2((U32)screenHeight), M);
    } else {
        boxWidth = std::min(width, M);
        boxHeight = std::min(height, M);
    }
    const bool portrait = width <= height;
    // The box is turned to the image's orientation, so that a landscape image is not squeezed into
    // a portrait box. An image of 2000 x 1000 and a box of 512 x 1024 give a box of 1024 x 512 and
    // a scale of 0.512; unturned, it would be 0.256.
    if (portrait != (boxWidth <= boxHeight)) {
        std::swap(boxWidth, boxHeight);
    }
    if (width <= boxWidth && height <= boxHeight) {
        return -1.0f;
    }
    return std::min((float)boxWidth / (float)width, (float)boxHeight / (float)height);
}

void LinuxFileBitmap::CalculateScale()
{
    // The limit given to the constructor wins; the renderer is asked only when that one is not
    // positive.
    const int M = fMaxTextureSize > 0 ? fMaxTextureSize : (int)Renderer::GetMaxTextureSize();
    fScale = CalculateScale(fImageWidth, fImageHeight, IsProperty(kIsBitsFullResolution), fScreenWidth, fScreenHeight,
                            M);
}

// The pass-through bit is masked out and cannot be changed here. Pixels already decoded are
// dropped when a bit that shapes them changes, so the next Bits call makes them anew; full
// resolution also alters the scale. Setting a property to the value it has keeps the pixels.
void LinuxFileBitmap::SetProperty(U32 mask, bool value)
{
    mask &= ~(U32)kPropertyPassThrough;
    const U8 before = fProperties;
    fProperties = value ? (U8)(fProperties | mask) : (U8)(fProperties & ~mask);
    if ((mask & kIsBitsFullResolution) && before != fProperties && HasImage()) {
        FreeBits();
        CalculateScale();
    } else if ((mask & kIsBitsAutoRotated) && before != fProperties) {
        FreeBits();
    }
}

// The size after scaling, before any turn. The fraction is cut off: 4095 at a scale of 0.5 is
// 2047. Bits takes its target size from here, so the rounding lives in one place.
U32 LinuxFileBitmap::StoredWidth() const
{
    return fScale > 0.0f ? (U32)((float)fImageWidth * fScale) : fImageWidth;
}

U32 LinuxFileBitmap::StoredHeight() const
{
    return fScale > 0.0f ? (U32)((float)fImageHeight * fScale) : fImageHeight;
}

// Degrees in the convention of LinuxRotatePixels, positive clockwise, that bring the stored image
// upright.
int LinuxFileBitmap::OrientationAngle() const
{
    switch (fOrientationCode) {
    case kQuarterClockwise: return 90;
    case kQuarterCounterClockwise: return -90;
    case kUpsideDown: return 180;
    default: return 0;
    }
}

bool LinuxFileBitmap::IsQuarterTurn() const
{
    const int angle = OrientationAngle();
    return angle == 90 || angle == -90;
}

U32 LinuxFileBitmap::UprightWidth() const
{
    return IsQuarterTurn() ? StoredHeight() : StoredWidth();
}

U32 LinuxFileBitmap::UprightHeight() const
{
    return IsQuarterTurn() ? StoredWidth() : StoredHeight();
}

// Follows the auto-rotate property because Bits turns the pixels only when it is set. A stored
// size of 2048 x 1536 with a quarter turn is reported as 1536 x 2048 with the property and
// unchanged without it. Mirroring does not affect the size.
U32 LinuxFileBitmap::Width() const
{
    return IsProperty(kIsBitsAutoRotated) ? UprightWidth() : StoredWidth();
}

U32 LinuxFileBitmap::Height() const
{
    return IsProperty(kIsBitsAutoRotated) ? UprightHeight() : StoredHeight();
}

// Gives the whole image at its full size, in the file's own orientation, in a buffer the caller
// frees. JPEG pixels are opaque, so only PNG pixels need premultiplying.
U8* LinuxFileBitmap::Decode() const
{
    FILE* file = fopen(fPath.c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    U8* pixels = nullptr;
    if (fIsJpeg) {
        pixels = DecodeJpeg(file, fImageWidth, fImageHeight);
        fclose(file);
    } else {
        fclose(file);
        pixels = DecodePng(fPath.c_str(), fImageWidth, fImageHeight);
        if (pixels) {
            Premultiply(pixels, (size_t)fImageWidth * fImageHeight);
        }
    }
    return pixels;
}

// The limit is shared by all bitmaps and affects later decodes only, not pixels already held. The
// old value is returned so that a caller can put it back.
size_t LinuxFileBitmap::SetWholeDecodeLimit(size_t bytes)
{
    const size_t before = sWholeDecodeLimit;
    sWholeDecodeLimit = bytes;
    return before;
}

// Yields what Decode followed by Downscale would yield in kind: PNG rows are premultiplied inside
// the reader and JPEG is opaque, so Bits can go on the same way with either result.
U8* LinuxFileBitmap::DecodeReduced(U32 dw, U32 dh) const
{
    if (!fIsJpeg) {
        return DecodePngReduced(fPath.c_str(), fImageWidth, fImageHeight, dw, dh);
    }
    FILE* file = fopen(fPath.c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    U8* pixels = DecodeJpegReduced(file, fImageWidth, fImageHeight, dw, dh);
    fclose(file);
    return pixels;
}

// The buffer remains the bitmap's own and is valid until FreeBits, a property change that drops
// it, or destruction. A failure returns null and caches nothing, so the next call tries again. The
// allocator is not used.
const void* LinuxFileBitmap::Bits(Vex_Allocator*) const
{
    if (fBits || !HasImage()) {
        return fBits;
    }
    U32 w = fImageWidth;
    U32 h = fImageHeight;
    U8* pixels = nullptr;
    if (fScale > 0.0f) {
        // Truncation can give 0 for a very thin image, such as a width of 3 at a scale of 0.25; at
        // least one column and one row are kept so that there is a target to fill.
        const U32 dw = std::max<U32>(StoredWidth(), 1);
        const U32 dh = std::max<U32>(StoredHeight(), 1);
        // At the initial limit, 4096 x 4096 pixels take exactly 67,108,864 bytes and are still
        // decoded whole, while 5000 x 4000 take 80,000,000 and are reduced row by row. RowReducer
        // cannot enlarge, hence the size tests.
        if (dw <= w && dh <= h && (U64)w * h * 4 > sWholeDecodeLimit) {
            // Only the kept size is ever held.
            pixels = DecodeReduced(dw, dh);
        } else if (U8* whole = Decode()) {
            pixels = Downscale(whole, w, h, dw, dh);
            free(whole);
        }
        w = dw;
        h = dh;
    } else {
        pixels = Decode();
    }
    if (!pixels) {
        return nullptr;
    }
    // Runs after scaling, on fewer pixels, and before the turn, as the EXIF tables require. It
    // does not depend on the auto-rotate property.
    MirrorPixels(pixels, w, h, 4, (Mirror)fMirror);
    if (IsProperty(kIsBitsAutoRotated) && OrientationAngle() != 0) {
        // Swaps w and h through its reference parameters on a quarter turn. The unturned pixels
        // are freed whether or not this succeeds.
        U8* turned = LinuxRotatePixels(pixels, w, h, 4, OrientationAngle());
        free(pixels);
        if (!turned) {
            return nullptr;
        }
        pixels = turned;
    }
    if (fIsMask) {
        // The luminance of the image over black.
        const size_t count = (size_t)w * h;
        // malloc(0) may return null, which would look like a failure, so at least one byte is
        // asked for.
        U8* gray = static_cast<U8*>(malloc(count ? count : 1));
        if (!gray) {
            free(pixels);
            return nullptr;
        }
        for (size_t i = 0; i < count; ++i) {
            const U8* p = pixels + 4 * i;
            // The weights add up to 256, so the shift by 8 divides by their sum and 128 rounds:
            // white gives (255 * 256 + 128) >> 8 = 255. The colours are premultiplied, so
            // transparent parts count as black.
            gray[i] = (U8)((p[0] * 77u + p[1] * 150u + p[2] * 29u + 128u) >> 8);
        }
        free(pixels);
        pixels = gray;
    }
    fBits = pixels;
    return fBits;
}

// Pointers returned by Bits are invalid from here on. Resetting to null makes the next Bits call
// decode again and keeps the destructor from freeing twice.
void LinuxFileBitmap::FreeBits() const
{
    free(fBits);
    fBits = nullptr;
}

// ----------------------------------------------------------------------------
// Saving

bool LinuxSaveBitmap(const PlatformBitmap& bitmap, Vex_Allocator* allocator, const char* path, float quality)
{
    // True only when the complete picture is in place under path. Quality applies to JPEG alone.
    if (!path || !*path) {
        return false;
    }
    const U8* bits = static_cast<const U8*>(bitmap.Bits(allocator));
    U32 width = bitmap.Width();
    U32 height = bitmap.Height();
    const int format = bitmap.GetFormat();
    const U32 bpp = PlatformBitmap::BytesPerPixel(format);
    // FreeBits is called on this way out too, as on the others after Bits, so that the bitmap does
    // not keep its pixels because of a failed save.
    if (!bits || width == 0 || height == 0 || bpp == 0) {
        bitmap.FreeBits();
        return false;
    }

    // Everything becomes r, g, b, a.
    const size_t count = (size_t)width * height;
    U8* rgba = static_cast<U8*>(malloc(count * 4));
    if (!rgba) {
        bitmap.FreeBits();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const U8* s = bits + i * bpp;
        U8* d = rgba + i * 4;
        // Puts the bytes of each format in order: kARGB has alpha first, so r comes from byte 1,
        // while kBGRA has blue first, so r comes from byte 2. Formats without alpha get 255, and
        // the remaining case copies four bytes as they are.
        switch (format) {
        case PlatformBitmap::kMask: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case PlatformBitmap::kRGB: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
        case PlatformBitmap::kARGB: d[0] = s[1]; d[1] = s[2]; d[2] = s[3]; d[3] = s[0]; break;
        case PlatformBitmap::kBGRA: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
        case PlatformBitmap::kLuminanceAlpha: d[0] = d[1] = d[2] = s[0]; d[3] = s[1]; break;
        default: memcpy(d, s, 4); break;
        }
    }
    bitmap.FreeBits();

    // The buffer holds the pixels as Bits gave them. The turn happens on the copy, which leaves
    // the bitmap as it was, and updates width and height for the encoders below.
    const int angle = bitmap.DegreesToUpright();
    if (angle != 0) {
        U8* turned = LinuxRotatePixels(rgba, width, height, 4, angle);
        free(rgba);
        if (!turned) {
            return false;
        }
        rgba = turned;
    }

    // Written to a new file next to the target (a unique name, never opened
    // through an existing name or link), then moved over it.
    std::string name = std::string(path) + ".partial-XXXXXX";
    // mkostemp writes the chosen letters over the X's in name, so name is the real file name
    // afterwards. Being in the target's directory, the file is on the same file system, which
    // rename needs.
    const int fd = mkostemp(&name[0], O_CLOEXEC);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    // fclose will close the descriptor once fdopen has succeeded; without a FILE it must be closed
    // here. The empty file is removed at the end, since ok stays false.
    if (!file && fd >= 0) {
        close(fd);
    }
    const std::string temporary = fd >= 0 ? name : std::string();
    bool ok = false;
    if (file && EndsWithPng(path)) {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGBA;
        ok = png_image_write_to_stdio(&image, file, 0, rgba, 0, nullptr) != 0;
        png_image_free(&image);
    } else if (file) {
        ok = WriteJpeg(file, rgba, width, height, quality);
    }
    if (file) {
        // mkostemp makes the file 0600; a saved picture is readable as before.
        ok = fchmod(fileno(file), 0644) == 0 && ok;
        // Buffered data may be written only now, so a full disk can show up here first. The call
        // stands before && so that the file is closed even when encoding has failed.
        ok = (fclose(file) == 0) && ok;
    }
    free(rgba);
    if (temporary.empty()) {
        return false;
    }
    if (ok) {
        // Replaces an existing target in one step: a reader finds the old picture or the new one,
        // not half of one. Until this succeeds the old picture is untouched.
        ok = rename(temporary.c_str(), path) == 0;
    }
    if (!ok) {
        remove(temporary.c_str());
    }
    return ok;
}

} // namespace Vex
