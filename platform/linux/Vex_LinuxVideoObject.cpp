/*
 * Presents a video playback to Lua as a display object and paints its picture over the finished
 * frame. Lua reads and writes properties through ValueForKey and SetValueForKey, and the C
 * functions that ValueForKey pushes find their object again from argument 1 before they act on its
 * playback. Painting takes two steps: Draw only stamps the object with the current frame number,
 * and PaintAll later paints the objects whose stamp matches and moves the number on. Initialize
 * has to run first, because it enters the object in the list that PaintAll walks.
 */
#include "Vex_LinuxVideoObject.h"

#include "Vex_Display.h"
#include "Vex_ExternalEvents.h"
#include "Vex_LinuxDialogPainter.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaLibMedia.h"
#include "Vex_LuaPlatformObjectProxyVTable.h"
#include "Vex_Matrix.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"

#include "lua.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vex {

namespace {

std::vector<LinuxVideoObject*> sVideos;
// Starts at 1 while fDrawnFrame starts at 0, so an object that Draw has not reached yet cannot
// match.
unsigned long sFrame = 1;

} // namespace

LinuxVideoObject::LinuxVideoObject(const Rect& bounds)
    : LinuxDisplayObject(bounds),
      fPlayback([this](int phase) { OnPhase(phase); }, [this]() { InvalidateDisplay(); }),
      fFill(LinuxVideoPlayback::kLetterbox),
      fToggles(false),
      fDrawnFrame(0)
{
    SetClassName("Video");
}

LinuxVideoObject::~LinuxVideoObject()
{
    // PaintAll follows these raw pointers, so the entry must go with the object. An object that
    // was not initialized is simply not found.
    sVideos.erase(std::remove(sVideos.begin(), sVideos.end(), this), sVideos.end());
}

bool LinuxVideoObject::Initialize()
{
    // A second entry would make PaintAll blend the same picture twice, which shows with partial
    // alpha.
    if (std::find(sVideos.begin(), sVideos.end(), this) == sVideos.end()) {
        sVideos.push_back(this);
    }
    return true;
}

void LinuxVideoObject::Draw(Renderer&) const
{
    // Nothing goes through the renderer here. The stamp, mutable because Draw is const, tells
    // PaintAll that the scene walk reached this object.
    fDrawnFrame = sFrame;
}

const LuaProxyVTable& LinuxVideoObject::GetProxyVTable() const
{
    return LuaPlatformVideoObjectProxyVTable::Instance();
}

void LinuxVideoObject::OnPhase(int phase)
{
    DispatchEventWithTarget(VideoEvent(phase));
}

// ----------------------------------------------------------------------------
// Keys

int LinuxVideoObject::ValueForKey(lua_State* L, const char key[]) const
{
    if (!key) {
        return 0;
    }
    // The keys common to native views are tried first, so they win over a name below.
    if (PushViewKey(L, key)) {
        return 1;
    }
    if (std::strcmp(key, "currentTime") == 0) {
        // NaN while nothing is loaded.
        lua_pushnumber(L, fPlayback.CurrentTime());
    } else if (std::strcmp(key, "totalTime") == 0) {
        lua_pushnumber(L, fPlayback.TotalTime());
    } else if (std::strcmp(key, "isMuted") == 0) {
        lua_pushboolean(L, fPlayback.IsMuted());
    } else if (std::strcmp(key, "isPaused") == 0) {
        // Derived from the play state, so it is also true before a load and after the end.
        lua_pushboolean(L, !fPlayback.IsPlaying());
    } else if (std::strcmp(key, "fillMode") == 0) {
        lua_pushstring(L, fFill == LinuxVideoPlayback::kZoomEven      ? "zoomEven"
                          : fFill == LinuxVideoPlayback::kZoomStretch ? "zoomStretch"
                                                                      : "letterbox");
    } else if (std::strcmp(key, "isToggleEnabled") == 0) {
        lua_pushboolean(L, fToggles);
    } else if (std::strcmp(key, "load") == 0) {
        lua_pushcfunction(L, LoadMethod);
    } else if (std::strcmp(key, "play") == 0) {
        lua_pushcfunction(L, PlayMethod);
    } else if (std::strcmp(key, "pause") == 0) {
        lua_pushcfunction(L, PauseMethod);
    } else if (std::strcmp(key, "seek") == 0) {
        lua_pushcfunction(L, SeekMethod);
    } else {
        // Zero results means the key is unknown and nothing was pushed.
        return 0;
    }
    return 1;
}

