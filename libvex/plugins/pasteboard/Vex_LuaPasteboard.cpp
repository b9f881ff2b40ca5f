// "plugin.pasteboard": copy and paste of text, URLs and images.
//
// The text lives on a text clipboard: the system's when the platform context
// has one (a window's), else the process's own. URLs and images are kept by
// the process beside it and hold only while the text clipboard still holds
// what the plug-in wrote for them: a URL goes out as its escaped text, an image
// (kept as PNG bytes) empties the text. A text that someone else copied since
// replaces both.
#include "Vex_PasteboardLibrary.h"

#include "Vex_TextClipboard.h"

#include "TavrinLua.h"
#include "Vex_FileUtils.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_PluginContext.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"

#include "lauxlib.h"
#include "lua.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Tavrin {

const char pasteboardLibrary::kName[] = "plugin.pasteboard";

namespace {

const char kMetatableName[] = "libvex/plugins/pasteboard/Vex_LuaPasteboard.cpp";
const char kPasteName[] = "_pasteboard_paste.png";

// What the process keeps beside the text clipboard, and the blocked types.
struct PasteboardState {
    bool blockString = false;
    bool blockURL = false;
    bool blockImage = false;
    bool hasURL = false;
    std::string url;
    bool hasImage = false;
    std::string imagePNG;

