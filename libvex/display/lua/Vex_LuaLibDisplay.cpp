/*
 * Builds the Lua "display" library and answers its calls on a Display. Initialize installs the
 * proxy tables and registers Open as the module loader; Open then creates the library table, lets
 * the sibling libraries add their functions and attaches ContentProperty for computed keys. The
 * Display travels as a light userdata in upvalue 1, which ToDisplay and CheckDisplay read back, so
 * the Display must outlive every call made from Lua. Values set through setDefault live in the
 * display's DisplayDefaults, and AssignParentAndPush applies the anchor defaults to the objects it
 * is given.
 */
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayCapture.h"
#include "Vex_LuaLibDisplayEmitter.h"
#include "Vex_LuaLibDisplayImages.h"
#include "Vex_LuaLibDisplayShapes.h"
#include "Vex_LuaLibDisplaySnapshot.h"
#include "Vex_Paint.h"
#include "Vex_LuaLibDisplayText.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_EmitterObject.h"
#include "Vex_DisplayObject.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaProxy.h"
#include "Vex_LuaResource.h"
#include "Vex_DeviceEvents.h"
#include "Vex_MPlatform.h"
#include "Vex_Profiling.h"
#include "Vex_Renderer.h"
#include "Vex_Runtime.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"

#include "TavrinLibrary.h"
#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstdio>
#include <cstring>