bool LinuxVideoObject::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (!key) {
        return false;
    }
    // Any answer but kNoViewKey means the view knew the key, and the names below are not tried.
    if (SetViewKey(L, key, valueIndex) != kNoViewKey) {
        return true;
    }
    if (std::strcmp(key, "isMuted") == 0) {
        fPlayback.SetMuted(lua_toboolean(L, valueIndex) != 0);
    } else if (std::strcmp(key, "fillMode") == 0) {
        // The type test keeps lua_tostring from turning a number on the stack into a string. A
        // value that is not a string becomes "" and so selects letterbox.
        const char* mode = lua_type(L, valueIndex) == LUA_TSTRING ? lua_tostring(L, valueIndex) : "";
        fFill = std::strcmp(mode, "zoomEven") == 0      ? LinuxVideoPlayback::kZoomEven
                : std::strcmp(mode, "zoomStretch") == 0 ? LinuxVideoPlayback::kZoomStretch
                                                        : LinuxVideoPlayback::kLetterbox;
    } else if (std::strcmp(key, "isToggleEnabled") == 0) {
        fToggles = lua_toboolean(L, valueIndex) != 0;
    } else {
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Methods: object:load(path [, baseDirectory or media.RemoteSource]),
// object:play(), object:pause(), object:seek([seconds]).

LinuxVideoObject* LinuxVideoObject::MethodTarget(lua_State* L)
{
    // Null when argument 1 is not a video object. The methods then do nothing and return no
    // results.
    return dynamic_cast<LinuxVideoObject*>(
        Lua::ToPlatformDisplayObject(L, 1, LuaPlatformVideoObjectProxyVTable::Instance()));
}

int LinuxVideoObject::LoadMethod(lua_State* L)
{
    LinuxVideoObject* object = MethodTarget(L);
    // Returning here leaves the video that is already loaded untouched.
    if (!object || lua_type(L, 2) != LUA_TSTRING) {
        return 0;
    }
    String path(LuaContext::GetAllocator(L));
    bool isRemote = false;
    LuaLibMedia::ToPath(L, 2, path, isRemote);
    object->fPlayback.Load(path.IsEmpty() ? std::string() : std::string(path.GetString()), isRemote);
    return 0;
}

int LinuxVideoObject::PlayMethod(lua_State* L)
{
    if (LinuxVideoObject* object = MethodTarget(L)) {
        object->fPlayback.Play();
    }
    return 0;
}

int LinuxVideoObject::PauseMethod(lua_State* L)
{
    if (LinuxVideoObject* object = MethodTarget(L)) {
        object->fPlayback.Pause();
    }
    return 0;
}

int LinuxVideoObject::SeekMethod(lua_State* L)
{
    if (LinuxVideoObject* object = MethodTarget(L)) {
        // Without a number the seek goes to the start. The test is on the type, so the string "5"
        // also seeks to 0.
        object->fPlayback.Seek(lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : 0.0);
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Painting

bool LinuxVideoObject::HasViews()
{
    return !sVideos.empty();
}

void LinuxVideoObject::PaintAll(LinuxDialogPainter& painter, int width, int height)
{
    bool begun = false;
    for (LinuxVideoObject* o : sVideos) {
        if (o->fDrawnFrame != sFrame || o->fHidden || o->fAlpha <= 0 || !o->GetStage() ||
            !o->fPlayback.HasPicture()) {
            continue;
        }
        const Display& display = o->GetStage()->GetDisplay();
        // Factors from content units to surface pixels: with an Sx of 0.5, px is 2, and x = 100
        // with an origin of 10 lands at 220.
        const float px = 1.0f / display.GetSx(), py = 1.0f / display.GetSy();
        const Matrix& m = o->GetSrcToDstMatrix();
        const Rect& r = o->fSelfBounds;
        // Clockwise from the top left, the corner order that Paint expects.
        Vertex2 p[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
        m.Apply(p, 4);
        float xy[8];
        for (int i = 0; i < 4; ++i) {
            xy[2 * i] = (p[i].x + display.GetOriginX()) * px;
            xy[2 * i + 1] = (p[i].y + display.GetOriginY()) * py;
        }
        // Begin waits for the first video that passes the tests, so a frame without one leaves the
        // painter alone.
        if (!begun) {
            painter.Begin(width, height);
            begun = true;
        }
        // The cumulative alpha runs to 255 and the division brings it down to 1: an fAlpha of 1
        // with 128 gives about 0.5.
        o->fPlayback.Paint(painter, xy, o->fFill, o->fAlpha * o->GetAlphaCumulative() / 255.0f);
    }
    if (begun) {
        painter.End();
    }
    // Advances even when nothing was painted, so old stamps expire and an object needs a new Draw
    // to appear again.
    ++sFrame;
}

} // namespace Vex
