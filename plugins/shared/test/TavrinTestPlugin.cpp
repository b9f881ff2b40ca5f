// A native plug-in used only by the end-to-end tests: a shared module that the
// game loads with require("tavrintest") and that reaches the engine only
// through the functions the playshell executable exports. It reports through
// TavrinLuaError/TavrinLuaWarning, drives platform notifiers from another
// thread, blocks in a native sleep, codes Base64 through the exported coder
// and shows views of its own as display objects.
#include "TavrinLibrary.h"
#include "TavrinLua.h"
#include "TavrinNativeObject.h"
#include "Vex_Base64.h"

#include "Vex_Event.h"
#include "Vex_LuaContext.h"
#include "Vex_PlatformNotifier.h"

#include "lauxlib.h"
#include "lua.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <time.h>

namespace {

const char kNotifierMetatable[] = "tavrintest.notifier";

// {name = "notice", value = n}
class NoticeEvent : public Vex::MEvent {
public:
    explicit NoticeEvent(int value) : fValue(value) {}
    const char* Name() const override { return "notice"; }
    int Push(lua_State* L) const override
    {
        lua_createtable(L, 0, 2);
        lua_pushstring(L, Name());
        lua_setfield(L, -2, "name");
        lua_pushinteger(L, fValue);
        lua_setfield(L, -2, "value");
        return 1;
    }
    void Dispatch(lua_State*, Vex::Runtime&) const override {}

private:
    int fValue;
};

class Notifier : public Vex::PlatformNotifier {
public:
    Notifier(const Vex::LuaStateHolder& holder, bool persistent) : PlatformNotifier(holder, persistent) {}
};

// error(n): "ERROR: <position>value n"
int Error(lua_State* L)
{
    TavrinLuaError(L, "value %d\n", (int)luaL_checkinteger(L, 1));
    return 0;
}

// sleep(seconds): a blocking native call that signals do not cut short.
int Sleep(lua_State* L)
{
    const double seconds = luaL_checknumber(L, 1);
    struct timespec left;
    left.tv_sec = (time_t)seconds;
    left.tv_nsec = (long)((seconds - (double)left.tv_sec) * 1e9);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

// base64Encode(bytes [, lineBreaks]) through the executable's encoder
int Base64Encode(lua_State* L)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    size_t textLength = 0;
    char* text = Vex_NewBase64Encode(bytes, length, lua_toboolean(L, 2) != 0, &textLength);
    lua_pushlstring(L, text, textLength);
    std::free(text);
    return 1;
}

// base64Decode(text) through the executable's decoder
int Base64Decode(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    size_t byteCount = 0;
    void* bytes = Vex_NewBase64Decode(text, (long)length, &byteCount);
    lua_pushlstring(L, static_cast<const char*>(bytes), byteCount);
    std::free(bytes);
    return 1;
}

// warning(text): "WARNING: <position>text"
int Warning(lua_State* L)
{
    TavrinLuaWarning(L, "%s\n", luaL_checkstring(L, 1));
    return 0;
}

Notifier** CheckNotifier(lua_State* L, int index)
{
    return static_cast<Notifier**>(luaL_checkudata(L, index, kNotifierMetatable));
}

// newNotifier(listener, persistent) -> notifier
int NewNotifier(lua_State* L)
{
    Vex::LuaContext* context = Vex::LuaContext::GetContext(L);
    if (!context) {
        return luaL_error(L, "no engine context");
    }
    Notifier* notifier = new Notifier(context->GetStateHolder(), lua_toboolean(L, 2) != 0);
    notifier->SetListenerRef(1, L);
    Notifier** box = static_cast<Notifier**>(lua_newuserdata(L, sizeof(Notifier*)));
    *box = notifier;
    luaL_getmetatable(L, kNotifierMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

// scheduleFromThread(notifier, count, first): a worker thread queues count
// events with the values first, first + 1, ...; returns once it has finished.
int ScheduleFromThread(lua_State* L)
{
    Notifier* notifier = *CheckNotifier(L, 1);
    const int count = (int)luaL_checkinteger(L, 2);
    const int first = (int)luaL_checkinteger(L, 3);
    if (!notifier) {
        return luaL_error(L, "notifier deleted");
    }
    std::thread worker([notifier, count, first] {
        for (int i = 0; i < count; ++i) {
            notifier->ScheduleDispatch(new NoticeEvent(first + i));
        }
    });
    worker.join();
    return 0;
}

// deleteNotifier(notifier)
int DeleteNotifier(lua_State* L)
{
    Notifier** box = CheckNotifier(L, 1);
    delete *box;
    *box = nullptr;
    return 0;
}

// A view painted in its colour over its top half and white below; it counts
// its paintings and the presses it hears.
struct View {
    const char* color;
    int draws;
    unsigned int width, height;
    int presses;
    float pressX, pressY;
};

int sViewsFinalized = 0;

const struct {
    const char* name;
    unsigned char rgb[3];
} kViewColors[] = {{"red", {255, 0, 0}}, {"green", {0, 255, 0}}, {"blue", {0, 0, 255}}};

void DrawView(void* userData, unsigned char* rgba, unsigned int width, unsigned int height)
{
    View* view = static_cast<View*>(userData);
    ++view->draws;
    view->width = width;
    view->height = height;
    const unsigned char white[3] = {255, 255, 255};
    const unsigned char* rgb = white;
    for (const auto& c : kViewColors) {
        if (std::strcmp(c.name, view->color) == 0) {
            rgb = c.rgb;
        }
    }
    for (unsigned int y = 0; y < height; ++y) {
        const unsigned char* row = y < height / 2 ? rgb : white;
        for (unsigned int x = 0; x < width; ++x) {
            unsigned char* p = rgba + 4 * ((size_t)y * width + x);
            p[0] = row[0];
            p[1] = row[1];
            p[2] = row[2];
            p[3] = 255;
        }
    }
}

// "color", "draws", "drawnSize", "presses" and "hasBackground" (taken from
// the view) are the plug-in's.
int IndexView(lua_State* L, const char* key, void* userData)
{
    View* view = static_cast<View*>(userData);
    if (std::strcmp(key, "color") == 0) {
        lua_pushstring(L, view->color);
    } else if (std::strcmp(key, "draws") == 0) {
        lua_pushinteger(L, view->draws);
    } else if (std::strcmp(key, "drawnSize") == 0) {
        lua_pushfstring(L, "%dx%d", (int)view->width, (int)view->height);
    } else if (std::strcmp(key, "presses") == 0) {
        lua_pushfstring(L, "%d at %d,%d", view->presses, (int)view->pressX, (int)view->pressY);
    } else if (std::strcmp(key, "hasBackground") == 0) {
        lua_pushstring(L, "the plug-in's");
    } else {
        return 0;
    }
    return 1;
}

// Takes "color" when it names one of its colours.
int NewIndexView(lua_State* L, const char* key, int valueIndex, void* userData)
{
    View* view = static_cast<View*>(userData);
    if (std::strcmp(key, "color") != 0 || lua_type(L, valueIndex) != LUA_TSTRING) {
        return 0;
    }
    for (const auto& c : kViewColors) {
        if (std::strcmp(c.name, lua_tostring(L, valueIndex)) == 0) {
            view->color = c.name;
            return 1;
        }
    }
    return 0;
}

void PressView(void* userData, float x, float y)
{
    View* view = static_cast<View*>(userData);
    ++view->presses;
    view->pressX = x;
    view->pressY = y;
}

void FinalizeView(void* userData)
{
    ++sViewsFinalized;
    delete static_cast<View*>(userData);
}

// newView(x, y, width, height [, paints [, recordSize]]) -> the view's display
// object, or nil and whether the stack was left as it was.
int NewView(lua_State* L)
{
    View* view = new View{"red", 0, 0, 0, 0, 0, 0};
    TavrinNativeObject record;
    std::memset(&record, 0, sizeof record);
    record.size = lua_isnumber(L, 6) ? (uint64_t)lua_tointeger(L, 6) : sizeof record;
    record.userData = view;
    record.onDraw = (lua_isnone(L, 5) || lua_toboolean(L, 5)) ? DrawView : nullptr;
    record.onIndex = IndexView;
    record.onNewIndex = NewIndexView;
    record.onPress = PressView;
    record.onFinalize = FinalizeView;
    const int top = lua_gettop(L);
    const int pushed = TavrinPushNativeObject(L, &record, luaL_checknumber(L, 1), luaL_checknumber(L, 2),
                                              luaL_checknumber(L, 3), luaL_checknumber(L, 4));
    if (pushed == 0) {
        delete view;
        const bool unchanged = lua_gettop(L) == top;
        lua_pushnil(L);
        lua_pushboolean(L, unchanged);
        return 2;
    }
    return pushed;
}

// viewsFinalized() -> how many views the engine has let go
int ViewsFinalized(lua_State* L)
{
    lua_pushinteger(L, sViewsFinalized);
    return 1;
}

} // namespace

extern "C" TAVRIN_API int luaopen_tavrintest(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"error", Error},
        {"warning", Warning},
        {"sleep", Sleep},
        {"base64Encode", Base64Encode},
        {"base64Decode", Base64Decode},
        {"newNotifier", NewNotifier},
        {"scheduleFromThread", ScheduleFromThread},
        {"deleteNotifier", DeleteNotifier},
        {"newView", NewView},
        {"viewsFinalized", ViewsFinalized},
        {nullptr, nullptr},
    };
    TavrinLuaInitializeGCMetatable(L, kNotifierMetatable, DeleteNotifier);
    return TavrinLibraryNew(L, "tavrintest", "org.playshell.test", 1, 0, functions, nullptr);
}
