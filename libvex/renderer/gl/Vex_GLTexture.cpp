/*
 * Gives textures and frame-buffer objects their GL names and keeps them in step with their
 * CPU-side resources. Create makes the name and the full storage; Update sends new pixels, in
 * place when GL format and size are unchanged. Sampling state travels in two stages: ReadParams
 * records what the texture wants, and ApplyParams, run by Create and Bind, sends GL only the
 * differences. ApplyParams and Upload act on whichever texture is bound, so their callers bind
 * first. A frame buffer attaches its texture by GL name, so the texture's GL object has to exist
 * before the frame buffer is created or updated.
 */
#include "Vex_GLTexture.h"

#include <cstdlib>
#include <cstring>

namespace Vex {

GLTexture::UploadFormat GLTexture::GetUploadFormat(Texture::Format format)
{
    const GLExtensions& ext = GLExtensions::Load();
    switch (format) {
    case Texture::kAlpha:
        // One byte per pixel; read as red by the shaders (luminance without RG).
        return UploadFormat{ext.hasTextureRG ? GLenum(GL_RED_EXT) : GLenum(GL_LUMINANCE), 1, false, false};
    case Texture::kRGB: return UploadFormat{GL_RGB, 3, false, false};
    case Texture::kRGBA:
    case Texture::kRGBAOrdered: return UploadFormat{GL_RGBA, 4, false, false};
    // ES has no ARGB byte order, so these pixels are reordered on the CPU every time; BGRA needs
    // that only when the extension is absent.
    case Texture::kARGB: return UploadFormat{GL_RGBA, 4, true, false};
    case Texture::kBGRA:
        if (ext.hasBGRA) {
            return UploadFormat{GL_BGRA_EXT, 4, false, false};
        }
        return UploadFormat{GL_RGBA, 4, false, true};
    case Texture::kLuminanceAlpha: return UploadFormat{GL_LUMINANCE_ALPHA, 2, false, false};
    default:
        // No pixel layout: allocated without pixels.
        return UploadFormat{GL_ALPHA, 0, false, false};
    }
}

// GL assumes that each source row starts at a multiple of this value, while the rows here are
// tightly packed. An RGB row of 5 pixels is 15 bytes and gives 1; with 4, GL would step 16 bytes
// per row, skewing the image and reading past its end. Widths of 2 and 4 give 6 and 12 bytes,
// hence 2 and 4.
GLint GLTexture::UnpackAlignment(U32 width, U32 bytesPerPixel)
{
    U32 row = width * bytesPerPixel;
    if (row % 4 == 0) {
        return 4;
    }
    if (row % 2 == 0) {
        return 2;
    }
    return 1;
}

static GLint GLFilter(Texture::Filter filter)
{
    return filter == Texture::kLinear ? GL_LINEAR : GL_NEAREST;
}

static GLint GLWrap(Texture::Wrap wrap)
{
    switch (wrap) {
    case Texture::kRepeatWrap: return GL_REPEAT;
    case Texture::kMirroredRepeatWrap: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
    }
}

// The applied values start at 0, which is no GL filter or wrap mode, so the first ApplyParams
// sends all of them. That matters because GL's default minifying filter needs mipmaps, and only
// level 0 is uploaded here.
GLTexture::GLTexture()
    : fCachedFormat(0),
      fCachedWidth(0),
      fCachedHeight(0),
      fFilter(GL_NEAREST),
      fWrapS(GL_CLAMP_TO_EDGE),
      fWrapT(GL_CLAMP_TO_EDGE),
      fAppliedFilter(0),
      fAppliedWrapS(0),
      fAppliedWrapT(0)
{
}

void GLTexture::ReadParams(const Texture* texture)
{
    fFilter = GLFilter(texture->GetFilter());
    fWrapS = GLWrap(texture->GetWrapX());
    fWrapT = GLWrap(texture->GetWrapY());
}

// Parameters belong to the GL texture object, not to the unit, so the applied values stay true
// across binds and an unchanged texture costs no GL call here.
void GLTexture::ApplyParams()
{
    if (fFilter != fAppliedFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, fFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, fFilter);
        fAppliedFilter = fFilter;
    }
    if (fWrapS != fAppliedWrapS) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, fWrapS);
        fAppliedWrapS = fWrapS;
    }
    if (fWrapT != fAppliedWrapT) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, fWrapT);
        fAppliedWrapT = fWrapT;
    }
}