    void Forget()
    {
        hasURL = false;
        url.clear();
        hasImage = false;
        imagePNG.clear();
    }
};

PasteboardState& State()
{
    static PasteboardState state;
    return state;
}

// The library object: the plug-in context's text clipboard (null: the process's).
struct LibraryObject {
    TextClipboard* system;
};

TextClipboard& Clipboard(lua_State* L)
{
    LibraryObject* object = static_cast<LibraryObject*>(TavrinLuaToUserdata(L, lua_upvalueindex(1)));
    if (object && object->system) {
        return *object->system;
    }
    return ProcessTextClipboard::Shared();
}

// What the pasteboard holds now: the text (when it is not a URL's) and whether
// the URL and the image still hold.
struct Contents {
    bool hasString = false;
    std::string text;
    bool hasURL = false;
    bool hasImage = false;
};

Contents Read(TextClipboard& clipboard)
{
    PasteboardState& state = State();
    Contents contents;
    const bool hasText = clipboard.GetText(contents.text);
    if (state.hasURL && !(hasText && contents.text == state.url)) {
        state.hasURL = false;
        state.url.clear();
    }
    if (state.hasImage && hasText) {
        state.hasImage = false;
        state.imagePNG.clear();
    }
    contents.hasURL = state.hasURL;
    contents.hasImage = state.hasImage;
    contents.hasString = hasText && !contents.hasURL;
    return contents;
}

// Percent-escapes every byte that may not stand in a URL as it is; a "%"
// followed by two hex digits is taken as an escape already made.
std::string EscapeURL(const char* value, size_t length)
{
    static const char kKept[] = "-._~:/?#[]@!$&'()*+,;=";
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)value[i];
        const bool madeEscape = c == '%' && i + 2 < length && isxdigit((unsigned char)value[i + 1]) &&
                                isxdigit((unsigned char)value[i + 2]);
        if ((c < 128 && (isalnum(c) || (c != 0 && strchr(kKept, c)))) || madeEscape) {
            escaped += (char)c;
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

bool ReadWholeFile(const char* path, std::string& bytes)
{
    FILE* file = Vex_FileOpen(path, "rb");
    if (!file) {
        return false;
    }
    char buffer[8192];
    size_t n;
    bytes.clear();
    while ((n = Vex_FileRead(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    const bool ok = !Vex_FileError(file);
    Vex_FileClose(file);
    return ok;
}

// The image file at path decoded and written again as PNG bytes; false when it
// does not decode.
bool EncodePNG(const Vex::MPlatform& platform, const char* path, std::string& png)
{
    if (!Vex_FileExists(path) || Vex_IsDirectory(path)) {
        return false;
    }
    Vex::PlatformBitmap* bitmap = platform.CreateBitmap(path, false);
    if (!bitmap) {
        return false;
    }
    bitmap->SetProperty(Vex::PlatformBitmap::kIsBitsFullResolution, true);
    bool ok = false;
    if (bitmap->Width() > 0 && bitmap->Height() > 0) {
        std::string temporary = std::string(Vex_GetTempDirectory()) + "/playshell-pasteboard-XXXXXX.png";
        const int fd = mkstemps(&temporary[0], 4);
        if (fd >= 0) {
            close(fd);
            ok = platform.SaveBitmap(bitmap, temporary.c_str(), 1.0f) && ReadWholeFile(temporary.c_str(), png);
            Vex_DeleteFile(temporary.c_str());
        }
    }
    delete bitmap;
    return ok;
}

// Writes bytes as folder/name, through a temporary file moved over the name
// only when it is complete.
bool WriteFileWhole(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string temporary = folder + "/.pasteboard-XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += (size_t)n;
    }
    bool ok = done == bytes.size();
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) {
        // Readable like the game's other files (mkstemp makes it private).
        chmod(temporary.c_str(), 0644);
        ok = rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
    }
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}

// The first free name of "_pasteboard_paste.png", "_pasteboard_paste.png1.png", ...
std::string FreePasteName(const std::string& folder)
{
    std::string name = kPasteName;
    char buffer[64];
    for (int n = 1; Vex_FileExists((folder + "/" + name).c_str()); ++n) {
        snprintf(buffer, sizeof buffer, "%s%d%s", kPasteName, n, ".png");
        name = buffer;
    }
    return name;
}

std::string DocumentsDirectory(lua_State* L)
{
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (!runtime) {
        return std::string();
    }
    const Vex::MPlatform& platform = runtime->Platform();
    Vex::String path(platform.GetAllocator());
    platform.PathForFile(nullptr, Vex::MPlatform::kDocumentsDir, Vex::MPlatform::kDefaultPathFlags, path);
    return path.GetString() ? path.GetString() : "";
}

void SetAllBlocked(bool blocked)
{
    PasteboardState& state = State();
    state.blockString = state.blockURL = state.blockImage = blocked;
}

int Copy(lua_State* L)
{
    const char* type = luaL_checkstring(L, 1);
    size_t length = 0;
    const char* value = luaL_checklstring(L, 2, &length);
    TextClipboard& clipboard = Clipboard(L);
    PasteboardState& state = State();
    if (strcmp(type, "string") == 0) {
        state.Forget();
        clipboard.SetText(std::string(value, length));
    } else if (strcmp(type, "url") == 0) {
        const std::string url = EscapeURL(value, length);
        state.Forget();
        if (clipboard.SetText(url)) {
            state.hasURL = true;
            state.url = url;
        }
    } else if (strcmp(type, "image") == 0) {
        const bool hasBase = lua_gettop(L) >= 3;
        lua_getglobal(L, "system");
        lua_getfield(L, -1, "pathForFile");
        lua_pushvalue(L, 2);
        if (hasBase) {
            lua_pushvalue(L, 3);
        }
        lua_call(L, hasBase ? 2 : 1, 1);
        const char* path = lua_tostring(L, -1);
        Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
        std::string png;
        if (!path || !runtime || !EncodePNG(runtime->Platform(), path, png)) {
            return luaL_error(L, "Couldn't copy image with filename: %s to the clipboard/pasteboard as it doesn't exist",
                              value);
        }
        state.Forget();
        clipboard.SetText(std::string());
        state.hasImage = true;
        state.imagePNG.swap(png);
    }
    return 0;
}

// Pushes {name = "pasteboard", type = "paste"}.
void NewPasteEvent(lua_State* L)
{
    TavrinLuaNewEvent(L, "pasteboard");
    lua_pushstring(L, "paste");
    lua_setfield(L, -2, "type");
}

int Paste(lua_State* L)
{
    const int index = lua_gettop(L);
    if (index == 0 || !TavrinLuaIsListener(L, index, "pasteboard")) {
        return luaL_error(L, "Listener expected, got %s", luaL_typename(L, index));
    }
    const Contents contents = Read(Clipboard(L));
    const PasteboardState& state = State();
    TavrinLuaRef listener = TavrinLuaNewRef(L, index);
    if (contents.hasString && !state.blockString) {
        NewPasteEvent(L);
        lua_pushlstring(L, contents.text.data(), contents.text.size());
        lua_setfield(L, -2, "string");
        TavrinLuaDispatchEvent(L, listener, 0);
    }
    if (contents.hasURL && !state.blockURL) {
        NewPasteEvent(L);
        lua_pushlstring(L, state.url.data(), state.url.size());
        lua_setfield(L, -2, "url");
        TavrinLuaDispatchEvent(L, listener, 0);
    }
    if (contents.hasImage && !state.blockImage) {
        // The bytes are copied: the listener may copy something else.
        const std::string png = state.imagePNG;
        const std::string folder = DocumentsDirectory(L);
        const bool hasFolder = !folder.empty() && Vex_MakeDirectory(folder.c_str());
        const std::string name = hasFolder ? FreePasteName(folder) : std::string();
        const bool written = hasFolder && WriteFileWhole(folder, name, png);
        NewPasteEvent(L);
        if (written) {
            lua_pushstring(L, name.c_str());
            lua_setfield(L, -2, "filename");
            lua_getglobal(L, "system");
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "DocumentsDirectory");
                lua_setfield(L, -3, "baseDir");
            }
            lua_pop(L, 1);
        } else {
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, "isError");
        }
        TavrinLuaDispatchEvent(L, listener, 0);
    }
    if (!contents.hasString && !contents.hasURL && !contents.hasImage) {
        TavrinLuaNewEvent(L, "pasteboard");
        TavrinLuaDispatchEvent(L, listener, 0);
    }
    TavrinLuaDeleteRef(L, listener);
    return 0;
}

