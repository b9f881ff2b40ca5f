/*
 * Drives one frame of the runtime: Update dispatches the frame events to Lua, and Render clears
 * the screen surface to black and presents it. The surface is created with the object and deleted
 * with it. Initialize takes effect once and settles the content size.
 */
#include "Vex_RuntimeDisplay.h"

#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeEvents.h"

#include "lua.h"

#include <GLES2/gl2.h>

namespace Vex {

RuntimeDisplay::RuntimeDisplay(Runtime& owner)
    : fOwner(owner), fSurface(owner.Platform().CreateScreenSurface()), fDelegate(nullptr), fContentWidth(0),
      fContentHeight(0), fOrientation(1), fIsInitialized(false), fMultisample(false)
{
}

RuntimeDisplay::~RuntimeDisplay()
{
    delete fSurface;
}

bool RuntimeDisplay::Initialize(lua_State* L, int configIndex, int orientation)
{
    if (fIsInitialized) {
        return false;
    }
    fIsInitialized = true;
    fOrientation = orientation;
    if (L && lua_istable(L, configIndex)) {
        lua_getfield(L, configIndex, "width");
        fContentWidth = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, configIndex, "height");
        fContentHeight = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    if (fSurface) {
        // A width or height that is missing or not positive in the table falls back to the
        // surface's own size.
        if (fContentWidth <= 0) {
            fContentWidth = fSurface->Width();
        }
        if (fContentHeight <= 0) {
            fContentHeight = fSurface->Height();
        }
    }
    return true;
}

void RuntimeDisplay::StartRunLoop()
{
}

void RuntimeDisplay::Update()
{
    lua_State* L = fOwner.L();
    // The delegate runs before both events, so Lua listeners see whatever it changed.
    if (fDelegate) {
        fDelegate->WillDispatchFrameEvent(*this);
    }
    EnterFrameEvent::Constant().Dispatch(L, fOwner);
    LateUpdateEvent::Constant().Dispatch(L, fOwner);
}

void RuntimeDisplay::Render()
{
    if (!fSurface) {
        return;
    }
    // The surface's context must be current before the GL calls below.
    fSurface->SetCurrent();
    glViewport(0, 0, fSurface->Width(), fSurface->Height());
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    fSurface->Flush();
}

void RuntimeDisplay::Collect()
{
}

} // namespace Vex
