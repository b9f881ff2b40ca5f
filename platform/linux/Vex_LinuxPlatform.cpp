/*
 * Answers the runtime's requests on Linux: it turns file names into paths and hands out surfaces,
 * fonts, bitmaps, sounds, pickers, web views and network requests. The constructor builds what is
 * needed from the start; the sound service, the players, the providers and the web popup are made
 * on first request and then returned again, which is why const methods change members here. Names
 * from scripts go through PathForFile, which refuses those that leave their base directory and
 * signals failure with an empty result. An empty data directory turns off what has to be written
 * there, preferences included. The destructor takes shared services down after their users.
 */
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxStore.h"
#include "Vex_LinuxInstallPaths.h"
#include "Vex_LinuxMediaPickers.h"
#include "Vex_LinuxPluginObject.h"
#include "Vex_LinuxTextObject.h"
#include "Vex_LinuxVideoObject.h"
#include "Vex_LinuxVideoPlayback.h"
#include "Vex_LinuxVideoPlayer.h"

#include "Vex_LinuxBitmap.h"

#include "Vex_LinuxAudioRecorder.h"
#include "Vex_LinuxCamera.h"
#include "Vex_LinuxDevice.h"
#include "Vex_LinuxDialogs.h"
#include "Vex_LinuxPopups.h"
#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxHTTPRequest.h"
#include "Vex_LinuxMediaSounds.h"
#include "Vex_LinuxPluginContext.h"
#include "Vex_LinuxPreferenceStore.h"
#include "Vex_LinuxReachability.h"
#include "Vex_LinuxSystemInfo.h"
#include "Vex_LinuxScreenSurface.h"
#include "Vex_LinuxTimer.h"

#include "Vex_Console.h"
#include "Vex_FileUtils.h"
#include "Vex_LuaResource.h"
#include "Vex_OperationResult.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Preference.h"
#include "Vex_String.h"
#include "Vex_URLLoader.h"

#include "Vex_LuaLibSystem.h"
#include "lauxlib.h"
#include "lua.h"

#include <sys/xattr.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <cerrno>
#include "Vex_LinuxWebView.h"
#include "Vex_PlatformWebPopup.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Vex {

namespace {

// Returned as the failure text by the three preference calls when there is no store, which is the
// case when the platform was given no data directory.
const char kNotAvailable[] = "Preferences are not available on this platform.";

// The part of LANG / LC_ALL before the encoding, e.g. "en_US".
std::string LocaleIdentifier()
{
    // Tried in this order, so LC_ALL wins over LANG. Unset, empty, "C" and "POSIX" values are
    // passed over because they name no language.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value && std::strcmp(value, "C") != 0 && std::strcmp(value, "POSIX") != 0) {
            std::string id(value);
            // "de_DE.UTF-8" is cut at index 5 and "sr_RS@latin" at its "@", leaving "de_DE" and
            // "sr_RS". A value with nothing before the cut falls through to the next variable.
            const size_t cut = id.find_first_of(".@");
            if (cut != std::string::npos) {
                id.erase(cut);
            }
            if (!id.empty()) {
                return id;
            }
        }
    }
    return "en_US";
}

} // namespace

// context may be null: popups and the web engine are then set up as for a headless run, without a
// window. The URL loader is made in the initializer list because the reachability notifier, built
// first in the body, takes a reference to it.
LinuxPlatform::LinuxPlatform(const LinuxGLContext* context, const std::string& resourceDir,
                             const std::string& dataDir)
    : fAllocator(Vex_AllocatorCreate()), fContext(context), fResourceDir(resourceDir), fDataDir(dataDir),
      fHasOverrideDir4(false), fHasOverrideDir5(false), fTimer(nullptr), fHasRaisedError(false), fNoticeCount(0),
      fTapDelay(0.f), fIdleTimer(true), fDevice(nullptr), fSystemInfo(nullptr), fPreferenceStore(nullptr),
      fURLLoader(new URLLoader()), fReachabilityNotifier(nullptr), fPluginContext(nullptr),
      fDialogs(new LinuxDialogs()), fPopups(new LinuxPopups(context && !context->IsHeadless())),
      fCameras(new LinuxCameras), fSoundService(nullptr), fAudioPlayer(nullptr)
{
    fReachabilityNotifier = new LinuxReachabilityNotifier(*fURLLoader);
    fPluginContext = new LinuxPluginContext(*this);
    // Trailing slashes go before any path is built: "/games/demo/" becomes "/games/demo", so the
    // last component taken further down is "demo" and not empty. The size test keeps a lone "/" as
    // the root.
    while (fResourceDir.size() > 1 && fResourceDir.back() == '/') {
        fResourceDir.pop_back();
    }
    while (fDataDir.size() > 1 && fDataDir.back() == '/') {
        fDataDir.pop_back();
    }
    // Without a data directory nothing is created and fPreferenceStore stays null, which the
    // preference methods test. A failure to create the folders is only logged; construction goes
    // on.
    if (!fDataDir.empty()) {
        const std::string documents = PathForDocumentsFile(nullptr);
        const std::string tmp = PathForTmpFile(nullptr);
        if (!Vex_MakeDirectory(documents.c_str()) || !Vex_MakeDirectory(tmp.c_str())) {
            Vex_Printf("WARNING: cannot create the data directories under %s", fDataDir.c_str());
        }
        fPreferenceStore = new LinuxPreferenceStore(fDataDir + "/Library/Application Support/" +
                                                    LinuxPreferenceStore::kFileName);
    }
    LinuxWebEngine::Configure(context && !context->IsHeadless() ? context->GetWindow() : nullptr,
                              fDataDir.empty() ? std::string() : fDataDir + "/Library/WebKit");
    // The last component of the resource directory is what the system info gets as its second
    // argument, e.g. "demo" for "/games/demo"; a path without a slash is passed whole.
    const size_t slash = fResourceDir.find_last_of('/');
    fDevice = new LinuxDevice(*this);
    fSystemInfo = new LinuxSystemInfo(*this, slash == std::string::npos ? fResourceDir : fResourceDir.substr(slash + 1));
    // The provider captures this, so the destructor has to clear it before the sound service goes.
    // Through it, video sound shares the one service with event sounds and the audio player, and
    // opens it only when asked.
    LinuxVideoPlayback::SetSoundProvider([this]() { return OpenSoundService(); });
}

