// The Linux implementation of the platform interface. Directories: the game
// folder is the resource directory; documents, temporary files, caches and
// application support live under the data directory:
//   DATA/Documents, DATA/tmp, DATA/Library/Caches/{Caches,.system},
//   DATA/Library/Application Support
// Operations whose services are not on this platform yet answer null, false
// or 0.
#pragma once

#include "Vex_LinuxCrypto.h"
#include "Vex_MPlatform.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Vex {

class LinuxAudioPlayer;
class LinuxCameras;
class LinuxDevice;
class LinuxDialogs;
class LinuxPopups;
class LinuxGLContext;
class LinuxHTTPRequest;
class LinuxPluginContext;
class LinuxPreferenceStore;
class LinuxStoreProvider;
class LinuxPhotoLibrary;
class LinuxVideoPlayer;
class LinuxImageProvider;
class LinuxVideoProvider;
class LinuxReachabilityNotifier;
class LinuxSoundService;
class URLLoader;
class LinuxSystemInfo;
class LinuxTimer;

class LinuxPlatform : public MPlatform {
public:
    // context may be null (no screen surface then).
    LinuxPlatform(const LinuxGLContext* context, const std::string& resourceDir, const std::string& dataDir);
    ~LinuxPlatform() override;

    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Device pixels per point of the screen surface made afterwards (1 by default).
    void SetPointScale(float scale) { fPointScale = scale > 0.0f ? scale : 1.0f; }
    float GetPointScale() const { return fPointScale; }

    // The timer the Runtime created (null before or after it).
    LinuxTimer* GetTimer() const { return fTimer; }
    void TimerCreated(LinuxTimer* timer) const { fTimer = timer; }
    void TimerDestroyed(LinuxTimer* timer) const
    {
        if (fTimer == timer) {
            fTimer = nullptr;
        }
    }

    // True once RaiseError was called.
    bool HasRaisedError() const { return fHasRaisedError; }
    // Number of runtime-error notices shown.
    int GetRuntimeErrorNoticeCount() const { return fNoticeCount; }
    void CountUnhandledError() const override { ++fUnhandledErrors; }
    // Number of script errors that no "unhandledError" listener handled.
    int GetUnhandledErrorCount() const { return fUnhandledErrors; }

    const std::string& GetResourceDirectory() const { return fResourceDir; }
    const std::string& GetDataDirectory() const { return fDataDir; }

    // True when the name is acceptable inside a base directory: not absolute
    // and without a ".." component.
    static bool IsContainedName(const char* filename);

    // The URL loader that the view services every frame, and the change
    // notifications of the reachability monitors (read while servicing it).
    URLLoader& GetURLLoader() const { return *fURLLoader; }
    LinuxReachabilityNotifier* GetReachabilityNotifier() const { return fReachabilityNotifier; }
    // What native plug-ins get as their context.
    LinuxPluginContext* GetPluginContext() const { return fPluginContext; }
    // The GL context drawn into: a window's, or headless.
    const LinuxGLContext* GetGLContext() const { return fContext; }

    // The device services (GetDevice) with their Linux-only operations.
    LinuxDevice& GetLinuxDevice() const { return *fDevice; }

    // Alerts and the activity indicator, drawn over every frame presented.
    LinuxDialogs& GetDialogs() const { return *fDialogs; }
    LinuxPopups& GetPopups() const { return *fPopups; }

    // What the platform asks of the application that runs it.
    struct Host {
        // native.requestExit: the current frame is the last.
        std::function<void()> requestExit;
        // The script-error alert opened: the runtime must be suspended.
        std::function<void()> scriptErrorAlertShown;
        // The application icon's badge number changed.
        std::function<void(long)> badgeChanged;
    };
    void SetHost(const Host& host) { fHost = host; }
    // The application properties of native.setProperty and getProperty.
    long GetBadgeNumber() const { return fBadge; }

