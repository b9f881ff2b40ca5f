/*
 * Turns a plug-in's record of callbacks into a display object on the Lua stack. The calling
 * thread, rectangle, record and engine context are checked before a view is created. The new view
 * is then prepared with the display and given its listener before it is pushed, and initialized
 * after.
 */
#include "TavrinNativeObject.h"
#include "TavrinThread.h"

#include "TavrinLua.h"

#include "Vex_Display.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformDisplayObject.h"
#include "Vex_Rect.h"
#include "Vex_Runtime.h"

static_assert(sizeof(TavrinNativeObject) == 56, "the native object record is 56 bytes");

int TavrinPushNativeObject(lua_State* L, const TavrinNativeObject* object, double x, double y, double width,
                           double height)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // The negated comparisons also refuse NaN, and the casts refuse sizes that round to 0 as
    // floats.
    if (!L || !((float)width > 0) || !((float)height > 0)) {
        return 0;
    }
    // Checked before the record is handed on, because a different size means its callbacks may lie
    // elsewhere.
    if (!object || object->size != sizeof(TavrinNativeObject)) {
        TavrinLuaError(L, "TavrinPushNativeObject - invalid binary version for the object record; size value "
                          "isn't valid\n");
        return 0;
    }
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    Vex::LuaContext* context = Vex::LuaContext::GetContext(L);
    const Vex::MPlatform* platform = Vex::LuaContext::GetPlatform(L);
    if (!runtime || !context || !platform) {
        return 0;
    }
    // Always the left-top corner and the size, whatever the graphics
    // compatibility mode.
    const Vex::Rect bounds((Vex::Real)x, (Vex::Real)y, (Vex::Real)(x + width), (Vex::Real)(y + height));
    Vex::PlatformDisplayObject* view = platform->CreateNativePluginObject(bounds, *object);
    if (!view) {
        return 0;
    }
    Vex::Display& display = runtime->GetDisplay();
    view->Preinitialize(display);
    view->SetListener(Vex::LuaContext::GetAllocator(L), context->GetStateHolder());
    // The result is measured from the stack, so the view is initialized only if something was
    // pushed.
    const int top = lua_gettop(L);
    Vex::LuaLibDisplay::AssignParentAndPush(L, display, view, nullptr);
    const int pushed = lua_gettop(L) - top;
    if (pushed > 0) {
        view->Initialize();
    }
    return pushed;
}