namespace Vex {

const char LuaLibDisplay::kName[] = "display";

namespace {

const char kPublisherId[] = "org.playshell";

// Storage of the constant families: only the addresses matter.
const char kStatusBarBase[LuaLibDisplay::kNumStatusBarModes] = {};
const char kReferencePointBase[LuaLibDisplay::kNumReferencePoints] = {};

// The position of a name is its mode number: Open stores token i under name i, and SetStatusBar
// turns the token back into an index for the platform. Reordering the names therefore changes the
// mode that each constant selects. Index 1 is DefaultStatusBar.
const char* const kStatusBarNames[LuaLibDisplay::kNumStatusBarModes] = {
    "HiddenStatusBar",   "DefaultStatusBar",          "TranslucentStatusBar",
    "DarkStatusBar",     "LightTransparentStatusBar", "DarkTransparentStatusBar",
};

// Paired by position with the tokens made from kReferencePointBase, so the order is part of the
// meaning of each constant.
const char* const kReferencePointNames[LuaLibDisplay::kNumReferencePoints] = {
    "CenterReferencePoint",      "TopLeftReferencePoint",     "TopCenterReferencePoint",
    "TopRightReferencePoint",    "CenterRightReferencePoint", "BottomRightReferencePoint",
    "BottomCenterReferencePoint", "BottomLeftReferencePoint", "CenterLeftReferencePoint",
};

// This text and the next are passed as the format argument itself, so a percent sign added to
// either would be read as a conversion.
const char kGroupInsertedIntoItself[] = "ERROR: attempt to insert display object into itself";
const char kRootInsertion[] =
    "Insertion failed: display objects that are owned by offscreen resources cannot be inserted into groups\n";

// The display object of a proxy table at index, null for anything else
// (never raises).
DisplayObject* ToObjectQuietly(lua_State* L, int index)
{
    // The proxy test must come first, because ToDisplayObject raises an error for a value that is
    // not a table.
    if (!LuaProxy::IsProxy(L, index)) {
        return nullptr;
    }
    return LuaDisplayObjectProxyVTable::ToDisplayObject(L, index);
}

// ----------------------------------------------------------------------------
// Groups and stages

// display.newGroup([object, ...])
int NewGroup(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    // Taken before anything is pushed, so later loops see just the caller's arguments; the new
    // group's proxy lands above them, at count + 1.
    const int count = lua_gettop(L);

    DisplayObject* first = nullptr;
    GroupObject* parent = nullptr;
    if (count >= 1) {
        // A non-table raises "table expected"; a table without an object
        // regroups nothing.
        first = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
        // parent stays null for a root first argument and for an object without a parent. The
        // later checks use that null to tell the root case from ordinary siblings.
        if (first && !first->IsRoot()) {
            parent = first->GetParent();
        }
    }
    // The new group goes where the first argument was, or onto the stage when there is no such
    // parent.
    GroupObject* container = parent ? parent : display.GetStage();

    // Arguments that would be regrouped must not contain the new group: a
    // root object (the stage) regrouped under a group inside itself would
    // make a cycle. Checked before anything is created.
    for (int i = 1; first && i <= count; ++i) {
        DisplayObject* object = ToObjectQuietly(L, i);
        // With the stage itself as first argument, parent is null and container is the stage, so
        // object equals container and the call fails here, before the group is allocated.
        if (object && object->IsRoot() && !parent &&
            (object == container || object->IsAncestorOf(*container))) {
            return luaL_error(L, kGroupInsertedIntoItself);
        }
    }

    GroupObject* group = new GroupObject(display.GetAllocator(), nullptr);
    // Inserts the group into the tree and leaves its proxy on the stack top, where it remains as
    // the return value while the arguments are moved.
    LuaLibDisplay::AssignParentAndPush(L, display, group, parent);
    if (count < 1) {
        return 1;
    }

    // Read before the loop, since the loop translates the first object too and its origin would
    // then no longer be the original one.
    const Real x0 = first ? first->GetGeometricProperty(DisplayObject::kOriginX) : 0.0f;
    const Real y0 = first ? first->GetGeometricProperty(DisplayObject::kOriginY) : 0.0f;
    for (int i = 1; i <= count; ++i) {
        DisplayObject* object = ToObjectQuietly(L, i);
        // A root argument matches when the first argument gave no parent; any other argument must
        // have exactly the first one's old parent. The first object has already moved into the
        // group by the time later arguments are tested, so the comparison uses the saved parent
        // and not the first object's current one.
        const bool sameParent = object && first &&
                                (object->IsRoot() ? parent == nullptr
                                                  : (parent != nullptr && object->GetParent() == parent));
        // A mismatch skips this argument with a warning and the rest are still regrouped. Nil and
        // non-proxy arguments end up here as well.
        if (!sameParent) {
            TavrinLuaWarning(L,
                             "display.newGroup() argument #%d not added to group because its parent differs "
                             "from the first argument's original parent\n",
                             i);
            continue;
        }
        // Root objects that passed the cycle check are still refused here, as is whatever the
        // group itself cannot take.
        if (object->IsRoot() || !group->CanInsert(object)) {
            TavrinLuaWarning(L, kRootInsertion);
            continue;
        }
        group->Insert(-1, object, false);
        // Together with the translation of the group after the loop, this keeps objects where they
        // were. With origins (100, 50) and (130, 70), the children move to (0, 0) and (30, 20),
        // and the group moves by (100, 50).
        object->Translate(-x0, -y0);
    }
    group->Translate(x0, y0);
    return 1;
}

int GetCurrentStage(lua_State* L)
{
    return LuaLibDisplay::CheckDisplay(L).GetStage()->PushProxy(L);
}

int CollectOrphans(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    // Objects removed from their groups wait in the orphanage, and this call releases them at the
    // script's request.
    GroupObject::ReleaseChildren(L, display.GetScene(), *display.Orphanage());
    return 0;
}

// ----------------------------------------------------------------------------
// Defaults

U8 TextureFilterForValue(lua_State* L, int index)
{
    // The type test keeps lua_tostring from converting a number argument in place, and leaves name
    // null for everything but a string. Any value other than "nearest" silently selects 0, which
    // getDefault reports as "linear".
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return (name && strcmp(name, "nearest") == 0) ? 1 : 0;
}

const char* StringForTextureFilter(U8 filter)
{
    return filter == 1 ? "nearest" : "linear";
}

// The result must agree with StringForTextureWrap, which maps the same numbers back to names. An
// unknown name or a non-string gives 0, "clampToEdge", without an error.
U8 TextureWrapForValue(lua_State* L, int index)
{
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    if (name && strcmp(name, "repeat") == 0) {
        return 1;
    }
    if (name && strcmp(name, "mirroredRepeat") == 0) {
        return 2;
    }
    return 0;
}

const char* StringForTextureWrap(U8 wrap)
{
    return wrap == 1 ? "repeat" : (wrap == 2 ? "mirroredRepeat" : "clampToEdge");
}

U8 EmitterMappingForValue(lua_State* L, int index)
{
    // A non-string reaches MappingForString as a null name, with kLegacy as the second argument.
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return (U8)EmitterObject::MappingForString(name, EmitterObject::kLegacy);
}

// The boolean defaults: name, getter, setter.
struct BooleanDefault {
    const char* name;
    bool (DisplayDefaults::*get)() const;
    void (DisplayDefaults::*set)(bool);
};

// A row serves setDefault and getDefault alike, so a new boolean default needs only an entry here.
// Both functions try their explicit keys first, so a row that repeats one of those names would not
// be reached.
const BooleanDefault kBooleanDefaults[] = {
    {"isNativeTextFieldFontSizeScaled", &DisplayDefaults::IsNativeTextFieldFontSizeScaled,
     &DisplayDefaults::SetNativeTextFieldFontSizeScaled},
    {"isNativeTextBoxFontSizeScaled", &DisplayDefaults::IsNativeTextBoxFontSizeScaled,
     &DisplayDefaults::SetNativeTextBoxFontSizeScaled},
    {"isShaderCompilerVerbose", &DisplayDefaults::IsShaderCompilerVerbose, &DisplayDefaults::SetShaderCompilerVerbose},
    {"isAnchorClamped", &DisplayDefaults::IsAnchorClamped, &DisplayDefaults::SetAnchorClamped},
    {"isImageSheetSampledInsideFrame", &DisplayDefaults::IsImageSheetSampledInsideFrame,
     &DisplayDefaults::SetImageSheetSampledInsideFrame},
    {"isImageSheetFrameTrimCorrected", &DisplayDefaults::IsImageSheetFrameTrimCorrected,
     &DisplayDefaults::SetImageSheetFrameTrimCorrected},
    {"isExternalTextureRetina", &DisplayDefaults::IsExternalTextureRetina, &DisplayDefaults::SetExternalTextureRetina},
};

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid; null lets the caller raise its invalid key error.
const BooleanDefault* FindBooleanDefault(const char* key)
{
    for (const BooleanDefault& d : kBooleanDefaults) {
        if (strcmp(key, d.name) == 0) {
            return &d;
        }
    }
    return nullptr;
}

// display.setDefault(key, ...)
int SetDefault(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    DisplayDefaults& defaults = display.GetDefaults();
    const char* key = lua_tostring(L, 1);
    // lua_tostring gives null for anything but a string or a number, and such a key is ignored
    // without an error.
    if (!key) {
        return 0;
    }
    // Converted before the key is known, so that the colour branches share one reading. For other
    // keys the result is unused, and lua_tonumber raises no error on values that are not numbers.
    const U32 color = LuaLibDisplay::ToColor(L, 2, defaults.IsV1Compatibility());

    if (strcmp(key, "anchorX") == 0) {
        defaults.SetAnchorX((float)lua_tonumber(L, 2));
    } else if (strcmp(key, "anchorY") == 0) {
        defaults.SetAnchorY((float)lua_tonumber(L, 2));
    } else if (strcmp(key, "fillColor") == 0) {
        defaults.SetFillColor(color);
    } else if (strcmp(key, "strokeColor") == 0) {
        defaults.SetStrokeColor(color);
    } else if (strcmp(key, "lineColor") == 0) {
        defaults.SetLineColor(color);
    } else if (strcmp(key, "background") == 0) {
        defaults.SetBackgroundColor(color);
        // The background shows without any object changing, so the display has to be told to
        // redraw.
        display.Invalidate();
    } else if (strcmp(key, "magTextureFilter") == 0) {
        defaults.SetMagTextureFilter(TextureFilterForValue(L, 2));
    } else if (strcmp(key, "minTextureFilter") == 0) {
        defaults.SetMinTextureFilter(TextureFilterForValue(L, 2));
    } else if (strcmp(key, "textureWrapX") == 0) {
        defaults.SetTextureWrapX(TextureWrapForValue(L, 2));
    } else if (strcmp(key, "textureWrapY") == 0) {
        defaults.SetTextureWrapY(TextureWrapForValue(L, 2));
    } else if (strcmp(key, "emitterMapping") == 0) {
        defaults.SetEmitterMapping(EmitterMappingForValue(L, 2));
    } else if (strcmp(key, "preloadTextures") == 0) {
        // Lua truth applies here and to the boolean table below: only nil, false and a missing
        // argument count as false, so the number 0 turns a default on.
        defaults.SetPreloadTextures(lua_toboolean(L, 2) != 0);
    } else if (strcmp(key, "cameraSource") == 0) {
        // Every value but "front", including a missing one, selects kCamera.
        const char* source = lua_tostring(L, 2);
        display.GetTextureFactory().SetVideoTextureSource(
            source && strcmp(source, "front") == 0 ? VideoTexture::kFrontCamera : VideoTexture::kCamera);
        // The camera fills change with the next frame drawn.
        display.Invalidate();
    } else if (const BooleanDefault* d = FindBooleanDefault(key)) {
        (defaults.*(d->set))(lua_toboolean(L, 2) != 0);
    } else {
        return luaL_error(L, "ERROR: display.setDefault() given invalid key (%s)", key);
    }
    return 0;
}

// display.getDefault(key)
int GetDefault(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    const DisplayDefaults& defaults = display.GetDefaults();
    const char* key = lua_tostring(L, 1);
    if (!key) {
        // A key that is neither string nor number is handed back unchanged as the result; a
        // missing key becomes nil.
        lua_settop(L, 1);
        return 1;
    }
    // Colours are returned in the range that setDefault reads them in, so the values from one call
    // can be passed back to the other.
    const bool byteMode = defaults.IsV1Compatibility();
    if (strcmp(key, "anchorX") == 0) {
        lua_pushnumber(L, defaults.GetAnchorX());
    } else if (strcmp(key, "anchorY") == 0) {
        lua_pushnumber(L, defaults.GetAnchorY());
    } else if (strcmp(key, "fillColor") == 0) {
        // The colour branches return directly because they push four values, while the shared
        // return at the end covers a single one.
        return LuaLibDisplay::PushColor(L, defaults.GetFillColor(), byteMode);
    } else if (strcmp(key, "strokeColor") == 0) {
        return LuaLibDisplay::PushColor(L, defaults.GetStrokeColor(), byteMode);
    } else if (strcmp(key, "lineColor") == 0) {
        return LuaLibDisplay::PushColor(L, defaults.GetLineColor(), byteMode);
    } else if (strcmp(key, "background") == 0) {
        return LuaLibDisplay::PushColor(L, defaults.GetBackgroundColor(), byteMode);
    } else if (strcmp(key, "magTextureFilter") == 0) {
        lua_pushstring(L, StringForTextureFilter(defaults.GetMagTextureFilter()));
    } else if (strcmp(key, "minTextureFilter") == 0) {
        lua_pushstring(L, StringForTextureFilter(defaults.GetMinTextureFilter()));
    } else if (strcmp(key, "textureWrapX") == 0) {
        lua_pushstring(L, StringForTextureWrap(defaults.GetTextureWrapX()));
    } else if (strcmp(key, "textureWrapY") == 0) {
        lua_pushstring(L, StringForTextureWrap(defaults.GetTextureWrapY()));
    } else if (strcmp(key, "emitterScaling") == 0) {
        // "emitterScaling", "graphicsCompatibility" and "isByteColorRange" can only be read:
        // setDefault raises its invalid key error for them.
        lua_pushstring(L, "legacy");
    } else if (strcmp(key, "graphicsCompatibility") == 0) {
        lua_pushinteger(L, byteMode ? 1 : 2);
    } else if (strcmp(key, "isByteColorRange") == 0) {
        lua_pushboolean(L, byteMode);
    } else if (const BooleanDefault* d = FindBooleanDefault(key)) {
        lua_pushboolean(L, (defaults.*(d->get))());
    } else {
        return luaL_error(L, "ERROR: display.getDefault() given invalid key (%s)", key);
    }
    return 1;
}

// ----------------------------------------------------------------------------
// Status bar, draw mode, safe area, statistics

int SetStatusBar(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    // Only the light userdata constants of the library are accepted; a name given as a string gets
    // the warning and leaves the bar as it is.
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA) {
        TavrinLuaWarning(L, "display.setStatusBar() parameter is a %s.  Expected a status bar mode\n",
                         luaL_typename(L, 1));
        return 0;
    }
    const int mode =
        Lua::ConstantTokenIndex(LuaLibDisplay::StatusBarBase(), lua_touserdata(L, 1), LuaLibDisplay::kNumStatusBarModes, 1);
    display.GetRuntime().Platform().SetStatusBarMode(mode);
    return 0;
}

int SetDrawMode(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    const int mode = Display::DrawModeForName(name);
    // The deprecated mode only logs a warning and is still set below.
    if (mode == Display::kForceRender) {
        TavrinLog("WARNING: [display.setDrawMode()] The 'forceRender' mode is deprecated, as it is no longer "
                  "necessary to force updates to time-based shader effects.\n");
    }
    display.SetDrawMode(mode);
    return 0;
}

int GetSafeAreaInsets(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    float top = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f;
    display.GetRuntime().Platform().GetSafeAreaInsetsPixels(top, left, bottom, right);
    // The platform reports pixels, and multiplying by the display's scale turns them into content
    // units, vertical insets with sy and horizontal ones with sx. A top inset of 88 pixels at sy
    // 0.5 comes back as 44. The order of the results is top, left, bottom, right.
    lua_pushnumber(L, top * display.GetSy());
    lua_pushnumber(L, left * display.GetSx());
    lua_pushnumber(L, bottom * display.GetSy());
    lua_pushnumber(L, right * display.GetSx());
    return 4;
}

// display.colorSample(x, y, listener): the colour drawn at the content point,
// delivered as a "colorSample" event before the call returns.
int ColorSample(lua_State* L)
{
    // Uses ToDisplay and not CheckDisplay, so a missing display raises no error: the colour stays
    // 0 and the listener still gets its event.
    Display* display = LuaLibDisplay::ToDisplay(L);
    const Real x = (Real)lua_tonumber(L, 1);
    const Real y = (Real)lua_tonumber(L, 2);
    if (!Lua::IsListener(L, 3, ColorSampleEvent::kName)) {
        char message[128];
        snprintf(message, sizeof message, "ERROR: display.colorSample() requires a function, or an object able to "
                 "respond to %s", ColorSampleEvent::kName);
        // luaL_argerror copies the text into a Lua string before it leaves the function, so the
        // local buffer is sufficient.
        return luaL_argerror(L, 3, message);
    }
    U32 color = 0;
    if (display) {
        display->ColorSample(x, y, color);
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (runtime) {
        // The listener is taken from stack position 3, so nothing may shift the arguments before
        // this point.
        LuaResource listener(runtime->VMContext().GetStateHolder(), 3);
        listener.DispatchEvent(ColorSampleEvent(color, x, y));
    }
    return 0;
}

int EnableStatistics(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    // Without a renderer the request is dropped and not remembered.
    if (Renderer* renderer = display.GetRenderer()) {
        renderer->SetStatisticsEnabled(lua_toboolean(L, 1) != 0);
    }
    return 0;
}

int GetStatistics(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    // Results are written into the caller's table and nothing is returned, so any other argument
    // makes the call do nothing.
    if (!lua_istable(L, 1)) {
        return 0;
    }
    // Drops extra arguments so that the table is both argument 1 and the stack top while fields
    // are pushed and set.
    lua_settop(L, 1);
    Renderer::Statistics statistics;
    Renderer* renderer = display.GetRenderer();
    // When statistics are off or there is no renderer, the fields are written from the
    // default-constructed Statistics, replacing what an earlier call left in the table.
    if (renderer && renderer->GetStatisticsEnabled()) {
        statistics = renderer->GetFrameStatistics();
    }
    const struct {
        const char* name;
        lua_Number value;
    } kNumbers[] = {
        {"resourceCreateTime", statistics.fResourceCreateTime},
        {"resourceUpdateTime", statistics.fResourceUpdateTime},
        {"resourceDestroyTime", statistics.fResourceDestroyTime},
        {"preparationTime", statistics.fPreparationTime},
        {"renderTimeCPU", statistics.fRenderTimeCPU},
        {"renderTimeGPU", statistics.fRenderTimeGPU},
    };
    for (const auto& n : kNumbers) {
        lua_pushnumber(L, n.value);
        lua_setfield(L, 1, n.name);
    }
    const struct {
        const char* name;
        U32 value;
    } kCounts[] = {
        {"drawCallCount", statistics.fDrawCallCount},
        {"triangleCount", statistics.fTriangleCount},
        {"lineCount", statistics.fLineCount},
        {"geometryBindCount", statistics.fGeometryBindCount},
        {"programBindCount", statistics.fProgramBindCount},
        {"textureBindCount", statistics.fTextureBindCount},
    };
    for (const auto& c : kCounts) {
        lua_pushinteger(L, (lua_Integer)c.value);
        lua_setfield(L, 1, c.name);
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Content properties (the library's extension: display.contentWidth ...)

const char* const kContentKeys[] = {
    "stageWidth",                   // 0
    "contentWidth",                 // 1
    "stageHeight",                  // 2
    "contentHeight",                // 3
    "viewableContentWidth",         // 4
    "viewableContentHeight",        // 5
    "statusBarHeight",              // 6
    "fps",                          // 7
    "currentStage",                 // 8
    "screenOriginX",                // 9
    "screenOriginY",                // 10
    "contentScaleX",                // 11
    "contentScaleY",                // 12
    "contentCenterX",               // 13
    "contentCenterY",               // 14
    "imageSuffix",                  // 15
    "pixelWidth",                   // 16
    "pixelHeight",                  // 17
    "actualContentWidth",           // 18
    "actualContentHeight",          // 19
    "topStatusBarContentHeight",    // 20
    "bottomStatusBarContentHeight", // 21
    "safeScreenOriginX",            // 22
    "safeScreenOriginY",            // 23
    "safeActualContentWidth",       // 24
    "safeActualContentHeight",      // 25
};
const int kNumContentKeys = (int)(sizeof kContentKeys / sizeof kContentKeys[0]);

int ContentProperty(lua_State* L)
{
    Display* display = LuaLibDisplay::ToDisplay(L);
    // The key is argument 2, after the table being indexed, and argument 1 is not used. Keys that
    // are not strings yield no value.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!display || !key) {
        return 0;
    }
    // Built on the first call and shared by all later ones, whichever display they come from, so
    // it must not depend on one display's allocator.
    static const StringHash sHash(nullptr, kContentKeys, kNumContentKeys, 0, 2);
    const MPlatform& platform = display->GetRuntime().Platform();
    const Real sx = display->GetSx();
    const Real sy = display->GetSy();
    float top = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f;

    // The case numbers are positions in kContentKeys. A name inserted in the middle of that list
    // shifts every later case, so new names belong at the end with a new case here.
    switch (sHash.Lookup(key)) {
    case 0:
        TavrinLuaWarning(L, "display.stageWidth has been deprecated. Use display.contentWidth instead\n");
        // fall through
    case 1: lua_pushinteger(L, display->GetContentWidth()); return 1;
    case 2:
        TavrinLuaWarning(L, "display.stageHeight has been deprecated. Use display.contentHeight instead\n");
        // fall through
    case 3: lua_pushinteger(L, display->GetContentHeight()); return 1;
    case 4: lua_pushinteger(L, display->GetViewableContentWidth()); return 1;
    case 5: lua_pushinteger(L, display->GetViewableContentHeight()); return 1;
    case 6: lua_pushinteger(L, platform.GetStatusBarHeight()); return 1;
    case 7: lua_pushinteger(L, display->GetRuntime().GetFPS()); return 1;
    case 8: return display->GetStage()->PushProxy(L);
    // Subtracting from 0.0 gives plain 0 for an origin of 0, where a negation would give -0, which
    // Lua may print as "-0".
    case 9: lua_pushnumber(L, 0.0 - display->GetOriginX()); return 1;
    case 10: lua_pushnumber(L, 0.0 - display->GetOriginY()); return 1;
    case 11: lua_pushnumber(L, sx); return 1;
    case 12: lua_pushnumber(L, sy); return 1;
    // Multiplied as a floating-point number, so an odd size keeps its half: a width of 321 gives a
    // centre of 160.5.
    case 13: lua_pushnumber(L, display->GetContentWidth() * 0.5); return 1;
    case 14: lua_pushnumber(L, display->GetContentHeight() * 0.5); return 1;
    case 15: {
        String suffix(display->GetAllocator());
        if (display->GetImageSuffix(suffix) && suffix.GetString()) {
            // lua_pushstring copies the text, so the local String may be destroyed on return.
            lua_pushstring(L, suffix.GetString());
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
    case 16: lua_pushinteger(L, display->GetPixelWidth()); return 1;
    case 17: lua_pushinteger(L, display->GetPixelHeight()); return 1;
    case 18: lua_pushnumber(L, display->GetActualContentWidth()); return 1;
    case 19: lua_pushnumber(L, display->GetActualContentHeight()); return 1;
    case 20: lua_pushnumber(L, platform.GetTopStatusBarHeightPixels() * sy); return 1;
    case 21: lua_pushnumber(L, platform.GetBottomStatusBarHeightPixels() * sy); return 1;
    // The left edge of the safe area, in content coordinates. With a left inset of 88 pixels, sx
    // 0.5 and an origin of 20, the result is 44 - 20 = 24, where screenOriginX is -20.
    case 22:
        platform.GetSafeAreaInsetsPixels(top, left, bottom, right);
        lua_pushnumber(L, left * sx - display->GetOriginX());
        return 1;
    case 23:
        platform.GetSafeAreaInsetsPixels(top, left, bottom, right);
        lua_pushnumber(L, top * sy - display->GetOriginY());
        return 1;
    // The actual content width less both side insets: 568 with insets of 88 pixels on each side at
    // sx 0.5 gives 568 - 88 = 480.
    case 24:
        platform.GetSafeAreaInsetsPixels(top, left, bottom, right);
        lua_pushnumber(L, display->GetActualContentWidth() - (left + right) * sx);
        return 1;
    case 25:
        platform.GetSafeAreaInsetsPixels(top, left, bottom, right);
        lua_pushnumber(L, display->GetActualContentHeight() - (top + bottom) * sy);
        return 1;
    default: return 0;
    }
}

const luaL_Reg kFunctions[] = {
    {"newGroup", NewGroup},
    {"getDefault", GetDefault},
    {"setDefault", SetDefault},
    {"getCurrentStage", GetCurrentStage},
    {"_collectOrphans", CollectOrphans},
    {"setStatusBar", SetStatusBar},
    {"colorSample", ColorSample},
    {"setDrawMode", SetDrawMode},
    {"getSafeAreaInsets", GetSafeAreaInsets},
    {"enableStatistics", EnableStatistics},
    {"getStatistics", GetStatistics},
    {nullptr, nullptr},
};

} // namespace

// ----------------------------------------------------------------------------

const void* LuaLibDisplay::StatusBarBase()
{
    return kStatusBarBase;
}

const void* LuaLibDisplay::ReferencePointBase()
{
    return kReferencePointBase;
}

// Valid only inside a C function whose first upvalue is the display pointer; a function registered
// without it would read something else or null.
Display* LuaLibDisplay::ToDisplay(lua_State* L)
{
    return static_cast<Display*>(lua_touserdata(L, lua_upvalueindex(1)));
}

Display& LuaLibDisplay::CheckDisplay(lua_State* L)
{
    Display* display = ToDisplay(L);
    if (!display) {
        // luaL_error does not return, so the dereference below is reached only with a display.
        luaL_error(L, "ERROR: the display library has no display");
    }
    return *display;
}

void LuaLibDisplay::Initialize(lua_State* L, Display& display)
{
    // The tables are installed before the module is opened, so they are in place when display
    // objects first push their proxies.
    DisplayObject::SetProxyVTable(DisplayObject::kDisplayObjectProxy, &LuaDisplayObjectProxyVTable::Instance());
    DisplayObject::SetProxyVTable(DisplayObject::kGroupObjectProxy, &LuaGroupObjectProxyVTable::Instance());
    DisplayObject::SetProxyVTable(DisplayObject::kStageObjectProxy, &LuaStageObjectProxyVTable::Instance());

    const int top = lua_gettop(L);
    // This value becomes upvalue 1 of Open, which passes the same pointer on to the functions it
    // registers.
    lua_pushlightuserdata(L, &display);
    Lua::RegisterModuleLoader(L, kName, Open, 1);
    if (Lua::PushModule(L, kName)) {
        lua_setglobal(L, kName);
    }
    lua_settop(L, top);
}

int LuaLibDisplay::Open(lua_State* L)
{
    Display* display = ToDisplay(L);
    TavrinLibraryNew(L, kName, kPublisherId, 1, 1, kFunctions, display);
    // An absolute index, which stays right while the registrations below push and pop values.
    const int library = lua_gettop(L);
    LuaLibDisplayShapes::Register(L, library, display);
    LuaLibDisplayText::Register(L, library, display);
    LuaLibDisplayImages::Register(L, library, display);
    LuaLibDisplayEmitter::Register(L, library, display);
    LuaLibDisplaySnapshot::Register(L, library, display);
    LuaLibDisplayCapture::Register(L, library, display);

    if (display) {
        display->GetProfilingState().RegisterFunctions(L);
    }

    for (int i = 0; i < kNumStatusBarModes; ++i) {
        lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kStatusBarBase, i)));
        lua_setfield(L, library, kStatusBarNames[i]);
    }
    for (int i = 0; i < kNumReferencePoints; ++i) {
        lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kReferencePointBase, i)));
        lua_setfield(L, library, kReferencePointNames[i]);
    }

    // ContentProperty is not in kFunctions, so it gets its own closure with the display as upvalue
    // 1.
    lua_pushlightuserdata(L, display);
    lua_pushcclosure(L, ContentProperty, 1);
    TavrinLibrarySetExtension(L, library);
    // Removes whatever the steps above left over the library table, so that the table is the one
    // value returned.
    lua_settop(L, library);
    return 1;
}

