/*
 * Feeds camera frames into a GL texture. Create makes the camera once, replaces the base class's
 * storage with one clear pixel and starts the capture; each Bind then uploads a frame if one is
 * waiting. Destroy stops the capture but keeps the camera object, so a later Create sets up the
 * same one again, and the destructor deletes it.
 */
#include "Vex_GLVideoTexture.h"

#include "Vex_PlatformCamera.h"

namespace Vex {

// Any source other than the front camera selects the back one.
static PlatformCamera::Source CameraSource(const CPUResource* resource)
{
    const VideoTexture* texture = static_cast<const VideoTexture*>(resource);
    return texture->GetSource() == VideoTexture::kFrontCamera ? PlatformCamera::kFront : PlatformCamera::kBack;
}

GLVideoTexture::GLVideoTexture(const std::function<PlatformCamera*()>& cameraFactory)
    : fCameraFactory(cameraFactory), fCamera(nullptr), fFrameWidth(0), fFrameHeight(0)
{
}

GLVideoTexture::~GLVideoTexture()
{
    delete fCamera;
}

void GLVideoTexture::Create(CPUResource* resource)
{
    if (!fCamera && fCameraFactory) {
        fCamera = fCameraFactory();
    }
    GLTexture::Create(resource);
    // Until the first frame the texture is transparent: a camera fill shows
    // nothing.
    static const U8 kClear[4] = {0, 0, 0, 0};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kClear);
    // Matches the storage just allocated, so the first frame of another size reallocates it.
    fFrameWidth = fFrameHeight = 1;
    if (fCamera) {
        fCamera->Setup(CameraSource(resource));
    }
}

// Pixels come from the camera alone, so the base class's Update, which uploads the resource's
// data, isn't called.
void GLVideoTexture::Update(CPUResource* resource)
{
    if (fCamera) {
        fCamera->ChangeSource(CameraSource(resource));
    }
}

void GLVideoTexture::Destroy()
{
    if (fCamera) {
        fCamera->TearDown();
    }
    GLTexture::Destroy();
}

void GLVideoTexture::Bind(U32 unit)
{
    // Binding comes first because the uploads below write to the texture bound on the active unit.
    GLTexture::Bind(unit);
    const U8* pixels = nullptr;
    U32 width = 0;
    U32 height = 0;
    // The order of the tests matters: TakeFrame runs only when there is a GL texture to receive
    // the frame.
    if (fCamera && GetName() && fCamera->TakeFrame(pixels, width, height) && pixels && width && height) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (width == fFrameWidth && height == fFrameHeight) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                pixels);
            fFrameWidth = width;
            fFrameHeight = height;
        }
    }
}

} // namespace Vex