int GetType(lua_State* L)
{
    const Contents contents = Read(Clipboard(L));
    if (contents.hasString) {
        lua_pushstring(L, "string");
    } else if (contents.hasURL) {
        lua_pushstring(L, "url");
    } else if (contents.hasImage) {
        lua_pushstring(L, "image");
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int SetAllowedTypes(lua_State* L)
{
    if (lua_gettop(L) == 0) {
        return 0;
    }
    if (lua_isnil(L, 1)) {
        SetAllBlocked(true);
        return 0;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    // Checked before anything changes: a bad entry leaves the types as they were.
    const int count = (int)lua_objlen(L, 1);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) != LUA_TSTRING) {
            const char* message =
                lua_pushfstring(L, "type names expected, got a %s at [%d]", luaL_typename(L, -1), i);
            return luaL_argerror(L, 1, message);
        }
        lua_pop(L, 1);
    }
    SetAllBlocked(true);
    PasteboardState& state = State();
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
        const char* name = lua_tostring(L, -1);
        if (strcmp(name, "image") == 0) {
            state.blockImage = false;
        } else if (strcmp(name, "string") == 0) {
            state.blockString = false;
        } else if (strcmp(name, "url") == 0) {
            state.blockURL = false;
        }
        lua_pop(L, 1);
    }
    return 0;
}

int Clear(lua_State* L)
{
    State().Forget();
    Clipboard(L).SetText(std::string());
    return 0;
}

int Finalize(lua_State* L)
{
    delete static_cast<LibraryObject*>(TavrinLuaToUserdata(L, 1));
    return 0;
}

} // namespace

ProcessTextClipboard& ProcessTextClipboard::Shared()
{
    static ProcessTextClipboard clipboard;
    return clipboard;
}

int pasteboardLibrary::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"copy", Copy},       {"paste", Paste}, {"getType", GetType}, {"setAllowedTypes", SetAllowedTypes},
        {"clear", Clear},     {nullptr, nullptr},
    };
    TavrinLuaInitializeGCMetatable(L, kMetatableName, Finalize);
    const Vex::PluginContext* context = static_cast<const Vex::PluginContext*>(TavrinLuaGetContext(L));
    LibraryObject* object = new LibraryObject{context ? context->GetTextClipboard() : nullptr};
    TavrinLuaPushUserdata(L, object, kMetatableName);
    luaI_openlib(L, kName, kFunctions, 1);
    return 1;
}

} // namespace Tavrin

extern "C" int luaopen_plugin_pasteboard(lua_State* L)
{
    return Tavrin::pasteboardLibrary::Open(L);
}