int LuaLibDisplay::AssignParentAndPush(lua_State* L, Display& display, DisplayObject* object, GroupObject* parent)
{
    if (!parent) {
        parent = display.GetStage();
    }
    // The object joins the tree first, then is told of its parent, and only then gets its proxy,
    // which is pushed at the very end with the defaults already applied.
    parent->Insert(-1, object, false);
    object->AddedToParent(L, parent);
    object->InitProxy(L);

    const DisplayDefaults& defaults = display.GetDefaults();
    const bool v1 = defaults.IsV1Compatibility();
    object->SetV1Compatibility(v1);
    // In V1 compatibility the anchor defaults are not applied, and the object keeps the anchors it
    // came with.
    if (!v1) {
        object->SetAnchorX(defaults.GetAnchorX());
        object->SetAnchorY(defaults.GetAnchorY());
    }
    return object->PushProxy(L);
}

GroupObject* LuaLibDisplay::GetParent(lua_State* L, int& nextArg)
{
    // nextArg tells the caller where its own arguments start. For (group, 10, 20) it becomes 2;
    // for (10, 20), or when the first argument is a display object that is not a group, it stays 1
    // and the result is null.
    nextArg = 1;
    DisplayObject* object = ToObjectQuietly(L, 1);
    GroupObject* group = object ? object->AsGroupObject() : nullptr;
    if (group) {
        nextArg = 2;
    }
    return group;
}

