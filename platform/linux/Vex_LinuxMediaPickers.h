// The pickers' stand-in: a folder (--photos DIR) is the photo library and the
// saved album; the user's choice is a "pick NAME" or "pick cancel" line of the
// events file. A picker opened while no later pick line is ahead is cancelled
// in the next frame. There is no camera source.
#pragma once

#include "Vex_PlatformMediaProviders.h"

#include <functional>
#include <string>

namespace Vex {

class MPlatform;

class LinuxPhotoLibrary {
public:
    // Whether a "pick" line is still ahead in the events file.
    using PickAhead = std::function<bool()>;

    LinuxPhotoLibrary(const MPlatform& platform, const std::string& folder, PickAhead pickAhead);

    const std::string& GetFolder() const { return fFolder; }
    const MPlatform& GetPlatform() const { return fPlatform; }
    bool IsPickAhead() const { return fPickAhead && fPickAhead(); }

    // The picker being shown, or null.
    class Picker {
    public:
        virtual ~Picker() = default;
        // path empty: cancelled.
        virtual void Picked(const std::string& path) = 0;
    };
    void Open(Picker* picker) { fOpen = picker; }
    void Close(Picker* picker)
    {
        if (fOpen == picker) {
            fOpen = nullptr;
        }
    }
    // Cancels picker when it is still the one shown.
    void CancelIfOpen(Picker* picker);
    // A "pick" line: name is a file of the folder, or empty for cancel.
    void Deliver(const std::string& name, int line);

    // Copies the image at path into the folder as "Picture N.EXT"; false when
    // it is not an image that loads or cannot be copied.
    bool Save(const char* path) const;

    static bool IsLibrarySource(int source) { return source == 0 || source == 2; }

private:
    const MPlatform& fPlatform;
    std::string fFolder;
    PickAhead fPickAhead;
    Picker* fOpen;
};

class LinuxImageProvider : public PlatformImageProvider, private LinuxPhotoLibrary::Picker {
public:
    LinuxImageProvider(const LuaStateHolder& stateHandle, LinuxPhotoLibrary& library);
    ~LinuxImageProvider() override;

    bool Supports(int source) const override;
    bool HasAccessTo(int source) const override;
    void Show(int source, const char* destination, lua_State* L) override;

private:
    void Picked(const std::string& path) override;

    LinuxPhotoLibrary& fLibrary;
    std::string fDestination;
};

class LinuxVideoProvider : public PlatformVideoProvider, private LinuxPhotoLibrary::Picker {
public:
    LinuxVideoProvider(const LuaStateHolder& stateHandle, LinuxPhotoLibrary& library);
    ~LinuxVideoProvider() override;

    bool Supports(int source) const override;
    void Show(int source, lua_State* L, int maxDuration, int quality) override;

private:
    void Picked(const std::string& path) override;

    LinuxPhotoLibrary& fLibrary;
};

// Whole seconds of the media file (FFmpeg's container duration), 0 when unknown.
long LinuxMediaDuration(const std::string& path);

} // namespace Vex
