// The cameras: what FFmpeg opens for the back and the front camera (--camera
// and --front-camera: a V4L2 device such as /dev/video0, or a video file
// played in a loop). Frames arrive between frames (Poll, on the main thread):
// a file's picture follows the frame clock from the moment its capture
// started; a device (any input without a duration) is read by a thread of
// its own, which keeps only the newest picture. Frames are handed over turned a quarter, as a phone's
// sensor delivers them (the camera paint turns them back), front ones
// mirrored.
#pragma once

#include "Vex_PlatformCamera.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Vex {

class LinuxCamera;
class LinuxVideoDecoder;

class LinuxCameras {
public:
    LinuxCameras();
    ~LinuxCameras();

    LinuxCameras(const LinuxCameras&) = delete;
    LinuxCameras& operator=(const LinuxCameras&) = delete;

    // The inputs of the back and the front camera; empty: no such camera.
    void SetInputs(const std::string& back, const std::string& front);
    const std::string& GetInput(PlatformCamera::Source source) const;
    // The clock that paces file inputs (nanoseconds; the frame clock).
    void SetClock(const std::function<U64()>& clock) { fClock = clock; }
    U64 Now() const { return fClock ? fClock() : 0; }

    // A new capture, owned by the caller.
    LinuxCamera* Create();
    // Takes the newest picture of every running capture; true when one got
    // a new frame (the scene needs drawing).
    bool Poll();
    // Inputs open now, over every capture.
    int GetOpenInputCount() const;

    // The picture of a camera as the texture holds it: src (width x height
    // RGBA, rows from the top) turned a quarter anticlockwise, mirrored when
    // asked; dst becomes height x width.
    static void TurnFrame(const U8* src, U32 width, U32 height, bool mirror, std::vector<U8>& dst);

private:
    friend class LinuxCamera;
    void Remove(LinuxCamera* camera) { fCaptures.erase(camera); }

    std::string fInputs[2];
    std::function<U64()> fClock;
    std::set<LinuxCamera*> fCaptures;
};

class LinuxCamera : public PlatformCamera {
public:
    explicit LinuxCamera(LinuxCameras& owner);
    ~LinuxCamera() override;

    void Setup(Source source) override;
    void ChangeSource(Source source) override;
    void TearDown() override;
    bool TakeFrame(const U8*& pixels, U32& width, U32& height) override;

    // Takes the newest picture of the input; true when there is a new one.
    bool Poll();
    bool IsOpen() const;

private:
    friend class LinuxCameras;
    void StartReader();
    void StopReader();

    LinuxCameras* fOwner;  // null once the owner is gone
    Source fSource;
    bool fHasSource;  // Setup was called since the last TearDown
    std::unique_ptr<LinuxVideoDecoder> fDecoder;
    U64 fStartTime;
    // The frame handed to the texture, and whether it is new.
    std::vector<U8> fFrame;
    U32 fFrameWidth;
    U32 fFrameHeight;
    bool fHasNewFrame;
    // What a live input's reader thread shares with the camera: the decoder
    // (the thread's from its start), the newest picture it decoded, and
    // whether it has ended. The thread holds it too, so a device that stalls
    // in a read cannot hold up the game: the camera lets go, and the thread
    // closes the input when the read returns.
    struct Reader {
        std::unique_ptr<LinuxVideoDecoder> decoder;
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::vector<U8> latest;
        U32 width = 0;
        U32 height = 0;
        bool hasLatest = false;
    };
    std::shared_ptr<Reader> fReader;
};

} // namespace Vex