    // The sandbox store's products file (--store); without one there is no
    // store provider.
    void SetStoreFile(const std::string& path) { fStoreFile = path; }
    // The photo library's folder (--photos) and whether a "pick" line is still
    // ahead; without a folder there are no pickers.
    void SetPhotoLibrary(const std::string& folder, std::function<bool()> pickAhead);
    // A "pick" line of the events file: a file name, or empty for cancel.
    void DeliverPick(const std::string& name, int line) const;
    // The back and front cameras (--camera, --front-camera).
    LinuxCameras& GetCameras() const { return *fCameras; }
    PlatformCamera* CreateCamera() const override;

public:
    Vex_Allocator* GetAllocator() const override;
    MPlatformDevice* GetDevice() const override;
    void* Reserved2() const override;
    PlatformSurface* CreateScreenSurface() const override;
    PlatformSurface* CreateOffscreenSurface(const PlatformSurface& parent) const override;
    PlatformTimer* CreateTimerWithCallback(MCallback& callback) const override;
    PlatformBitmap* CreateBitmap(const char* path, bool isMask) const override;
    PlatformBitmap* CreateBitmapFromText(const char* text, const PlatformFont& font, const char* alignment,
                                         float& baselineOffset, float width, float height) const override;
    bool SaveImageToPhotoLibrary(const char* path) const override;
    bool SaveBitmap(PlatformBitmap* bitmap, const char* path, float quality) const override;
    bool SaveBitmapToPhotoLibrary(PlatformBitmap* bitmap) const override;
    bool OpenURL(const char* url) const override;
    int CanOpenURL(const char* url) const override;
    int GetFontMetrics(lua_State* L, const PlatformFont& font) const override;
    const MCrypto* GetCrypto() const override;
    void GetPreference(Category category, String* value) const override;
    PreferenceReadResult GetPreference(const char* categoryName, const char* keyName) const override;
    OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const override;
    OperationResult DeletePreferences(const char* categoryName, const char** keyNames,
                                      U32 keyNameCount) const override;
    PlatformEventSound* CreateEventSound(const LuaStateHolder& holder, const char* path) const override;
    void ReleaseEventSound(PlatformEventSound* sound) const override;
    void PlayEventSound(PlatformEventSound* sound) const override;
    PlatformAudioRecorder* CreateAudioRecorder(const LuaStateHolder& holder, const char* path) const override;
    PlatformAudioPlayer* GetAudioPlayer(const LuaStateHolder& holder) const override;
    PlatformVideoPlayer* GetVideoPlayer(const LuaStateHolder& holder) const override;
    // The media sounds' service with its output open, or null without a device.
    LinuxSoundService* OpenSoundService() const;
    PlatformImageProvider* GetImageProvider(const LuaStateHolder& holder) const override;
    PlatformVideoProvider* GetVideoProvider(const LuaStateHolder& holder) const override;
    PlatformStoreProvider* GetStoreProvider(const LuaStateHolder& holder) const override;
    void SetStatusBarMode(int mode) const override;
    int GetStatusBarMode() const override;
    int GetStatusBarHeight() const override;
    int GetTopStatusBarHeightPixels() const override;
    int GetBottomStatusBarHeightPixels() const override;
    void SetIdleTimer(bool enabled) const override;
    bool GetIdleTimer() const override;
    void GetSafeAreaInsetsPixels(float& top, float& left, float& bottom, float& right) const override;
    void* ShowNativeAlert(const char* title, const char* message, const char** buttonLabels, U32 numButtons,
                          LuaResource* listener) const override;
    void CancelNativeAlert(void* alert, S32 index) const override;
    void SetActivityIndicator(bool visible) const override;
    PlatformWebPopup* GetWebPopup() const override;
    bool CanShowPopup(const char* name) const override;
    bool ShowPopup(lua_State* L, const char* name, int optionsIndex) const override;
    bool HidePopup(const char* name) const override;
    PlatformDisplayObject* CreateNativeTextBox(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeTextField(const Rect& bounds) const override;
    void SetKeyboardFocus(PlatformDisplayObject* textObject) const override;
    PlatformDisplayObject* CreateNativeMapView(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeWebView(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativeVideo(const Rect& bounds) const override;
    PlatformDisplayObject* CreateNativePluginObject(const Rect& bounds,
                                                    const TavrinNativeObject& object) const override;
    void ReleasePluginObjects() const override;
    void* Reserved49() const override;
    float GetStandardFontSize() const override;
    S32 GetFontNames(lua_State* L, int index) const override;
    PlatformFont* CreateFont(int standardFont, float size) const override;
    PlatformFont* CreateFont(const char* fontName, float size) const override;
    void SetTapDelay(float seconds) const override;
    float GetTapDelay() const override;
    void* ScheduleNotification(lua_State* L, int index) const override;
    void ReleaseNotification(void* notification) const override;
    void CancelNotification(void* notification) const override;
    void Reserved59(void* object) const override;
    void Reserved60(void* object) const override;
    void RuntimeErrorNotification(const char* errorType, const char* message, const char* stacktrace) const override;
    bool SetNativeProperty(lua_State* L, const char* key, int valueIndex) const override;
    int GetNativeProperty(lua_State* L, const char* key) const override;
    int PushSystemInfo(lua_State* L, const char* key) const override;
    void RaiseError(int code, const char* message) const override;
    void PathForFile(const char* filename, Directory baseDir, U32 flags, String& result) const override;
    void SetOverrideDirectory4(const char* path) override;
    void SetOverrideDirectory5(const char* path) override;
    bool FileExists(const char* path) const override;
    int SetSync(lua_State* L) const override;
    int GetSync(lua_State* L) const override;
    void BeginRuntime(const Runtime& runtime) const override;
    void EndRuntime(const Runtime& runtime) const override;
    S32 Reserved74() const override;
    bool RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const override;
    void Suspend() const override;
    void Resume() const override;
    void SetOverrideDirectory4Native(const std::string* path) override;
    void SetOverrideDirectory5Native(const std::string* path) override;
    void* NetworkRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                         int optionsIndex) const override;
    void* NetworkDownload(lua_State* L, const char* url, const char* method, LuaResource* listener, int optionsIndex,
                          const char* filename, Directory baseDir) const override;
    NetworkReachability* CreateReachability(const LuaResource& resource, int type,
                                             const char* address) const override;
    bool SupportsNetworkStatus() const override;
    bool ValidateResourceFile(const char* filename, int size) const override;
    std::string PathForResourceFile(const char* filename) const override;
    std::string PathForDocumentsFile(const char* filename) const override;
    std::string PathForApplicationSupportFile(const char* filename) const override;
    std::string PathForCachesFile(const char* filename) const override;
    std::string PathForTmpFile(const char* filename) const override;
    std::string PathForPluginsFile(const char* filename) const override;
    std::string AppendPathComponent(const char* filename, const std::string& directory) const override;
    // filename with each "/"-separated part decomposed (Unicode NFKD); parts
    // that are not valid UTF-8, or would become "/", "." or "..", as given.
    static std::string DecomposedName(const char* filename);

private:
    void* StartHTTPRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                           int optionsIndex, const std::string& filePath) const;

    // The caches directory's sub-folder, made on demand; empty when it cannot be.
    std::string CachesSubdirectory(const char* name) const;

    Vex_Allocator* fAllocator;
    const LinuxGLContext* fContext;
    float fPointScale = 1.0f;
    std::string fResourceDir;
    std::string fDataDir;
    std::string fOverrideDir4;
    std::string fOverrideDir5;
    bool fHasOverrideDir4;
    bool fHasOverrideDir5;
    mutable LinuxTimer* fTimer;
    mutable bool fHasRaisedError;
    mutable int fNoticeCount;
    mutable int fUnhandledErrors = 0;
    mutable float fTapDelay;
    mutable bool fIdleTimer;
    LinuxDevice* fDevice;
    LinuxSystemInfo* fSystemInfo;
    LinuxPreferenceStore* fPreferenceStore;  // null without a data directory
    LinuxCrypto fCrypto;
    URLLoader* fURLLoader;
    LinuxReachabilityNotifier* fReachabilityNotifier;
    LinuxPluginContext* fPluginContext;
    mutable std::set<LinuxHTTPRequest*> fHTTPRequests;  // under way
    LinuxDialogs* fDialogs;
    LinuxPopups* fPopups;
    Host fHost;
    std::string fStoreFile;
    mutable std::unique_ptr<LinuxStoreProvider> fStoreProvider;
    std::unique_ptr<LinuxPhotoLibrary> fPhotoLibrary;
    mutable std::unique_ptr<LinuxImageProvider> fImageProvider;
    mutable std::unique_ptr<LinuxVideoProvider> fVideoProvider;
    std::unique_ptr<LinuxCameras> fCameras;
    mutable std::unique_ptr<LinuxVideoPlayer> fVideoPlayer;
    mutable long fBadge = 0;
    mutable bool fShakeToEdit = true;
    mutable bool fNetworkActivityIndicator = false;
    mutable bool fHomeIndicatorAutoHidden = false;
    mutable bool fDefersEdgeGestures = false;
    mutable bool fStatusBarHidden = false;
    mutable int fStatusBarStyle = 0;
    // The media library's sounds: made on first use.
    mutable LinuxSoundService* fSoundService;
    mutable LinuxAudioPlayer* fAudioPlayer;
    mutable std::unique_ptr<PlatformWebPopup> fWebPopup;
};

} // namespace Vex