// The order matters. The sound provider is cleared first so that no video can reopen the service,
// the audio player goes before the service it refers to, and the requests and the reachability
// notifier go before the URL loader they use. The allocator, lent to event sounds and recorders,
// is destroyed after all of these deletes.
LinuxPlatform::~LinuxPlatform()
{
    fWebPopup.reset();
    LinuxVideoPlayback::SetSoundProvider(nullptr);
    delete fAudioPlayer;
    delete fSoundService;
    delete fSystemInfo;
    delete fDevice;
    delete fPreferenceStore;
    // Requests still registered have not ended, so they are handed to the loader here while it
    // exists. The set is emptied after the loop and not inside it, as erasing the current element
    // would break the iteration.
    for (LinuxHTTPRequest* request : fHTTPRequests) {
        fURLLoader->Retire(request);
    }
    fHTTPRequests.clear();
    delete fPluginContext;
    delete fReachabilityNotifier;
    delete fURLLoader;
    delete fPopups;
    delete fDialogs;
    Vex_AllocatorDestroy(fAllocator);
}

// Tells whether filename stays below its base directory, judging by the text alone. Null passes,
// since it stands for the directory itself; an absolute path or any ".." component fails. "a/../b"
// is refused, while "a..b/c" and ".../x" pass because only a component of exactly two dots counts.
bool LinuxPlatform::IsContainedName(const char* filename)
{
    if (!filename) {
        return true;
    }
    if (filename[0] == '/') {
        return false;
    }
    const char* p = filename;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? (size_t)(end - p) : std::strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.') {
            return false;
        }
        if (!end) {
            break;
        }
        // After a trailing slash p points at the terminator and the loop ends, so "a/" is
        // accepted.
        p = end + 1;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Paths

namespace {

// Steps through the text one code point at a time; U8_NEXT moves i on and sets c negative on an
// ill-formed sequence. DecomposedName needs this check because ICU's fromUTF8 would replace bad
// bytes with U+FFFD and so change the file's name. Empty text is valid.
bool IsValidUTF8(const std::string& text)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = (int32_t)text.size();
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// The "user." prefix is the extended attribute namespace that Linux opens to ordinary processes;
// setxattr rejects a name without a known namespace.
const char kBackupAttribute[] = "user.com.apple.MobileBackup";

// The path of system.setSync's or getSync's file (empty when it resolves to
// nothing) and the index of its params: (filename [, baseDirectory], params).
std::string SyncPath(const MPlatform& platform, lua_State* L, int& params)
{
    // Raises a Lua error when the first argument is neither a string nor a number. It comes before
    // any string object is made, since such an error may jump out without running destructors.
    const char* filename = luaL_checkstring(L, 1);
    MPlatform::Directory directory = MPlatform::kDocumentsDir;
    params = 2;
    // Only a light userdata counts as a base directory; the params are then argument 3. With
    // anything else in second place the file is taken from Documents and the params are argument
    // 2.
    if (lua_type(L, 2) == LUA_TLIGHTUSERDATA) {
        directory = LuaLibSystem::ToDirectory(L, 2, MPlatform::kDocumentsDir);
        params = 3;
    }
    String path(platform.GetAllocator());
    platform.PathForFile(filename, directory, MPlatform::kDefaultPathFlags, path);
    return path.IsEmpty() ? std::string() : std::string(path.GetString());
}

// Pushes the two results the sync calls share: the flag, then nil or a text such as "errno 2: No
// such file or directory". An error of 0 means there is nothing to report.
int PushSyncResult(lua_State* L, bool value, int error)
{
    lua_pushboolean(L, value);
    if (error != 0) {
        lua_pushfstring(L, "errno %d: %s", error, std::strerror(error));
    } else {
        lua_pushnil(L);
    }
    return 2;
}

} // namespace

