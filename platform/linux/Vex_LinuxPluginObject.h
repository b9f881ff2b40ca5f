// A plug-in's view as a display object: the plug-in's record paints the
// view's pixels every frame it is shown, hears presses inside it, and answers
// Lua keys before the view's own and the display object's.
#pragma once

#include "Vex_LinuxViewObject.h"

#include "TavrinNativeObject.h"

namespace Vex {

class LinuxPluginObject : public LinuxViewObject {
public:
    // bounds: the content rectangle; the record is copied.
    LinuxPluginObject(const Rect& bounds, const TavrinNativeObject& record);
    // Tells the plug-in once (onFinalize), unless released before.
    ~LinuxPluginObject() override;

    // Every live object lets go of its plug-in: the finalizer runs and no
    // callback is made afterwards (the object stays, with no view).
    static void ReleaseAll();

    const LuaProxyVTable& GetProxyVTable() const override;
    int ValueForKey(lua_State* L, const char key[]) const override;
    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;

protected:
    bool UpdateImage(std::vector<U8>& image, int width, int height, bool stale) override;
    void Pressed(float x, float y) override;

private:
    void Release();

    TavrinNativeObject fRecord;
};

} // namespace Vex