// Expects the texture to be bound. With subImage the existing storage must already have this
// format and size; otherwise new storage is allocated and its format and size are remembered for
// Update's comparison.
void GLTexture::Upload(const Texture* texture, const U8* data, bool subImage)
{
    UploadFormat upload = GetUploadFormat(texture->GetFormat());
    U32 width = texture->GetWidth();
    U32 height = texture->GetHeight();
    if (!upload.bytesPerPixel) {
        data = nullptr;
    }

    U8* converted = nullptr;
    if (data && (upload.swizzleARGB || upload.swizzleBGRA)) {
        // Widening before the multiplication keeps the pixel count from wrapping at 32 bits where
        // size_t is larger.
        size_t count = size_t(width) * height;
        converted = static_cast<U8*>(malloc(count * 4));
        if (converted) {
            for (size_t i = 0; i < count; ++i) {
                const U8* s = data + 4 * i;
                U8* d = converted + 4 * i;
                // Both branches write r, g, b, a. Source bytes 80 10 20 30 in ARGB order become 10
                // 20 30 80, and so do 30 20 10 80 in BGRA order.
                if (upload.swizzleARGB) {
                    d[0] = s[1]; d[1] = s[2]; d[2] = s[3]; d[3] = s[0];
                } else {
                    d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
                }
            }
        }
        data = converted;
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, upload.bytesPerPixel ? UnpackAlignment(width, upload.bytesPerPixel) : 4);
    if (subImage) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), upload.format, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(upload.format), GLsizei(width), GLsizei(height), 0, upload.format,
            GL_UNSIGNED_BYTE, data);
        fCachedFormat = upload.format;
        fCachedWidth = width;
        fCachedHeight = height;
    }
    // The alignment is global GL state, so it goes back to GL's default of 4 for uploads made
    // elsewhere.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    free(converted);
}

void GLTexture::Create(CPUResource* resource)
{
    Texture* texture = static_cast<Texture*>(resource);
    GLuint name = 0;
    glGenTextures(1, &name);
    fHandle = NameToHandle(name);
    glBindTexture(GL_TEXTURE_2D, name);
    ReadParams(texture);
    ApplyParams();
    Upload(texture, GetUploadFormat(texture->GetFormat()).bytesPerPixel ? texture->GetData() : nullptr, false);
    // Released only after Upload, which still reads the pixels.
    texture->ReleaseData();
}

void GLTexture::Update(CPUResource* resource)
{
    Texture* texture = static_cast<Texture*>(resource);
    // The pixels are asked for once per update: a plug-in's texture counts
    // each request and expects one release for it.
    if (const U8* data = texture->GetData()) {
        glBindTexture(GL_TEXTURE_2D, GetName());
        UploadFormat upload = GetUploadFormat(texture->GetFormat());
        // Formats are compared as GL sees them: a change from RGBA to ARGB at equal size still
        // updates in place, since both are uploaded as GL_RGBA.
        bool same = upload.format == fCachedFormat && texture->GetWidth() == fCachedWidth
            && texture->GetHeight() == fCachedHeight;
        Upload(texture, data, same);
    }
    texture->ReleaseData();
    // Filter and wrap changes (canvas textures change them at any time) are
    // given to GL at the next bind.
    ReadParams(texture);
}

void GLTexture::Destroy()
{
    GLuint name = GetName();
    if (name) {
        glDeleteTextures(1, &name);
        fHandle = 0;
    }
    // The next Create gets a new GL texture with default sampling state, so the record of what was
    // applied must be forgotten or ApplyParams would skip it.
    fAppliedFilter = fAppliedWrapS = fAppliedWrapT = 0;
}

void GLTexture::Bind(U32 unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, GetName());
    ApplyParams();
}

// ----------------------------------------------------------------------------

void GLFrameBufferObject::Create(CPUResource* resource)
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    fHandle = NameToHandle(name);
    Update(resource);
}

void GLFrameBufferObject::Update(CPUResource* resource)
{
    FrameBufferObject* fbo = static_cast<FrameBufferObject*>(resource);
    GLint previous = 0;
    // The current frame buffer is saved and restored, so an update in the middle of drawing
    // doesn't redirect later draws.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, GetName());
    // Name 0 detaches the color attachment; it stays 0 when there is no texture or the texture has
    // no GL object yet.
    GLuint textureName = 0;
    Texture* texture = fbo->GetTexture();
    if (texture && texture->GetGPUResource()) {
        textureName = static_cast<GLTexture*>(texture->GetGPUResource())->GetName();
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

void GLFrameBufferObject::Destroy()
{
    GLuint name = GetName();
    if (name) {
        glDeleteFramebuffers(1, &name);
        fHandle = 0;
    }
}

void GLFrameBufferObject::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, GetName());
}

GLuint GLFrameBufferObject::GetTextureName() const
{
    // Stays 0 if GL rejects the query and writes nothing.
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return GLuint(name);
}

} // namespace Vex