// Brings each component of name into compatibility-decomposed form (NFKD), so that differently
// composed spellings of a name lead to the same file: "é" as the single code point U+00E9 becomes
// "e" followed by U+0301. Working between slashes keeps the structure as it is, doubled and
// trailing slashes included. name must not be null.
std::string LinuxPlatform::DecomposedName(const char* name)
{
    std::string out;
    const char* p = name;
    for (;;) {
        const char* end = std::strchr(p, '/');
        const std::string part = end ? std::string(p, (size_t)(end - p)) : std::string(p);
        std::string decomposed = part;
        // ASCII text is unchanged by NFKD, so such parts, the empty one included, skip ICU
        // altogether.
        bool ascii = true;
        for (char c : part) {
            ascii = ascii && (unsigned char)c < 0x80;
        }
        // Only valid UTF-8 is decomposed; a part that would become a
        // separator, "." or ".." (full-width forms) stays as given.
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkd = ascii ? nullptr : icu::Normalizer2::getNFKDInstance(status);
        if (nfkd && U_SUCCESS(status) && IsValidUTF8(part)) {
            std::string normalized;
            const icu::UnicodeString text = nfkd->normalize(icu::UnicodeString::fromUTF8(part), status);
            text.toUTF8String(normalized);
            // IsContainedName has already judged the name as given, and decomposing must not undo
            // its answer. U+2025 would turn into ".." and U+2100 into "a/c", so both are kept
            // undecomposed.
            if (U_SUCCESS(status) && normalized.find('/') == std::string::npos && normalized != "." &&
                normalized != ".." && normalized.find('\0') == std::string::npos) {
                decomposed = normalized;
            }
        }
        out += decomposed;
        if (!end) {
            return out;
        }
        out += '/';
        p = end + 1;
    }
}

// Joins filename to directory in decomposed form. An empty directory means the place does not
// exist and gives an empty path, never one relative to the working directory; a null filename
// gives the directory itself. Callers rely on both to chain calls without tests of their own.
std::string LinuxPlatform::AppendPathComponent(const char* filename, const std::string& directory) const
{
    if (directory.empty()) {
        return std::string();
    }
    if (!filename) {
        return directory;
    }
    std::string path = directory;
    if (path.back() != '/') {
        path += '/';
    }
    const std::string decomposed = DecomposedName(filename);
    // A file made outside the game under the name as given stays reachable.
    if (decomposed != filename && !Vex_FileExists((path + decomposed).c_str()) &&
        Vex_FileExists((path + filename).c_str())) {
        return path + filename;
    }
    return path + decomposed;
}

std::string LinuxPlatform::PathForResourceFile(const char* filename) const
{
    return AppendPathComponent(filename, fResourceDir);
}

std::string LinuxPlatform::PathForDocumentsFile(const char* filename) const
{
    return fDataDir.empty() ? std::string() : AppendPathComponent(filename, fDataDir + "/Documents");
}

std::string LinuxPlatform::PathForTmpFile(const char* filename) const
{
    return fDataDir.empty() ? std::string() : AppendPathComponent(filename, fDataDir + "/tmp");
}

std::string LinuxPlatform::PathForCachesFile(const char* filename) const
{
    return fDataDir.empty() ? std::string() : AppendPathComponent(filename, fDataDir + "/Library/Caches");
}

std::string LinuxPlatform::PathForApplicationSupportFile(const char* filename) const
{
    // Unlike Documents and tmp, which the constructor makes, this folder is created when first
    // asked for, even if only its own path is wanted. If that fails the path is still returned,
    // and opening the file is what fails later.
    if (fDataDir.empty()) {
        return std::string();
    }
    const std::string directory = fDataDir + "/Library/Application Support";
    if (!Vex_IsDirectory(directory.c_str()) && !Vex_MakeDirectory(directory.c_str())) {
        Vex_Printf("ERROR: failed to create application support directory: %s (%s)", directory.c_str(),
                   std::strerror(errno));
    }
    return AppendPathComponent(filename, directory);
}

// The files that ship with playshell (the widget themes' image sheets): the
// "resources" folder beside the executable, or share/playshell of an install.
static std::string BundledResourcePath(const char* filename)
{
    // Looked up once, on the first call, and kept for the life of the process. A null filename
    // gives an empty path, so this folder never stands in for the resource directory itself.
    static const std::string directory = LinuxInstalledPath("resources", "share/playshell");
    return directory.empty() || !filename ? std::string() : directory + "/" + filename;
}

std::string LinuxPlatform::PathForPluginsFile(const char* filename) const
{
    // The inner call yields the plugins folder, or an empty path without a resource directory,
    // which the outer call passes on. A null filename gives the folder itself.
    return AppendPathComponent(filename, AppendPathComponent("tavrin-plugins", fResourceDir));
}

// Returns the named folder inside the caches folder, creating it if needed. It is empty without a
// data directory, when creation fails, or when something that is not a directory already has the
// name.
std::string LinuxPlatform::CachesSubdirectory(const char* name) const
{
    const std::string caches = PathForCachesFile(nullptr);
    if (caches.empty()) {
        return std::string();
    }
    const std::string directory = caches + "/" + name;
    if (Vex_FileExists(directory.c_str())) {
        return Vex_IsDirectory(directory.c_str()) ? directory : std::string();
    }
    return Vex_MakeDirectory(directory.c_str()) ? directory : std::string();
}

