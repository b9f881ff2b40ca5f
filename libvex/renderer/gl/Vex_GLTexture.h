// OpenGL ES back-end objects of textures and frame-buffer objects.
#pragma once

#include "Vex_CPUResource.h"
#include "Vex_GL.h"
#include "Vex_Texture.h"

namespace Vex {

class GLTexture : public GPUResource {
public:
    // How a texture format is handed to glTexImage2D.
    struct UploadFormat {
        GLenum format;        // internal and external format
        U32 bytesPerPixel;    // bytes per pixel of the source rows
        bool swizzleARGB;     // source is a, r, g, b: reorder to r, g, b, a
        bool swizzleBGRA;     // source is b, g, r, a: reorder to r, g, b, a
    };
    static UploadFormat GetUploadFormat(Texture::Format format);
    // Largest of 4, 2, 1 that divides a row of width pixels.
    static GLint UnpackAlignment(U32 width, U32 bytesPerPixel);

    GLTexture();

    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;
    virtual void Bind(U32 unit);
    virtual GLuint GetName() const { return HandleToName(fHandle); }

    GLenum GetCachedFormat() const { return fCachedFormat; }
    U32 GetCachedWidth() const { return fCachedWidth; }
    U32 GetCachedHeight() const { return fCachedHeight; }

private:
    // data: the texture's pixels, asked for once by the caller (null for
    // formats without client data).
    void Upload(const Texture* texture, const U8* data, bool subImage);
    void ReadParams(const Texture* texture);
    void ApplyParams();

    GLenum fCachedFormat;
    U32 fCachedWidth;
    U32 fCachedHeight;
    // Sampling state wanted by the texture and state last given to GL.
    GLint fFilter, fWrapS, fWrapT;
    GLint fAppliedFilter, fAppliedWrapS, fAppliedWrapT;
};

class GLFrameBufferObject : public GPUResource {
public:
    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;
    void Bind();
    GLuint GetName() const { return HandleToName(fHandle); }
    // Name of the texture attached to the currently bound frame buffer.
    GLuint GetTextureName() const;
};

} // namespace Vex
