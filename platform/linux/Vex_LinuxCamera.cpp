#include "Vex_LinuxCamera.h"

#include "Vex_LinuxVideoDecoder.h"
#include "Vex_Console.h"

#include <cstring>

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

namespace Vex {

namespace {

const char* CameraName(PlatformCamera::Source source)
{
    return source == PlatformCamera::kFront ? "front" : "back";
}

bool IsDevice(const std::string& input)
{
    return input.compare(0, 5, "/dev/") == 0;
}

// FFmpeg's device formats (V4L2) are registered from libavdevice, opened
// only when a device is: linked at start it would bring its many libraries
// into every run. False when it cannot be loaded.
bool RegisterDevices()
{
    static const bool sRegistered = []() {
        void* handle = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        void (*registerAll)() = handle ? reinterpret_cast<void (*)()>(dlsym(handle, "avdevice_register_all")) : nullptr;
        if (registerAll) {
            registerAll();
        }
        return registerAll != nullptr;
    }();
    return sRegistered;
}

} // namespace

// ----------------------------------------------------------------------------
// LinuxCameras

LinuxCameras::LinuxCameras() {}

LinuxCameras::~LinuxCameras()
{
    // Captures outlive the platform only by mistake; they must not reach it.
    for (LinuxCamera* camera : fCaptures) {
        camera->TearDown();
        camera->fOwner = nullptr;
    }
}

void LinuxCameras::SetInputs(const std::string& back, const std::string& front)
{
    fInputs[PlatformCamera::kBack] = back;
    fInputs[PlatformCamera::kFront] = front;
}

const std::string& LinuxCameras::GetInput(PlatformCamera::Source source) const
{
    return fInputs[source == PlatformCamera::kFront ? 1 : 0];
}

LinuxCamera* LinuxCameras::Create()
{
    LinuxCamera* camera = new LinuxCamera(*this);
    fCaptures.insert(camera);
    return camera;
}

bool LinuxCameras::Poll()
{
    bool changed = false;
    for (LinuxCamera* camera : fCaptures) {
        changed = camera->Poll() || changed;
    }
    return changed;
}

int LinuxCameras::GetOpenInputCount() const
{
    int count = 0;
    for (const LinuxCamera* camera : fCaptures) {
        count += camera->IsOpen() ? 1 : 0;
    }
    return count;
}

void LinuxCameras::TurnFrame(const U8* src, U32 width, U32 height, bool mirror, std::vector<U8>& dst)
{
    // Source pixel (x, y) lands in row width - 1 - x, column y; mirroring
    // reads each source row from the right.
    dst.resize(size_t(width) * height * 4);
    const U32 dstWidth = height;
    for (U32 y = 0; y < height; ++y) {
        const U32* row = reinterpret_cast<const U32*>(src + size_t(y) * width * 4);
        for (U32 x = 0; x < width; ++x) {
            const U32 sx = mirror ? width - 1 - x : x;
            std::memcpy(&dst[(size_t(width - 1 - x) * dstWidth + y) * 4], &row[sx], 4);
        }
    }
}

// ----------------------------------------------------------------------------
// LinuxCamera

LinuxCamera::LinuxCamera(LinuxCameras& owner)
    : fOwner(&owner),
      fSource(kBack),
      fHasSource(false),
      fStartTime(0),
      fLive(false),
      fFrameWidth(0),
      fFrameHeight(0),
      fHasNewFrame(false),
      fStopReader(false),
      fLatestWidth(0),
      fLatestHeight(0),
      fHasLatest(false)
{
}

LinuxCamera::~LinuxCamera()
{
    TearDown();
    if (fOwner) {
        fOwner->Remove(this);
    }
}

bool LinuxCamera::IsOpen() const
{
    return fDecoder && fDecoder->IsOpen();
}

void LinuxCamera::Setup(Source source)
{
    TearDown();
    fSource = source;
    fHasSource = true;
    const std::string input = fOwner ? fOwner->GetInput(source) : std::string();
    if (input.empty()) {
        return;
    }
    LinuxVideoDecoder::Options options;
    options.loop = true;
    if (IsDevice(input)) {
        if (!RegisterDevices()) {
            Vex_Printf("WARNING: the %s camera (%s) could not be opened: FFmpeg's device library is missing",
                CameraName(source), input.c_str());
            return;
        }
        options.format = "v4l2";
    }
    std::unique_ptr<LinuxVideoDecoder> decoder(new LinuxVideoDecoder);
    std::string error;
    if (!decoder->Open(input, options, &error)) {
        Vex_Printf("WARNING: the %s camera could not be opened: %s", CameraName(source), error.c_str());
        return;
    }
    fDecoder = std::move(decoder);
    fLive = fDecoder->IsLive();
    fStartTime = fOwner->Now();
    if (fLive) {
        StartReader();
    }
}

void LinuxCamera::ChangeSource(Source source)
{
    if (fHasSource && source == fSource) {
        return;
    }
    Setup(source);
}

void LinuxCamera::TearDown()
{
    StopReader();
    fDecoder.reset();
    fHasSource = false;
    fHasNewFrame = false;
    std::vector<U8>().swap(fFrame);
    std::vector<U8>().swap(fLatest);
    fFrameWidth = fFrameHeight = 0;
    fHasLatest = false;
}

bool LinuxCamera::TakeFrame(const U8*& pixels, U32& width, U32& height)
{
    if (!fHasNewFrame) {
        return false;
    }
    fHasNewFrame = false;
    pixels = fFrame.data();
    width = fFrameWidth;
    height = fFrameHeight;
    return true;
}

bool LinuxCamera::Poll()
{
    if (!fDecoder || !fOwner) {
        return false;
    }
    const bool mirror = fSource == kFront;
    if (fLive) {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fHasLatest) {
            return false;
        }
        fHasLatest = false;
        LinuxCameras::TurnFrame(fLatest.data(), fLatestWidth, fLatestHeight, mirror, fFrame);
        fFrameWidth = fLatestHeight;
        fFrameHeight = fLatestWidth;
    } else {
        const double seconds = double(fOwner->Now() - fStartTime) / 1e9;
        const LinuxVideoDecoder::Result result = fDecoder->FrameAt(seconds);
        if (result == LinuxVideoDecoder::kError) {
            Vex_Printf("WARNING: the %s camera (%s) stopped: its input cannot be decoded", CameraName(fSource),
                fOwner->GetInput(fSource).c_str());
            fDecoder.reset();
            return false;
        }
        if (result != LinuxVideoDecoder::kFrame || !fDecoder->Pixels()) {
            return false;
        }
        const U32 width = U32(fDecoder->Width());
        const U32 height = U32(fDecoder->Height());
        LinuxCameras::TurnFrame(fDecoder->Pixels(), width, height, mirror, fFrame);
        fFrameWidth = height;
        fFrameHeight = width;
    }
    fHasNewFrame = true;
    return true;
}

void LinuxCamera::StartReader()
{
    fStopReader = false;
    LinuxVideoDecoder* decoder = fDecoder.get();
    fReader = std::thread([this, decoder]() {
        while (!fStopReader) {
            const LinuxVideoDecoder::Result result = decoder->NextFrame();
            if (result == LinuxVideoDecoder::kError || result == LinuxVideoDecoder::kEnded) {
                break;
            }
            if (result == LinuxVideoDecoder::kFrame && decoder->Pixels()) {
                const U32 width = U32(decoder->Width());
                const U32 height = U32(decoder->Height());
                std::lock_guard<std::mutex> lock(fMutex);
                fLatest.assign(decoder->Pixels(), decoder->Pixels() + size_t(width) * height * 4);
                fLatestWidth = width;
                fLatestHeight = height;
                fHasLatest = true;
            }
        }
    });
}

void LinuxCamera::StopReader()
{
    if (fReader.joinable()) {
        fStopReader = true;
        fReader.join();
    }
}

} // namespace Vex
