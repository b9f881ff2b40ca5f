/*
 * Lets a folder and scripted choices stand in for a system photo picker. Show puts the provider
 * into the library's single open slot; later either Deliver or a scheduled cancellation empties
 * the slot and calls Picked, which builds a result and dispatches the completion. A cancelled
 * picker takes the same path with an empty path and a result left at its defaults. The library
 * does not own its pickers: they take themselves out of the slot when destroyed, so it must
 * outlive them.
 */
#include "Vex_LinuxMediaPickers.h"

#include "Vex_Console.h"
#include "Vex_FileUtils.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Runtime.h"
#include "Vex_Scheduler.h"

#include "TavrinLua.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/version.h>
}

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace Vex {

namespace {

std::string LowerExtension(const std::string& path)
{
    // Looking for either character finds whichever comes last: "/p/IMG.JPG" gives "jpg", while in
    // "/a.b/c" the slash is last and there is no extension.
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') {
        return std::string();
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return ext;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Cancels a picker that no later "pick" line will answer, in the next frame.
class CancelTask : public Task {
public:
    CancelTask(LinuxPhotoLibrary& library, LinuxPhotoLibrary::Picker* picker) : fLibrary(library), fPicker(picker) {}
    // The picker may have closed before this runs. CancelIfOpen compares the pointer with the open
    // slot before using it, so a closed picker is not called.
    void operator()(Scheduler&) override { fLibrary.CancelIfOpen(fPicker); }

private:
    LinuxPhotoLibrary& fLibrary;
    LinuxPhotoLibrary::Picker* fPicker;
};

// Opens the picker: it waits for a "pick" line, or is cancelled next frame.
void OpenPicker(LinuxPhotoLibrary& library, LinuxPhotoLibrary::Picker* picker, lua_State* L)
{
    library.Open(picker);
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    // The cancellation is queued, not made here, so that Picked does not run while Show is still
    // on the stack. Without a Runtime nothing is queued and the picker stays open.
    if (!library.IsPickAhead() && runtime) {
        runtime->GetScheduler().Append(new CancelTask(library, picker));
    }
}

} // namespace

// ----------------------------------------------------------------------------

LinuxPhotoLibrary::LinuxPhotoLibrary(const MPlatform& platform, const std::string& folder, PickAhead pickAhead)
    : fPlatform(platform), fFolder(folder), fPickAhead(std::move(pickAhead)), fOpen(nullptr)
{
}

void LinuxPhotoLibrary::CancelIfOpen(Picker* picker)
{
    if (fOpen == picker) {
        // Emptied before the callback, so that a picker opened from within it keeps the slot.
        // Deliver uses the same order.
        fOpen = nullptr;
        picker->Picked(std::string());
    }
}

void LinuxPhotoLibrary::Deliver(const std::string& name, int line)
{
    Picker* picker = fOpen;
    if (!picker) {
        Vex_Printf("NOTE: events file, line %d: no picker is open", line);
        return;
    }
    std::string path;
    if (!name.empty()) {
        path = fFolder + "/" + name;
        // Only a plain name is accepted: "a.png" is looked up in the folder, while "sub/a.png"
        // counts as a cancellation even if such a file exists.
        if (name.find('/') != std::string::npos || !Vex_FileExists(path.c_str())) {
            Vex_Printf("NOTE: events file, line %d: no file '%s' in the photos folder: the picker is cancelled",
                       line, name.c_str());
            path.clear();
        }
    }
    fOpen = nullptr;
    picker->Picked(path);
}

bool LinuxPhotoLibrary::Save(const char* path) const
{
    // A null path leaves the bitmap null, so the function returns before path is used as a string.
    std::unique_ptr<PlatformBitmap> bitmap(path ? fPlatform.CreateBitmap(path, false) : nullptr);
    if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0 || !bitmap->Bits(nullptr)) {
        return false;
    }
    std::string ext = LowerExtension(path);
    if (ext.empty()) {
        ext = "png";
    }
    if (!Vex_IsDirectory(fFolder.c_str()) && !Vex_MakeDirectory(fFolder.c_str())) {
        return false;
    }
    // Takes the first free number, counted for each extension: with "Picture 1.png" present, the
    // next png is "Picture 2.png", but a jpg can still be "Picture 1.jpg". After 99999 it gives
    // up.
    for (int n = 1; n < 100000; ++n) {
        const std::string target = fFolder + "/Picture " + std::to_string(n) + "." + ext;
        if (!Vex_FileExists(target.c_str())) {
            if (Vex_CopyFile(path, target.c_str())) {
                return true;
            }
            // A partial copy would otherwise remain in the album and occupy its number.
            std::remove(target.c_str());
            return false;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------

LinuxImageProvider::LinuxImageProvider(const LuaStateHolder& stateHandle, LinuxPhotoLibrary& library)
    : PlatformImageProvider(stateHandle), fLibrary(library)
{
}

// Close leaves the slot alone when another picker holds it.
LinuxImageProvider::~LinuxImageProvider() { fLibrary.Close(this); }

bool LinuxImageProvider::Supports(int source) const { return LinuxPhotoLibrary::IsLibrarySource(source); }

bool LinuxImageProvider::HasAccessTo(int source) const { return Supports(source); }

void LinuxImageProvider::Show(int source, const char* destination, lua_State* L)
{
    fDestination = destination ? destination : "";
    if (!Supports(source)) {
        // No picker was opened, so Picked will not follow and the session has to be ended here.
        EndSession();
        return;
    }
    OpenPicker(fLibrary, this, L);
}

// Without a destination the result carries the bitmap itself; with one the image is written there
// and the result only reports success. An unreadable image, a wrong ending or a failed write
// leaves hasValue unset, yet the completion is still dispatched.
void LinuxImageProvider::Picked(const std::string& path)
{
    Result result;
    if (!path.empty()) {
        PlatformBitmap* bitmap = fLibrary.GetPlatform().CreateBitmap(path.c_str(), false);
        const bool loads = bitmap && bitmap->Width() > 0 && bitmap->Height() > 0 && bitmap->Bits(nullptr);
        if (!loads) {
            Vex_Printf("WARNING: media: the picked file '%s' is not an image", path.c_str());
            // Also reached with a null bitmap, for which delete does nothing.
            delete bitmap;
        } else if (fDestination.empty()) {
            // The bitmap leaves with the result and is not deleted here, unlike in the branch that
            // saves to a file.
            result.bitmap = bitmap;
            result.hasValue = true;
        } else {
            std::string lower = fDestination;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return (char)std::tolower(c); });
            // Compared in lower case, so "shot.PNG" passes. The dot is not part of the test.
            if (!EndsWith(lower, "png") && !EndsWith(lower, "jpg") && !EndsWith(lower, "jpeg")) {
                Vex_Printf("WARNING: media: the destination '%s' ends in neither \"png\" nor \"jpg\"/\"jpeg\": "
                           "nothing was written",
                           fDestination.c_str());
            } else if (!fLibrary.GetPlatform().SaveBitmap(bitmap, fDestination.c_str(), 1.0f)) {
                Vex_Printf("WARNING: media: the picked image could not be written to '%s'", fDestination.c_str());
                std::remove(fDestination.c_str());
            } else {
                result.hasValue = true;
            }
            delete bitmap;
        }
    }
    // Cleared before the dispatch, so that a Show made during it can set its own destination.
    fDestination.clear();
    DispatchCompletion(&PlatformImageProvider::AddProperties, &result);
}

// ----------------------------------------------------------------------------

LinuxVideoProvider::LinuxVideoProvider(const LuaStateHolder& stateHandle, LinuxPhotoLibrary& library)
    : PlatformVideoProvider(stateHandle), fLibrary(library)
{
}

LinuxVideoProvider::~LinuxVideoProvider() { fLibrary.Close(this); }

bool LinuxVideoProvider::Supports(int source) const { return LinuxPhotoLibrary::IsLibrarySource(source); }

void LinuxVideoProvider::Show(int source, lua_State* L, int, int)
{
    if (!Supports(source)) {
        EndSession();
        return;
    }
    OpenPicker(fLibrary, this, L);
}

void LinuxVideoProvider::Picked(const std::string& path)
{
    Result result;
    // Declared outside the block because result.url points into it until the dispatch has
    // returned.
    std::string url;
    if (!path.empty()) {
        url = "file://" + path;
        result.url = url.c_str();
        result.duration = LinuxMediaDuration(path);
        struct stat st;
        result.fileSize = stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
    }
    DispatchCompletion(&PlatformVideoProvider::AddProperties, &result);
}

namespace {

// The container reader is opened on first use: linked at start it would
// bring its codec libraries into every run (tens of milliseconds of
// relocation and megabytes of mappings before the first frame).
struct FormatLibrary {
    int (*openInput)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**) = nullptr;
    int (*findStreamInfo)(AVFormatContext*, AVDictionary**) = nullptr;
    void (*closeInput)(AVFormatContext**) = nullptr;

    static const FormatLibrary* Get()
    {
        // Load runs once, even with several threads calling, and a failure is remembered too: a
        // null result is not tried again.
        static const FormatLibrary* sLibrary = Load();
        return sLibrary;
    }

private:
    static const FormatLibrary* Load()
    {
        // The name carries the major version of the headers compiled against, because the layout
        // of AVFormatContext read below depends on it. RTLD_LOCAL keeps the library's symbols out
        // of the program's global symbol search.
        void* handle = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            return nullptr;
        }
        static FormatLibrary library;
        library.openInput = reinterpret_cast<decltype(library.openInput)>(dlsym(handle, "avformat_open_input"));
        library.findStreamInfo =
            reinterpret_cast<decltype(library.findStreamInfo)>(dlsym(handle, "avformat_find_stream_info"));
        library.closeInput = reinterpret_cast<decltype(library.closeInput)>(dlsym(handle, "avformat_close_input"));
        // One missing entry point rejects the whole library, so callers need to test only the
        // pointer from Get.
        if (!library.openInput || !library.findStreamInfo || !library.closeInput) {
            return nullptr;
        }
        return &library;
    }
};

} // namespace

long LinuxMediaDuration(const std::string& path)
{
    const FormatLibrary* av = FormatLibrary::Get();
    if (!av) {
        return 0;
    }
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close.
    if (av->openInput(&format, path.c_str(), nullptr, nullptr) != 0) {
        return 0;
    }
    long seconds = 0;
    // An unknown duration is a negative marker value in FFmpeg, which this test turns into 0.
    if (av->findStreamInfo(format, nullptr) >= 0 && format->duration > 0) {
        // AV_TIME_BASE is a million units a second: 12900000 gives 12, and a clip shorter than a
        // second gives 0, the same as unknown.
        seconds = (long)(format->duration / AV_TIME_BASE);
    }
    av->closeInput(&format);
    return seconds;
}

} // namespace Vex
