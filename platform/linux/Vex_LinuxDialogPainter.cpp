/*
 * Draws filled rectangles, text, images and a spinner with OpenGL ES, in pixel coordinates that
 * start at the top left corner. Drawing belongs between Begin, which saves the caller's GL state
 * and sets up its own, and End, which puts the saved state back. The shapes share one shader
 * program, built on the first Begin; if that fails, the draw calls do nothing. Measure and
 * DrawText share a cache of text bitmaps, whose textures are made at the first draw.
 */
#include "Vex_LinuxDialogPainter.h"

#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"

#include "Vex_Console.h"
#include "Vex_RenderWorker.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace Vex {

namespace {

// Maps pixels to clip space and turns y around. On an 800 by 600 screen (0, 0) becomes (-1, 1),
// the top left, and (400, 300) becomes the centre, (0, 0).
const char kVertexShader[] =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform vec2 u_screen;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_texCoord = a_texCoord;\n"
    "    vec2 p = a_position / u_screen * 2.0 - 1.0;\n"
    "    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);\n"
    "}\n";

// u_textured picks the mode: 0 fills with u_color, 1 uses the texture's alpha as coverage for
// text, 2 shows the texture's own colours and takes only alpha from u_color. The thresholds sit
// halfway between these values.
const char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform vec4 u_color;\n"
    "uniform float u_textured;\n"
    "uniform sampler2D u_sampler;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    vec4 t = texture2D(u_sampler, v_texCoord);\n"
    "    if (u_textured > 1.5) {\n"
    "        gl_FragColor = vec4(t.rgb, t.a * u_color.a);\n"
    "    } else {\n"
    "        float coverage = u_textured > 0.5 ? t.a : 1.0;\n"
    "        gl_FragColor = vec4(u_color.rgb, u_color.a * coverage);\n"
    "    }\n"
    "}\n";

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        Vex_Printf("ERROR: the dialog shader does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// One cached text. Width and height stay 0 when the text is empty or no font was found. The
// texture is not freed with the entry, so code that drops entries has to delete it first.
struct LinuxDialogPainter::TextEntry {
    std::unique_ptr<LinuxTextBitmap> bitmap;
    GLuint texture = 0;
    float width = 0;
    float height = 0;
};

LinuxDialogPainter::LinuxDialogPainter()
    : fProgram(0), fPosition(-1), fTexCoord(-1), fScreen(-1), fColor(-1), fTextured(-1), fSampler(-1), fWidth(0),
      fHeight(0), fFrame(0), fFailed(false), fSavedProgram(0), fSavedTexture(0), fSavedActiveTexture(0),
      fSavedArrayBuffer(0), fSavedUnpack(4), fSavedViewport{0, 0, 0, 0}, fSavedBlendSrcRGB(0), fSavedBlendDstRGB(0),
      fSavedBlendSrcAlpha(0), fSavedBlendDstAlpha(0), fSavedBlend(false), fSavedScissor(false), fImageTexture(0)
{
}

LinuxDialogPainter::~LinuxDialogPainter()
{
    if (!fTexts.empty() || fImageTexture || fProgram) {
        RenderWorker::ClaimContext();
    }
    for (auto& entry : fTexts) {
        if (entry.second->texture) {
            glDeleteTextures(1, &entry.second->texture);
        }
    }
    if (fImageTexture) {
        glDeleteTextures(1, &fImageTexture);
    }
    if (fProgram) {
        glDeleteProgram(fProgram);
    }
}

LinuxDialogPainter::TextEntry& LinuxDialogPainter::Text(const std::string& text, bool bold, float size, float wrap)
{
    const Key key(text, bold, size, wrap);
    auto found = fTexts.find(key);
    if (found != fTexts.end()) {
        return *found->second;
    }
    // Emptied as a whole: with 65 entries held, the next new text clears them all. References
    // returned earlier then dangle, so no caller may keep one across another call.
    if (fTexts.size() > 64) {
        // Also reached when a dialog is laid out between frames.
        RenderWorker::ClaimContext();
        for (auto& entry : fTexts) {
            if (entry.second->texture) {
                glDeleteTextures(1, &entry.second->texture);
            }
        }
        fTexts.clear();
    }
    std::unique_ptr<TextEntry> entry(new TextEntry());
    std::unique_ptr<LinuxFont> font(LinuxFont::NewStandard(bold ? LinuxFont::kBoldSystemFont : LinuxFont::kSystemFont,
                                                          size));
    if (font && !text.empty()) {
        entry->bitmap.reset(new LinuxTextBitmap(text.c_str(), *font, wrap > 0 ? "center" : "left", wrap > 0 ? wrap : 0,
                                                0, 4096));
        entry->width = (float)entry->bitmap->Width();
        entry->height = (float)entry->bitmap->Height();
    }
    TextEntry& result = *entry;
    fTexts[key] = std::move(entry);
    return result;
}

void LinuxDialogPainter::Measure(const std::string& text, bool bold, float size, float wrap, float& width,
                                 float& height)
{
    // Needs no shader program, so a layout can be measured before the first Begin. DrawText finds
    // the same entry when given the same text, weight, size and wrap.
    TextEntry& entry = Text(text, bold, size, wrap);
    width = entry.width;
    height = entry.height;
}

bool LinuxDialogPainter::EnsureProgram()
{
    // One attempt only: after a failure, fFailed prevents a new compile and error message on each
    // frame.
    if (fProgram || fFailed) {
        return fProgram != 0;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        fFailed = true;
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at link time, so they are bound before it; the drawing methods rely on
    // 0 and 1.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Vex_Printf("ERROR: the dialog shader does not link");
        glDeleteProgram(program);
        fFailed = true;
        return false;
    }
    fProgram = program;
    fPosition = 0;
    fTexCoord = 1;
    fScreen = glGetUniformLocation(program, "u_screen");
    fColor = glGetUniformLocation(program, "u_color");
    fTextured = glGetUniformLocation(program, "u_textured");
    fSampler = glGetUniformLocation(program, "u_sampler");
    return true;
}

void LinuxDialogPainter::Begin(int width, int height)
{
    fWidth = width;
    fHeight = height;
    ++fFrame;
    glGetIntegerv(GL_CURRENT_PROGRAM, &fSavedProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &fSavedActiveTexture);
    // The caller's active unit is saved first and then the binding of unit 0, the one unit drawn
    // with here.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &fSavedTexture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &fSavedArrayBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &fSavedUnpack);
    glGetIntegerv(GL_VIEWPORT, fSavedViewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &fSavedBlendSrcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &fSavedBlendDstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &fSavedBlendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &fSavedBlendDstAlpha);
    fSavedBlend = glIsEnabled(GL_BLEND);
    fSavedScissor = glIsEnabled(GL_SCISSOR_TEST);

    if (!EnsureProgram()) {
        return;
    }
    // The vertex pointers are addresses in client memory; with a buffer bound, GL would read them
    // as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
    // gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    glUseProgram(fProgram);
    glUniform2f(fScreen, (float)width, (float)height);
    glUniform1i(fSampler, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

void LinuxDialogPainter::End()
{
    glUseProgram((GLuint)fSavedProgram);
    // Unit 0 is still active, so its binding goes back before the caller's unit is selected.
    glBindTexture(GL_TEXTURE_2D, (GLuint)fSavedTexture);
    glActiveTexture((GLenum)fSavedActiveTexture);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)fSavedArrayBuffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, fSavedUnpack);
    glViewport(fSavedViewport[0], fSavedViewport[1], fSavedViewport[2], fSavedViewport[3]);
    glBlendFuncSeparate((GLenum)fSavedBlendSrcRGB, (GLenum)fSavedBlendDstRGB, (GLenum)fSavedBlendSrcAlpha,
                        (GLenum)fSavedBlendDstAlpha);
    if (fSavedBlend) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    if (fSavedScissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

// xy and uv hold four points in strip order, such as top left, top right, bottom left, bottom
// right. GL reads them during glDrawArrays, so arrays on the caller's stack are enough.
void LinuxDialogPainter::DrawQuad(const float* xy, const float* uv, float r, float g, float b, float a, bool textured)
{
    if (!fProgram) {
        return;
    }
    static const float kNoUV[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, xy);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv ? uv : kNoUV);
    glUniform4f(fColor, r, g, b, a);
    glUniform1f(fTextured, textured ? 1.0f : 0.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// rgba holds width * height * 4 bytes, rows from the top without gaps. One texture serves all
// calls and is uploaded anew each time.
void LinuxDialogPainter::DrawImage(const U8* rgba, int width, int height, const float corners[8], float alpha)
{
    if (!fProgram || !rgba || width <= 0 || height <= 0) {
        return;
    }
    if (!fImageTexture) {
        glGenTextures(1, &fImageTexture);
    }
    glBindTexture(GL_TEXTURE_2D, fImageTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Without mipmaps the default minifying filter would leave the texture incomplete, and GLES 2
    // needs clamping for sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    DrawTexture(fImageTexture, corners, nullptr, alpha);
}

void LinuxDialogPainter::DrawTexture(unsigned texture, const float corners[8], const float uv[8], float alpha)
{
    if (!fProgram || !texture) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    // Corners in the order top left, top right, bottom right, bottom left.
    const float xy[8] = {corners[0], corners[1], corners[2], corners[3],
                         corners[6], corners[7], corners[4], corners[5]};
    static const float kWhole[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float* u = uv ? uv : kWhole;
    // uv comes in the order of the corners and gets the same swap of the last two points, since
    // the strip needs bottom left before bottom right.
    const float strip[8] = {u[0], u[1], u[2], u[3], u[6], u[7], u[4], u[5]};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, xy);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, strip);
    glUniform4f(fColor, 1, 1, 1, alpha);
    glUniform1f(fTextured, 2.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void LinuxDialogPainter::FillRect(const Rect& rect, float r, float g, float b, float a)
{
    const float xy[8] = {rect.xMin, rect.yMin, rect.xMax, rect.yMin, rect.xMin, rect.yMax, rect.xMax, rect.yMax};
    DrawQuad(xy, nullptr, r, g, b, a, false);
}

void LinuxDialogPainter::DrawText(const std::string& text, bool bold, float size, float wrap, const Rect& rect, float r,
                                  float g, float b)
{
    if (!fProgram || text.empty() || rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    TextEntry* entry = &Text(text, bold, size, wrap);
    if (!entry->bitmap || entry->width <= 0 || entry->height <= 0) {
        return;
    }
    // The upload waits for the first draw; afterwards the bits are released, as width and height
    // are kept in the entry. Without bits the next draw tries again.
    if (!entry->texture) {
        const void* bits = entry->bitmap->Bits(nullptr);
        if (!bits) {
            return;
        }
        glGenTextures(1, &entry->texture);
        glBindTexture(GL_TEXTURE_2D, entry->texture);
        // Rows are one byte per pixel: at the default alignment of 4, a width of 5 would be read
        // as 8 bytes per row and skew the glyphs.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, (GLsizei)entry->width, (GLsizei)entry->height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, bits);
        entry->bitmap->FreeBits();
    }
    glBindTexture(GL_TEXTURE_2D, entry->texture);
    // Clipped to the rectangle: a panel too small for the message shows its first lines.
    const float w = std::min(entry->width, rect.Width());
    const float h = std::min(entry->height, rect.Height());
    const float x0 = rect.xMin, y0 = rect.yMin, x1 = x0 + w, y1 = y0 + h;
    // Texture coordinates shrink with the quad, so text is cut and not squeezed: 200 pixels in a
    // rectangle of 150 give w = 150 and u1 = 0.75.
    const float u1 = w / entry->width, v1 = h / entry->height;
    const float xy[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const float uv[8] = {0, 0, u1, 0, 0, v1, u1, v1};
    DrawQuad(xy, uv, r, g, b, 1.0f, true);
}

void LinuxDialogPainter::DrawSpinner(float cx, float cy, float radius)
{
    const int kSpokes = 12;
    // The leading spoke moves on every second Begin, so a turn takes 24 frames; frame 50 gives 25
    // % 12 = 1.
    const int lead = (int)((fFrame / 2) % kSpokes);
    const float thickness = std::max(2.0f, radius * 0.16f);
    for (int i = 0; i < kSpokes; ++i) {
        const float angle = (float)i * 6.2831853f / kSpokes;
        const float c = std::cos(angle), s = std::sin(angle);
        const float inner = radius * 0.45f, outer = radius;
        // A rectangle from inner to outer along the spoke's direction.
        const float px = -s * thickness / 2, py = c * thickness / 2;
        const float ax = cx + c * inner, ay = cy + s * inner;
        const float bx = cx + c * outer, by = cy + s * outer;
        const float xy[8] = {ax + px, ay + py, ax - px, ay - py, bx + px, by + py, bx - px, by - py};
        // Age counts spokes behind the leader, and adding kSpokes keeps the remainder from going
        // negative. With lead 1, spoke 1 has age 0 and alpha 1, spoke 0 age 1 and about 0.93,
        // spoke 2 age 11 and 0.25.
        const int age = (lead - i + kSpokes) % kSpokes;
        const float alpha = 1.0f - 0.75f * (float)age / (float)(kSpokes - 1);
        DrawQuad(xy, nullptr, 1.0f, 1.0f, 1.0f, alpha, false);
    }
}

} // namespace Vex
