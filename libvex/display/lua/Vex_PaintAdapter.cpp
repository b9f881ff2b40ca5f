/*
 * Gives a paint its Lua keys: the colour components, the effect and the blend settings. The
 * userdata proxy calls in with a key, the hash turns it into a position in kKeys, and both
 * switches work on that number. The adapter keeps no state of its own, so one instance can serve
 * many paints, and the paint is fetched from the proxy on each call. A detached proxy gives a null
 * paint, for which reads push nothing and writes return false.
 */
#include "Vex_PaintAdapter.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_LuaContext.h"
#include "Vex_Paint.h"
#include "Vex_RenderTypes.h"
#include "Vex_Runtime.h"
#include "Vex_ShaderFactory.h"
#include "Vex_StageObject.h"
#include "Vex_StringHash.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

// Positions 0 to 3 double as byte numbers in the packed colour, so r, g, b and a must stay first
// and in this order.
const char* const kKeys[] = {
    "r",             // 0
    "g",             // 1
    "b",             // 2
    "a",             // 3
    "effect",        // 4
    "blendMode",     // 5
    "blendEquation", // 6
};
const int kNumKeys = (int)(sizeof kKeys / sizeof kKeys[0]);

// Takes only a real string: a number is not converted but treated like a missing field. The name
// is resolved before the pop, while the stack still holds its string.
BlendMode::Param ParamField(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    const char* value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    BlendMode::Param param = BlendMode::ParamForString(value);
    lua_pop(L, 1);
    return param;
}

// The display of the object's stage, else the running one.
Display* DisplayOf(lua_State* L, const DisplayObject& object)
{
    if (StageObject* stage = object.GetStage()) {
        return &stage->GetDisplay();
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

// The upper bound kNumParams is itself out of range. SetValueForKey uses this test to tell a
// usable factor from a missing one.
bool IsValidParam(BlendMode::Param param)
{
    return param >= BlendMode::kZero && param < BlendMode::kNumParams;
}

} // namespace

const PaintAdapter& PaintAdapter::Instance()
{
    static const PaintAdapter sAdapter;
    return sAdapter;
}

// The pointer has passed through void*, so the proxy must have been created with a Paint* and not
// with a pointer to another type.
Paint* PaintAdapter::ToPaint(const LuaUserdataProxy& proxy)
{
    return static_cast<Paint*>(proxy.GetUserdata());
}

const StringHash& PaintAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, kNumKeys, 0, 2);
    return sHash;
}

const char* const* PaintAdapter::Keys(int& count) const
{
    count = kNumKeys;
    return kKeys;
}

int PaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    Paint* paint = ToPaint(proxy);
    if (!paint || !key) {
        return 0;
    }
    const int index = PaintAdapter::Hash(L).Lookup(key);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
        // Red is the lowest byte: for 0xff336699, "r" reads 0x99 = 153, giving 153 / 255 = 0.6,
        // and "b" shifts by 16 to read 0x33 = 51, giving 0.2.
        lua_pushnumber(L, ((paint->GetColor() >> (8 * index)) & 0xff) / 255.0);
        return 1;
    case 4: paint->PushEffectProxy(L); return 1;
    case 5: lua_pushstring(L, RenderTypes::StringForBlendType(paint->GetBlendType())); return 1;
    case 6: lua_pushstring(L, RenderTypes::StringForBlendEquation(paint->GetBlendEquation())); return 1;
    default: return 0;
    }
}

bool PaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    Paint* paint = ToPaint(proxy);
    if (!paint || !key) {
        return false;
    }
    const int index = PaintAdapter::Hash(L).Lookup(key);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const U32 shift = 8 * (U32)index;
        const U32 byte = Paint::ByteForUnit(lua_tonumber(L, valueIndex));
        // Clears one byte and puts the new one in its place, leaving the other three alone:
        // writing 0 to "g" of 0xff336699 masks with 0xffff00ff and gives 0xff330099.
        const U32 color = (paint->GetColor() & ~(0xffu << shift)) | (byte << shift);
        paint->SetColor(color);
        return true;
    }
    case 4: {
        // Only a paint that belongs to an object gets an effect; any other
        // value, or a name of no effect, removes it.
        Shader* effect = nullptr;
        DisplayObject* observer = paint->GetObserver();
        if (observer && lua_type(L, valueIndex) == LUA_TSTRING) {
            const ShaderName name(lua_tostring(L, valueIndex));
            // Null when there is neither a stage nor a runtime; the effect then stays null and the
            // paint's present one is removed.
            Display* display = DisplayOf(L, *observer);
            if (name.category != ShaderTypes::kCategoryDefault && display) {
                effect = display->GetShaderFactory().FindOrLoad(name);
            }
        }
        paint->SetEffect(effect);
        return true;
    }
    case 5:
        if (lua_type(L, valueIndex) == LUA_TSTRING) {
            paint->SetBlendType(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex)));
        } else if (lua_istable(L, valueIndex)) {
            // Makes a negative index absolute: with five values on the stack, -1 becomes 5 - 1 + 1
            // = 5.
            const int table = valueIndex < 0 ? lua_gettop(L) + valueIndex + 1 : valueIndex;
            const BlendMode::Param srcColor = ParamField(L, table, "srcColor");
            const BlendMode::Param dstColor = ParamField(L, table, "dstColor");
            BlendMode::Param srcAlpha = ParamField(L, table, "srcAlpha");
            BlendMode::Param dstAlpha = ParamField(L, table, "dstAlpha");
            // Both colour factors are required; otherwise the mode is left alone, though the key
            // still counts as handled. A missing alpha factor takes its colour counterpart:
            // colours A and B with only a srcAlpha of C give (A, B, C, B).
            if (IsValidParam(srcColor) && IsValidParam(dstColor)) {
                if (!IsValidParam(srcAlpha)) {
                    srcAlpha = srcColor;
                }
                if (!IsValidParam(dstAlpha)) {
                    dstAlpha = dstColor;
                }
                paint->SetBlendMode(BlendMode(srcColor, dstColor, srcAlpha, dstAlpha));
            }
        }
        return true;
    case 6:
        paint->SetBlendEquation(RenderTypes::BlendEquationForString(lua_tostring(L, valueIndex)));
        return true;
    default: return false;
    }
}

// Runs from the proxy's Detach while the object pointer is still set, which ToPaint depends on.
void PaintAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (Paint* paint = ToPaint(proxy)) {
        paint->DetachProxy();
    }
}

} // namespace Vex
