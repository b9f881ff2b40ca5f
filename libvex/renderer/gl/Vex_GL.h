// OpenGL ES 2.0 declarations for the back end, error helpers and the conversion
// between GL object names and the handles kept by back-end objects.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

#ifndef GL_RED_EXT
#define GL_RED_EXT 0x1903
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace Vex {

// Prints the pending GL error, if any, with the source position.
void GLCheckError(const char* file, int line);
void GLLogError(const char* format, const char* file, int line);

inline uintptr_t NameToHandle(GLuint name) { return static_cast<uintptr_t>(name); }
inline GLuint HandleToName(uintptr_t handle) { return static_cast<GLuint>(handle); }

// Entry points of extensions, resolved once a context is current
// (GLExtensions::Load). A null pointer means the extension is absent.
struct GLExtensions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    // Fences (OpenGL ES 3.0, or GL_APPLE_sync).
    PFNGLFENCESYNCAPPLEPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCAPPLEPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCAPPLEPROC deleteSync = nullptr;
    bool hasTextureRG = false;
    bool hasBGRA = false;
    bool loaded = false;

    bool HasVertexArrays() const { return genVertexArrays && bindVertexArray && deleteVertexArrays; }
    bool HasFences() const { return fenceSync && clientWaitSync && deleteSync; }

    // Resolves the entry points of the current context (once per process).
    static const GLExtensions& Load();
    // How Load() resolves entry points: the window system's own loader when the
    // context is not an EGL one (default: eglGetProcAddress).
    using ProcLoader = void* (*)(const char* name);
    static void SetProcLoader(ProcLoader loader);
    // Forgets what was loaded, so that the next Load() queries again.
    static void Reset();
};

// The renderer's diagnostics (compile and link messages).
int RendererPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Vex

#define VEX_GL_CHECK() ::Vex::GLCheckError(__FILE__, __LINE__)