// ----------------------------------------------------------------------------
// Colours

namespace {

U8 ColorComponent(lua_State* L, int index, bool isByteMode)
{
    // Defined for every number (NaN, infinities, values beyond the integers).
    const lua_Number v = lua_tonumber(L, index);
    return isByteMode ? Paint::ByteForInteger(v) : Paint::ByteForUnit(v);
}

} // namespace

U32 LuaLibDisplay::ToColor(lua_State* L, int index, bool isByteMode)
{
    index = Lua::Normalize(L, index);
    // Everything from index to the stack top counts as a component, so a colour must be the last
    // thing on the stack. One value is gray, two are gray and alpha, three are RGB and four are
    // RGBA, with alpha opaque when not given. For setDefault("fillColor", 1, 0.5) the top is 3 and
    // index 2, so count is 2: gray 1 with alpha 0.5.
    const int count = lua_gettop(L) - index + 1;
    const U8 opaque = 0xff;
    if (count >= 3) {
        const U8 r = ColorComponent(L, index, isByteMode);
        const U8 g = ColorComponent(L, index + 1, isByteMode);
        const U8 b = ColorComponent(L, index + 2, isByteMode);
        const U8 a = count >= 4 ? ColorComponent(L, index + 3, isByteMode) : opaque;
        return DisplayDefaults::PackColor(r, g, b, a);
    }
    const U8 gray = ColorComponent(L, index, isByteMode);
    const U8 a = count >= 2 ? ColorComponent(L, index + 1, isByteMode) : opaque;
    return DisplayDefaults::PackColor(gray, gray, gray, a);
}

