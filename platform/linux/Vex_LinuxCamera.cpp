/*
 * Feeds pictures from a video file or a capture device to the camera texture. Setup opens the
 * input with a LinuxVideoDecoder; a live one moves into a Reader, whose detached thread decodes
 * into a buffer guarded by the Reader's mutex, while a file's decoder stays with the camera and is
 * asked for the frame at the current clock time. Poll turns the picture into fFrame, and TakeFrame
 * then hands it out once. LinuxCameras holds plain pointers to its captures, which take themselves
 * out when destroyed.
 */
#include "Vex_LinuxCamera.h"

#include "Vex_LinuxVideoDecoder.h"
#include "Vex_Console.h"

#include <chrono>
#include <cstring>
#include <thread>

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

// A string shorter than the prefix compares unequal, so an empty input is not a device.
bool IsDevice(const std::string& input)
{
    return input.compare(0, 5, "/dev/") == 0;
}

// FFmpeg's device formats (V4L2) are registered from libavdevice, opened
// only when a device is: linked at start it would bring its many libraries
// into every run. False when it cannot be loaded.
bool RegisterDevices()
{
    // The static runs the lambda once, so a failed load is remembered as well and not tried again.
    // The handle is not closed, because FFmpeg goes on using the formats registered from the
    // library.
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
        // With fOwner null the capture's destructor skips Remove, which would otherwise reach into
        // a set that is gone.
        camera->fOwner = nullptr;
    }
}

// Running captures keep the input they have open; a new one counts from their next Setup.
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
        // Poll stands before the || so that it runs for every capture, even when an earlier one
        // has already changed.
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
        // For a 3 x 2 picture, pixel (0, 0) goes to row 2, column 0 of the 2 wide result: byte (2
        // * 2 + 0) * 4 = 16. Mirrored, that place gets pixel (2, 0) instead.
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
      fFrameWidth(0),
      fFrameHeight(0),
      fHasNewFrame(false)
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
    // A live input's decoder has moved into the reader, so there the reader stands for the open
    // input.
    return (fDecoder && fDecoder->IsOpen()) || fReader;
}

void LinuxCamera::Setup(Source source)
{
    TearDown();
    fSource = source;
    // Set after TearDown, which clears it, and before opening: a source whose input is empty or
    // fails to open still counts as chosen, so ChangeSource to the same source does not try again.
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
    // fOwner is not null here, since without an owner the input is empty and Setup has returned.
    // The time is taken after Open, so a slow opening does not skip the start of a file.
    fStartTime = fOwner->Now();
    if (fDecoder->IsLive()) {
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
    // The reader is stopped first, as it may hold the decoder. Swapping with an empty vector gives
    // the memory back, so pixels from an earlier TakeFrame are invalid from here on.
    StopReader();
    fDecoder.reset();
    fHasSource = false;
    fHasNewFrame = false;
    std::vector<U8>().swap(fFrame);
    fFrameWidth = fFrameHeight = 0;
}

// The pixels stay the camera's and hold until a Poll brings a new frame or TearDown runs. The
// outputs are left alone when there is nothing new.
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
    if ((!fDecoder && !fReader) || !fOwner) {
        return false;
    }
    const bool mirror = fSource == kFront;
    if (fReader) {
        // Held while the picture is turned, so that the thread cannot replace it or its size
        // halfway through.
        std::lock_guard<std::mutex> lock(fReader->mutex);
        if (!fReader->hasLatest) {
            return false;
        }
        fReader->hasLatest = false;
        LinuxCameras::TurnFrame(fReader->latest.data(), fReader->width, fReader->height, mirror, fFrame);
        // The quarter turn swaps the sides: a 640 x 480 picture becomes 480 x 640.
        fFrameWidth = fReader->height;
        fFrameHeight = fReader->width;
    } else {
        const double seconds = double(fOwner->Now() - fStartTime) / 1e9;
        const LinuxVideoDecoder::Result result = fDecoder->FrameAt(seconds);
        if (result == LinuxVideoDecoder::kError) {
            Vex_Printf("WARNING: the %s camera (%s) stopped: its input cannot be decoded", CameraName(fSource),
                fOwner->GetInput(fSource).c_str());
            // Dropping the decoder ends the polling of this input, so the warning is printed once.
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
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    reader->decoder = std::move(fDecoder);
    fReader = reader;
    // The thread captures the shared Reader and not the camera, which may be destroyed while a
    // read is still under way.
    std::thread([reader]() {
        LinuxVideoDecoder& decoder = *reader->decoder;
        while (!reader->stop) {
            const LinuxVideoDecoder::Result result = decoder.NextFrame();
            if (result == LinuxVideoDecoder::kError || result == LinuxVideoDecoder::kEnded) {
                break;
            }
            if (result == LinuxVideoDecoder::kFrame && decoder.Pixels()) {
                const U32 width = U32(decoder.Width());
                const U32 height = U32(decoder.Height());
                // Locked only for the copy and not while decoding, so Poll does not wait for the
                // device. A picture that was not fetched is overwritten.
                std::lock_guard<std::mutex> lock(reader->mutex);
                reader->latest.assign(decoder.Pixels(), decoder.Pixels() + size_t(width) * height * 4);
                reader->width = width;
                reader->height = height;
                reader->hasLatest = true;
            }
        }
        std::lock_guard<std::mutex> lock(reader->mutex);
        // Set under the mutex, so that StopReader cannot miss the change between testing done and
        // starting to wait.
        reader->done = true;
        reader->ended.notify_all();
    }).detach();
}

void LinuxCamera::StopReader()
{
    if (!fReader) {
        return;
    }
    fReader->stop = true;
    {
        // A device delivers its next frame within a fraction of a second;
        // one that does not is left to its thread.
        std::unique_lock<std::mutex> lock(fReader->mutex);
        // Once the thread has ended, the decoder is destroyed here, so the device is closed before
        // Setup opens an input again. After a timeout the thread's own reference keeps the Reader
        // alive until it finishes.
        if (fReader->ended.wait_for(lock, std::chrono::milliseconds(500), [this]() { return fReader->done; })) {
            fReader->decoder.reset();
        }
    }
    // Comes after the block because the lock must let go of the mutex before the Reader holding it
    // can be freed.
    fReader.reset();
}

} // namespace Vex