void LinuxPlatform::PathForFile(const char* filename, Directory baseDir, U32 flags, String& result) const
{
    // Cleared first, so that each early return below leaves an empty result; callers test IsEmpty
    // instead of a return code.
    result.Set(nullptr);
    if (!IsContainedName(filename)) {
        return;
    }

    std::string path;
    switch (baseDir) {
    case kResourceDir: {
        // The first candidate that exists wins: the game's own file, then one of its plugins, then
        // one shipped with the program, so a game can replace a bundled file by name. With a null
        // filename only the resource directory is a candidate. A missing resource gives an empty
        // result even without kTestFileExists, unlike the other directories.
        const std::string candidates[] = {PathForResourceFile(filename),
                                          filename ? PathForPluginsFile(filename) : std::string(),
                                          BundledResourcePath(filename)};
        for (const std::string& candidate : candidates) {
            if (!candidate.empty() && Vex_FileExists(candidate.c_str())) {
                path = candidate;
                break;
            }
        }
        break;
    }
    case kTmpDir:
        path = PathForTmpFile(filename);
        break;
    case kSystemResourceDir:
        path = PathForResourceFile(filename);
        break;
    case kOverrideDirA:
        // Until an override has been set the path stays empty and the caller gets nothing; there
        // is no fallback to another directory.
        if (fHasOverrideDir4) {
            path = AppendPathComponent(filename, fOverrideDir4);
        }
        break;
    case kOverrideDirB:
        if (fHasOverrideDir5) {
            path = AppendPathComponent(filename, fOverrideDir5);
        }
        break;
    case kCachesDir:
    case kSystemCachesDir: {
        // Both kinds live in separate folders under Library/Caches, so script files and system
        // files cannot collide: "a.png" becomes Library/Caches/Caches/a.png or
        // Library/Caches/.system/a.png.
        const std::string directory = CachesSubdirectory(baseDir == kCachesDir ? "Caches" : ".system");
        if (!directory.empty()) {
            path = AppendPathComponent(filename, directory);
        }
        break;
    }
    case kPluginsDir:
        path = PathForPluginsFile(filename);
        break;
    case kApplicationSupportDir:
        path = PathForApplicationSupportFile(filename);
        break;
    default:
        // Documents has no case of its own, so it is also where any directory value not listed
        // above ends up.
        path = PathForDocumentsFile(filename);
        break;
    }

    if (path.empty()) {
        return;
    }
    // Without this flag a path to a file that does not exist yet is a valid answer, as is needed
    // for files about to be written.
    if ((flags & kTestFileExists) && !Vex_FileExists(path.c_str())) {
        return;
    }
    result.Set(path.c_str());
}

// A null path is stored as an empty one and still counts as set; lookups in this directory then
// give nothing, because AppendPathComponent refuses an empty directory.
void LinuxPlatform::SetOverrideDirectory4(const char* path)
{
    fOverrideDir4 = path ? path : "";
    fHasOverrideDir4 = true;
}

void LinuxPlatform::SetOverrideDirectory5(const char* path)
{
    fOverrideDir5 = path ? path : "";
    fHasOverrideDir5 = true;
}

// Here null leaves the earlier override in place, whereas SetOverrideDirectory4 turns null into an
// empty directory.
void LinuxPlatform::SetOverrideDirectory4Native(const std::string* path)
{
    if (path) {
        SetOverrideDirectory4(path->c_str());
    }
}

void LinuxPlatform::SetOverrideDirectory5Native(const std::string* path)
{
    if (path) {
        SetOverrideDirectory5(path->c_str());
    }
}

bool LinuxPlatform::FileExists(const char* path) const
{
    return path && Vex_FileExists(path);
}

bool LinuxPlatform::ValidateResourceFile(const char* filename, int size) const
{
    if (!filename || !IsContainedName(filename)) {
        return false;
    }
    const std::string path = PathForResourceFile(filename);
    struct stat info;
    // A file that cannot be found counts as 0 bytes long. The comparison is made in 64 bits, so
    // the size of a very large file cannot wrap round to match an int.
    const long long actual = (!path.empty() && stat(path.c_str(), &info) == 0) ? (long long)info.st_size : 0;
    return actual == (long long)size;
}

bool LinuxPlatform::RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const
{
    // Honoured (the current frame is the last), yet answered false as on the phone.
    if (actionName && std::strcmp(actionName, "exitApplication") == 0) {
        if (fHost.requestExit) {
            fHost.requestExit();
        }
        return false;
    }
    if (!actionName || std::strcmp(actionName, "validateResourceFile") != 0) {
        return false;
    }
    if (!L || optionsIndex == 0 || !lua_istable(L, optionsIndex)) {
        return false;
    }
    // optionsIndex has to be an absolute index: this push would shift a negative one before "size"
    // is read. The type tests are strict, since lua_isstring would take numbers as well.
    lua_getfield(L, optionsIndex, "filename");
    const char* filename = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_getfield(L, optionsIndex, "size");
    const bool hasSize = lua_type(L, -1) == LUA_TNUMBER;
    const int size = hasSize ? (int)(float)lua_tonumber(L, -1) : -1;
    bool result = false;
    if (filename && hasSize && size >= 0) {
        result = ValidateResourceFile(filename, size);
    }
    // Popped only after the check, because filename points into the Lua string that the stack
    // keeps alive.
    lua_pop(L, 2);
    return result;
}

