/*
 * Connects the renderer to the GL context: it reports GL errors, resolves optional entry points
 * and forwards diagnostics to the console. Load() fills one static table from the current
 * context's extension and version strings and keeps it until Reset(). A loader for a context that
 * is not an EGL one has to be set before the first successful Load(), because resolved pointers
 * are not looked up again.
 */
#include "Vex_GL.h"

#include "Vex_Console.h"

#include <EGL/egl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Vex {

void GLCheckError(const char* file, int line)
{
    // Reading the error also clears it, so a message concerns some GL call since the previous
    // check, not necessarily the one just before this line.
    GLenum error = glGetError();
    const char* format = nullptr;
    switch (error) {
    case GL_NO_ERROR: return;
    case GL_INVALID_ENUM: format = "GL_INVALID_ENUM (%s:%d)\n"; break;
    case GL_INVALID_VALUE: format = "GL_INVALID_VALUE (%s:%d)\n"; break;
    case GL_INVALID_OPERATION: format = "GL_INVALID_OPERATION (%s:%d)\n"; break;
    case GL_OUT_OF_MEMORY: format = "GL_OUT_OF_MEMORY (%s:%d)\n"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: format = "GL_INVALID_FRAMEBUFFER_OPERATION (%s:%d)\n"; break;
    default: format = "Unknown OpenGL error (%s:%d)\n"; break;
    }
    RendererPrintf(format, file, line);
}

void GLLogError(const char* format, const char* file, int line)
{
    RendererPrintf(format, file, line);
}

static GLExtensions sExtensions;
static GLExtensions::ProcLoader sProcLoader = nullptr;

static void* Resolve(const char* name)
{
    return sProcLoader ? sProcLoader(name) : reinterpret_cast<void*>(eglGetProcAddress(name));
}

static bool HasExtension(const char* list, const char* name)
{
    if (!list) {
        return false;
    }
    size_t n = strlen(name);
    // A plain substring match is not enough, because one extension name can be the beginning of
    // another. The match must be bounded by spaces or the ends of the list, and the search goes on
    // after a partial hit.
    for (const char* p = strstr(list, name); p; p = strstr(p + 1, name)) {
        bool startOk = (p == list) || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

void GLExtensions::SetProcLoader(ProcLoader loader)
{
    sProcLoader = loader;
}

const GLExtensions& GLExtensions::Load()
{
    if (sExtensions.loaded) {
        return sExtensions;
    }
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list) {
        // No current context: leave everything absent and try again later.
        return sExtensions;
    }
    if (HasExtension(list, "GL_OES_vertex_array_object")) {
        sExtensions.genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(Resolve("glGenVertexArraysOES"));
        sExtensions.bindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(Resolve("glBindVertexArrayOES"));
        sExtensions.deleteVertexArrays =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(Resolve("glDeleteVertexArraysOES"));
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // "OpenGL ES 3.2" gives major 3. A null or differently worded version string counts as older
    // than 3.
    const bool es3 = version && sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
    // ES 3.0 has fences in its core under plain names, as in glFenceSync, while the extension uses
    // glFenceSyncAPPLE. With neither, the suffix is null and the fence pointers stay null.
    const char* suffix = es3 ? "" : HasExtension(list, "GL_APPLE_sync") ? "APPLE" : nullptr;
    if (suffix) {
        const std::string s(suffix);
        sExtensions.fenceSync = reinterpret_cast<PFNGLFENCESYNCAPPLEPROC>(Resolve(("glFenceSync" + s).c_str()));
        sExtensions.clientWaitSync =
            reinterpret_cast<PFNGLCLIENTWAITSYNCAPPLEPROC>(Resolve(("glClientWaitSync" + s).c_str()));
        sExtensions.deleteSync = reinterpret_cast<PFNGLDELETESYNCAPPLEPROC>(Resolve(("glDeleteSync" + s).c_str()));
    }
    sExtensions.hasTextureRG = HasExtension(list, "GL_EXT_texture_rg");
    sExtensions.hasBGRA = HasExtension(list, "GL_EXT_texture_format_BGRA8888");
    sExtensions.loaded = true;
    return sExtensions;
}

void GLExtensions::Reset()
{
    // The installed loader is kept, since it lives outside the table.
    sExtensions = GLExtensions();
}

int RendererPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Vex_VPrintf(format, args);
    va_end(args);
    return result;
}

} // namespace Vex