bool LuaLibDisplay::ArrayToColor(lua_State* L, int index, U32& color, bool isByteMode)
{
    if (!lua_istable(L, index)) {
        return false;
    }
    // Made absolute before the elements are pushed, since a negative index would then point at a
    // different slot.
    index = Lua::Normalize(L, index);
    int count = (int)lua_objlen(L, index);
    // Further elements are ignored. An empty table returns false and, like a non-table, leaves
    // color untouched.
    if (count > 4) {
        count = 4;
    }
    if (count < 1) {
        return false;
    }
    const int top = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
    }
    // The elements now lie on the stack top, just as ToColor expects, so {gray, alpha} and the
    // other short forms work for arrays too. Restoring the top afterwards leaves the caller's
    // stack as it was.
    color = ToColor(L, top + 1, isByteMode);
    lua_settop(L, top);
    return true;
}

int LuaLibDisplay::PushColor(lua_State* L, U32 color, bool isByteMode)
{
    for (int channel = 0; channel < 4; ++channel) {
        const U8 value = DisplayDefaults::ColorChannel(color, channel);
        if (isByteMode) {
            lua_pushinteger(L, value);
        } else {
            // The factor is about 1/255, the reverse of the unit range that ToColor reads: a
            // channel of 128 becomes roughly 0.502.
            lua_pushnumber(L, value * 0.003921569f);
        }
    }
    return 4;
}

} // namespace Vex