// ----------------------------------------------------------------------------
// Life cycle, surfaces and timers

Vex_Allocator* LinuxPlatform::GetAllocator() const
{
    return fAllocator;
}

MPlatformDevice* LinuxPlatform::GetDevice() const
{
    return fDevice;
}

void* LinuxPlatform::Reserved2() const
{
    return nullptr;
}

PlatformSurface* LinuxPlatform::CreateScreenSurface() const
{
    // The dialogs get the current point scale before the surface that is handed them, so that both
    // work with the same value. Without a context there is nothing to draw on and the result is
    // null.
    fDialogs->SetPointScale(fPointScale);
    return fContext ? new LinuxScreenSurface(*fContext, fPointScale, fDialogs) : nullptr;
}

PlatformSurface* LinuxPlatform::CreateOffscreenSurface(const PlatformSurface& parent) const
{
    PlatformOffscreenSurface* surface = new PlatformOffscreenSurface(parent);
    // The caller gets either a valid surface or null, so it has no need to ask IsValid itself.
    if (!surface->IsValid()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

PlatformTimer* LinuxPlatform::CreateTimerWithCallback(MCallback& callback) const
{
    return new LinuxTimer(callback, *this);
}

void LinuxPlatform::BeginRuntime(const Runtime&) const {}
void LinuxPlatform::EndRuntime(const Runtime&) const {}
void LinuxPlatform::Suspend() const {}
void LinuxPlatform::Resume() const {}

void LinuxPlatform::RaiseError(int code, const char* message) const
{
    fHasRaisedError = true;
    Vex_Printf("ERROR: %s", message ? message : "The runtime could not be created.");
}

void LinuxPlatform::RuntimeErrorNotification(const char* errorType, const char* message, const char*) const
{
    // Counted before anything else, so headless runs, which show no alert, count their errors too.
    ++fNoticeCount;
    std::string text = message ? message : "";
    // Removes the five characters of each position mark that names no source: "?:0: bad value"
    // becomes "bad value". The search goes on from the same index, so marks that follow each other
    // directly are removed too.
    for (size_t at = text.find("?:0: "); at != std::string::npos; at = text.find("?:0: ", at)) {
        text.erase(at, 5);
    }
    // The error and its traceback are on the console already. In a window the
    // notice is an alert; the runtime waits suspended for its "OK".
    if (fContext && !fContext->IsHeadless() && fDialogs->ShowScriptErrorAlert(errorType, text.c_str()) &&
        fHost.scriptErrorAlertShown) {
        // Reached only when the alert really came up. The host is told so that it can wait for the
        // "OK"; telling it without an alert would leave it waiting for an answer that cannot come.
        fHost.scriptErrorAlertShown();
    }
}

// ----------------------------------------------------------------------------
// Services that this platform does not have (yet)

PlatformBitmap* LinuxPlatform::CreateBitmap(const char* path, bool isMask) const
{
    if (!path) {
        return nullptr;
    }
    return new LinuxFileBitmap(path, isMask, fContext ? fContext->Width() : 0, fContext ? fContext->Height() : 0);
}
PlatformBitmap* LinuxPlatform::CreateBitmapFromText(const char* text, const PlatformFont& font, const char* alignment,
                                                    float& baselineOffset, float width, float height) const
{
    return LinuxTextBitmap::Create(text, font, alignment, baselineOffset, width, height);
}
// The image file copied into the photo library's folder (--photos), or as
// "Picture N" into the Pictures folder of the data directory.
bool LinuxPlatform::SaveImageToPhotoLibrary(const char* path) const
{
    if (fPhotoLibrary) {
        return fPhotoLibrary->Save(path);
    }
    if (fDataDir.empty()) {
        return false;
    }
    return LinuxPhotoLibrary(*this, fDataDir + "/Pictures", nullptr).Save(path);
}
bool LinuxPlatform::SaveBitmap(PlatformBitmap* bitmap, const char* path, float quality) const
{
    return bitmap && LinuxSaveBitmap(*bitmap, GetAllocator(), path, quality);
}
// The photo library's stand-in: "Picture N.png" with the first free N in the
// --photos folder, or the Pictures folder of the data directory.
bool LinuxPlatform::SaveBitmapToPhotoLibrary(PlatformBitmap* bitmap) const
{
    if (!bitmap || (fDataDir.empty() && !fPhotoLibrary)) {
        return false;
    }
    const std::string folder = fPhotoLibrary ? fPhotoLibrary->GetFolder() : fDataDir + "/Pictures";
    if (!Vex_MakeDirectory(folder.c_str())) {
        return false;
    }
    // Takes the lowest free number, so gaps are filled: with "Picture 1.png" and "Picture 3.png"
    // present, the new file is "Picture 2.png". With all numbers up to 99999 taken, nothing is
    // saved and the result is false.
    for (int n = 1; n < 100000; ++n) {
        const std::string path = folder + "/Picture " + std::to_string(n) + ".png";
        if (!Vex_FileExists(path.c_str())) {
            return LinuxSaveBitmap(*bitmap, fAllocator, path.c_str(), 1.0f);
        }
    }
    return false;
}
bool LinuxPlatform::OpenURL(const char*) const { return false; }
int LinuxPlatform::CanOpenURL(const char* url) const { return url ? 0 : -1; }
int LinuxPlatform::GetFontMetrics(lua_State* L, const PlatformFont& font) const
{
    // The return value is the number of Lua results, so a font of another class pushes nothing and
    // gives 0.
    const LinuxFont* linuxFont = dynamic_cast<const LinuxFont*>(&font);
    return linuxFont ? linuxFont->PushMetrics(L) : 0;
}
const MCrypto* LinuxPlatform::GetCrypto() const { return &fCrypto; }

void LinuxPlatform::GetPreference(Category category, String* value) const
{
    if (!value) {
        return;
    }
    const std::string identifier = LocaleIdentifier();
    // "en_US" splits at index 2 into "en" and "US". Without an underscore, as in "eo", substr with
    // npos takes the whole text as the language and the country stays empty.
    const size_t cut = identifier.find('_');
    const std::string language = identifier.substr(0, cut);
    const std::string country = cut == std::string::npos ? std::string() : identifier.substr(cut + 1);
    switch (category) {
    case kLocaleIdentifier:
        value->Set(identifier.c_str());
        break;
    case kLocaleLanguage:
    case kUILanguage:
        value->Set(language.c_str());
        break;
    case kLocaleCountry:
        value->Set(country.c_str());
        break;
    default:
        value->Set(nullptr);
        break;
    }
}

PreferenceReadResult LinuxPlatform::GetPreference(const char* categoryName, const char* keyName) const
{
    if (!fPreferenceStore) {
        return PreferenceReadResult::FailedWith(kNotAvailable);
    }
    return fPreferenceStore->GetPreference(categoryName, keyName);
}

OperationResult LinuxPlatform::SetPreferences(const char* categoryName, const PreferenceCollection& collection) const
{
    if (!fPreferenceStore) {
        return OperationResult::FailedWith(kNotAvailable);
    }
    return fPreferenceStore->SetPreferences(categoryName, collection);
}

OperationResult LinuxPlatform::DeletePreferences(const char* categoryName, const char** keyNames,
                                                 U32 keyNameCount) const
{
    if (!fPreferenceStore) {
        return OperationResult::FailedWith(kNotAvailable);
    }
    return fPreferenceStore->DeletePreferences(categoryName, keyNames, keyNameCount);
}

// Makes the service on first use, so a game without sound never opens a device. The object is kept
// even if Open fails, and the next call tries again; a non-null fSoundService therefore does not
// mean that it is open, only the returned pointer does.
LinuxSoundService* LinuxPlatform::OpenSoundService() const
{
    if (!fSoundService) {
        fSoundService = new LinuxSoundService();
    }
    return fSoundService->Open() ? fSoundService : nullptr;
}

PlatformEventSound* LinuxPlatform::CreateEventSound(const LuaStateHolder& holder, const char* path) const
{
    if (!path || !OpenSoundService()) {
        return nullptr;
    }
    LinuxEventSound* sound = new LinuxEventSound(holder, *fSoundService, fAllocator);
    // A sound that cannot be decoded is destroyed here, so callers get null or a sound that is
    // ready to play.
    if (!sound->Load(path)) {
        delete sound;
        return nullptr;
    }
    return sound;
}

// The sound is not deleted here, since it may still be playing or have a completion event waiting;
// it is only marked, and goes once both are over. The caller must not use the pointer afterwards.
void LinuxPlatform::ReleaseEventSound(PlatformEventSound* sound) const
{
    if (sound) {
        sound->ReleaseOnComplete();
    }
}

void LinuxPlatform::PlayEventSound(PlatformEventSound* sound) const
{
    if (sound) {
        sound->Play();
    }
}

PlatformAudioRecorder* LinuxPlatform::CreateAudioRecorder(const LuaStateHolder& holder, const char* path) const
{
    // A file in a folder that does not exist could never be written.
    if (path && *path) {
        std::string folder(path);
        const size_t slash = folder.find_last_of('/');
        // Finds the folder to check: "rec.wav" gives ".", "/rec.wav" gives "/" and "/a/b/rec.wav"
        // gives "/a/b". A null or empty path skips the check and goes to the recorder as it is.
        folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
        if (!Vex_IsDirectory(folder.c_str())) {
            return nullptr;
        }
    }
    return new LinuxAudioRecorder(holder, fAllocator, path);
}

// There is one player for the whole platform, tied to the holder of the first successful call;
// later holders are ignored. Without a sound device the result is null and nothing is kept, so a
// later call can still succeed.
PlatformAudioPlayer* LinuxPlatform::GetAudioPlayer(const LuaStateHolder& holder) const
{
    if (!fAudioPlayer) {
        if (!OpenSoundService()) {
            return nullptr;
        }
        fAudioPlayer = new LinuxAudioPlayer(holder, *fSoundService);
    }
    return fAudioPlayer;
}

PlatformVideoPlayer* LinuxPlatform::GetVideoPlayer(const LuaStateHolder& holder) const
{
    if (!fVideoPlayer) {
        fVideoPlayer.reset(new LinuxVideoPlayer(holder));
    }
    return fVideoPlayer.get();
}
PlatformImageProvider* LinuxPlatform::GetImageProvider(const LuaStateHolder& holder) const
{
    // Null until a photo library has been set; after that the one provider is made and kept.
    // GetVideoProvider works the same way.
    if (!fImageProvider && fPhotoLibrary) {
        fImageProvider.reset(new LinuxImageProvider(holder, *fPhotoLibrary));
    }
    return fImageProvider.get();
}

void LinuxPlatform::SetPhotoLibrary(const std::string& folder, std::function<bool()> pickAhead)
{
    // An empty folder removes the library, and pickAhead is then dropped unused.
    fPhotoLibrary.reset(folder.empty() ? nullptr : new LinuxPhotoLibrary(*this, folder, std::move(pickAhead)));
}

void LinuxPlatform::DeliverPick(const std::string& name, int line) const
{
    if (fPhotoLibrary) {
        fPhotoLibrary->Deliver(name, line);
    } else {
        Vex_Printf("NOTE: events file, line %d: there is no photo library (--photos)", line);
    }
}
PlatformVideoProvider* LinuxPlatform::GetVideoProvider(const LuaStateHolder& holder) const
{
    if (!fVideoProvider && fPhotoLibrary) {
        fVideoProvider.reset(new LinuxVideoProvider(holder, *fPhotoLibrary));
    }
    return fVideoProvider.get();
}
PlatformCamera* LinuxPlatform::CreateCamera() const
{
    return fCameras->Create();
}

PlatformStoreProvider* LinuxPlatform::GetStoreProvider(const LuaStateHolder& holder) const
{
    // Exists only when a store file was given. Asking for the ledger's path also creates the
    // Application Support folder if it is missing; without a data directory that path is empty.
    if (!fStoreProvider && !fStoreFile.empty()) {
        fStoreProvider.reset(
            new LinuxStoreProvider(holder, fStoreFile, PathForApplicationSupportFile("sandbox-store-ledger.json")));
    }
    return fStoreProvider.get();
}
int LinuxPlatform::GetStatusBarHeight() const { return 0; }
int LinuxPlatform::GetTopStatusBarHeightPixels() const { return 0; }
int LinuxPlatform::GetBottomStatusBarHeightPixels() const { return 0; }

void LinuxPlatform::GetSafeAreaInsetsPixels(float& top, float& left, float& bottom, float& right) const
{
    top = left = bottom = right = 0.f;
}

PlatformWebPopup* LinuxPlatform::GetWebPopup() const
{
    // Without a web engine the result is null, and the engine is asked for again on the next call.
    // Once made, the popup is reused until the destructor resets it, ahead of everything else.
    if (!fWebPopup && LinuxWebEngine::Get()) {
        fWebPopup.reset(new LinuxWebPopup(*this));
    }
    return fWebPopup.get();
}
PlatformDisplayObject* LinuxPlatform::CreateNativeTextBox(const Rect& bounds) const
{
    // The flag is all that tells a text box from a text field here; both are the same class, and
    // CreateNativeTextField passes false.
    return new LinuxTextObject(bounds, true, *this, fPointScale);
}
PlatformDisplayObject* LinuxPlatform::CreateNativeTextField(const Rect& bounds) const
{
    return new LinuxTextObject(bounds, false, *this, fPointScale);
}
void LinuxPlatform::SetKeyboardFocus(PlatformDisplayObject* textObject) const
{
    // The cast gives null for a null argument and for objects that are not text objects, so
    // SetFocus has to accept null.
    LinuxTextObject::SetFocus(dynamic_cast<LinuxTextObject*>(textObject));
}
PlatformDisplayObject* LinuxPlatform::CreateNativeMapView(const Rect&) const { return nullptr; }
PlatformDisplayObject* LinuxPlatform::CreateNativeWebView(const Rect& bounds) const
{
    return LinuxWebEngine::Get() ? new LinuxWebView(bounds, *this) : nullptr;
}
PlatformDisplayObject* LinuxPlatform::CreateNativeVideo(const Rect& bounds) const
{
    return new LinuxVideoObject(bounds);
}
PlatformDisplayObject* LinuxPlatform::CreateNativePluginObject(const Rect& bounds,
                                                               const TavrinNativeObject& object) const
{
    return new LinuxPluginObject(bounds, object);
}
void LinuxPlatform::ReleasePluginObjects() const
{
    LinuxPluginObject::ReleaseAll();
}
void* LinuxPlatform::Reserved49() const { return nullptr; }
// The standard label size in points times the view's pixels per point.
float LinuxPlatform::GetStandardFontSize() const { return 17.f * fPointScale; }
S32 LinuxPlatform::GetFontNames(lua_State* L, int index) const { return LinuxFont::PushInstalledFontNames(L, index); }
PlatformFont* LinuxPlatform::CreateFont(int standardFont, float size) const
{
    return LinuxFont::NewStandard(standardFont, size);
}
PlatformFont* LinuxPlatform::CreateFont(const char* fontName, float size) const
{
    return fontName ? LinuxFont::LookUp(fontName, fResourceDir.c_str(), size) : nullptr;
}
void LinuxPlatform::SetTapDelay(float seconds) const { fTapDelay = seconds; }
float LinuxPlatform::GetTapDelay() const { return fTapDelay; }
void LinuxPlatform::Reserved59(void*) const {}
void LinuxPlatform::Reserved60(void*) const {}
int LinuxPlatform::PushSystemInfo(lua_State* L, const char* key) const
{
    return fSystemInfo->Push(L, key);
}
// The backup flag is the file's extended attribute kBackupAttribute: one byte,
// 0 backed up, 1 excluded; a file without it is backed up.
int LinuxPlatform::SetSync(lua_State* L) const
{
    int params = 0;
    const std::string path = SyncPath(*this, L, params);
    // Returning 0 gives the script no results at all, which sets a malformed call apart from a
    // failed one that returns false. Values left on the stack by these early returns are dropped
    // by Lua.
    if (!lua_istable(L, params)) {
        return 0;
    }
    lua_getfield(L, params, "iCloudBackup");
    if (!lua_isboolean(L, -1)) {
        return 0;
    }
    // The meaning is inverted between script and file: iCloudBackup = true stores 0 and false
    // stores 1.
    const unsigned char excluded = lua_toboolean(L, -1) ? 0 : 1;
    lua_pop(L, 1);
    // A name that resolves to nothing never reached the file system, so there is no errno to
    // describe and the second result is nil.
    if (path.empty()) {
        lua_pushboolean(L, 0);
        lua_pushnil(L);
        return 2;
    }
    // Flags of 0 let setxattr create the attribute or replace the one that is there.
    if (setxattr(path.c_str(), kBackupAttribute, &excluded, 1, 0) != 0) {
        return PushSyncResult(L, false, errno);
    }
    return PushSyncResult(L, true, 0);
}

int LinuxPlatform::GetSync(lua_State* L) const
{
    int params = 0;
    const std::string path = SyncPath(*this, L, params);
    if (!lua_istable(L, params)) {
        return 0;
    }
    lua_getfield(L, params, "key");
    // Compared before the pop, while the stack still keeps the string alive. The type test comes
    // first because lua_tostring gives null for a table or nil, which strcmp cannot take.
    const bool asked = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), "iCloudBackup") == 0;
    lua_pop(L, 1);
    if (!asked) {
        return 0;
    }
    unsigned char excluded = 0;
    int error = 0;
    if (getxattr(path.c_str(), kBackupAttribute, &excluded, 1) < 0) {
        // ENODATA only says that the attribute was never set, so the script gets true and nil. Any
        // other failure also reads as backed up, but with its errno text: a missing file gives
        // true and "errno 2: ...".
        error = errno == ENODATA ? 0 : errno;
        excluded = 0;
    }
    return PushSyncResult(L, excluded == 0, error);
}
S32 LinuxPlatform::Reserved74() const { return 0; }

