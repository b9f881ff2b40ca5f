/*
 * Forwards a display object's drawing, presses and Lua keys to the callbacks in a copied plug-in
 * record. After Release the record is all zero, so the forwarding methods find null callbacks and
 * fall back to the view's own answer or do nothing. sLive holds each object from construction to
 * destruction, which is how ReleaseAll reaches them.
 */
#include "Vex_LinuxPluginObject.h"

#include "Vex_LuaPlatformObjectProxyVTable.h"

#include "lua.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vex {

namespace {

std::vector<LinuxPluginObject*> sLive;

} // namespace

LinuxPluginObject::LinuxPluginObject(const Rect& bounds, const TavrinNativeObject& record)
    : LinuxViewObject(bounds), fRecord(record)
{
    SetClassName("NativeObject");
    sLive.push_back(this);
}

LinuxPluginObject::~LinuxPluginObject()
{
    sLive.erase(std::remove(sLive.begin(), sLive.end(), this), sLive.end());
    Release();
}

void LinuxPluginObject::Release()
{
    // The record is cleared before the finalizer runs, so a nested or later Release finds no
    // onFinalize and does nothing.
    const TavrinNativeObject record = fRecord;
    std::memset(&fRecord, 0, sizeof fRecord);
    if (record.onFinalize) {
        record.onFinalize(record.userData);
    }
}

void LinuxPluginObject::ReleaseAll()
{
    // A copy is walked, since a finalizer that makes a new object would grow sLive and invalidate
    // the iterators.
    const std::vector<LinuxPluginObject*> live = sLive;
    for (LinuxPluginObject* o : live) {
        o->Release();
    }
}

const LuaProxyVTable& LinuxPluginObject::GetProxyVTable() const
{
    return LuaPlatformPluginObjectProxyVTable::Instance();
}

int LinuxPluginObject::ValueForKey(lua_State* L, const char key[]) const
{
    if (fRecord.onIndex && key) {
        const int top = lua_gettop(L);
        const int answered = fRecord.onIndex(L, key, fRecord.userData);
        // Only values the plug-in really pushed count.
        const int pushed = lua_gettop(L) - top;
        // A plug-in that claims 1 value but pushes 3 keeps the first; one that claims 2 and pushes
        // 1 returns 1. Otherwise the stack is restored and the base class answers.
        if (answered > 0 && pushed > 0) {
            if (pushed > answered) {
                lua_settop(L, top + answered);
            }
            return answered < pushed ? answered : pushed;
        }
        lua_settop(L, top);
    }
    return LinuxViewObject::ValueForKey(L, key);
}

bool LinuxPluginObject::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (fRecord.onNewIndex && key) {
        const int top = lua_gettop(L);
        const bool taken = fRecord.onNewIndex(L, key, valueIndex, fRecord.userData) != 0;
        lua_settop(L, top);
        if (taken) {
            return true;
        }
    }
    return LinuxViewObject::SetValueForKey(L, key, valueIndex);
}

bool LinuxPluginObject::UpdateImage(std::vector<U8>& image, int width, int height, bool)
{
    if (!fRecord.onDraw) {
        return false;
    }
    fRecord.onDraw(fRecord.userData, image.data(), (unsigned int)width, (unsigned int)height);
    return true;
}

void LinuxPluginObject::Pressed(float x, float y)
{
    if (fRecord.onPress) {
        fRecord.onPress(fRecord.userData, x, y);
    }
}

} // namespace Vex