void* LinuxPlatform::NetworkRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                    int optionsIndex) const
{
    // The empty path marks a plain request; NetworkDownload comes through the same method with a
    // real one.
    return StartHTTPRequest(L, url, method, listener, optionsIndex, std::string());
}

void* LinuxPlatform::NetworkDownload(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                     int optionsIndex, const char* filename, Directory baseDir) const
{
    String path(fAllocator);
    PathForFile(filename, baseDir, kDefaultPathFlags, path);
    if (path.IsEmpty()) {
        // The listener belongs to this call from the start, so each way out has to delete it or
        // pass it on.
        delete listener;  // no file to write: nothing starts
        return nullptr;
    }
    return StartHTTPRequest(L, url, method, listener, optionsIndex, path.GetString());
}

// Takes over listener: it is deleted when url is null and otherwise goes to the request. The
// pointer returned identifies the running request and must not be used once the request has ended,
// since it is retired then. Null means that nothing was started.
void* LinuxPlatform::StartHTTPRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                      int optionsIndex, const std::string& filePath) const
{
    if (!url) {
        delete listener;
        return nullptr;
    }
    LinuxHTTPRequest* request = new LinuxHTTPRequest(L, url, method, listener, optionsIndex, filePath);
    // Set before Start, so that the request cannot end without it. The erase keeps the destructor
    // from retiring the same request a second time.
    request->SetOnEnd([this](LinuxHTTPRequest* ended) {
        fHTTPRequests.erase(ended);
        fURLLoader->Retire(ended);
    });
    if (!fURLLoader->Start(request)) {
        delete request;
        return nullptr;
    }
    // Registered only after a successful start, so a request deleted above never gets into the
    // set. This relies on the end callback not running inside Start, as its erase would then come
    // before this insert.
    fHTTPRequests.insert(request);
    return request;
}

NetworkReachability* LinuxPlatform::CreateReachability(const LuaResource& resource, int, const char* address) const
{
    // Needs an address and a live Lua state to report to. The notifier is lent by the platform,
    // which deletes it in its destructor.
    if (!address || !*address || !resource.GetLuaState()) {
        return nullptr;
    }
    return new LinuxNetworkReachability(resource.GetToken(), resource.GetLuaState(), address, fReachabilityNotifier);
}

bool LinuxPlatform::SupportsNetworkStatus() const { return true; }

} // namespace Vex
