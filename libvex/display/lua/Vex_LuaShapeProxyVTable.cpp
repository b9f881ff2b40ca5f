/*
 * Gives Lua its view of shape and line objects: property reads, property writes and the methods
 * scripts call on them. A key is looked up in a hash built from a key list, and the position found
 * selects the switch case; keys not handled there go on to the display object table. Methods are
 * handed out as cached C functions, which check their first argument again when called, since a
 * script may pass any value. Paints are created on demand, so colour and width changes work on an
 * object that has none yet.
 */
#include "Vex_LuaShapeProxyVTable.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_LineObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayShapes.h"
#include "Vex_LuaProxy.h"
#include "Vex_OpenPath.h"
#include "Vex_Paint.h"
#include "Vex_Runtime.h"
#include "Vex_ShapeObject.h"
#include "Vex_ShapePath.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

namespace {

Display* DisplayOf(lua_State* L)
{
    // Null when the Lua state has no runtime; the methods below then return without touching the
    // object.
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

// True when table is kind or one of its descendants.
bool DerivesFrom(const LuaProxyVTable& table, const LuaProxyVTable& kind)
{
    // Walks up the Parent() chain comparing addresses, which works because each table is a single
    // static instance. The root table names itself as its parent, and that ends the walk.
    const LuaProxyVTable* t = &table;
    while (true) {
        if (t == &kind) {
            return true;
        }
        const LuaProxyVTable* parent = &t->Parent();
        if (parent == t) {
            return false;
        }
        t = parent;
    }
}

// A Lua number as a vertex index without undefined conversions.
S32 ToIndex(lua_State* L, int index)
{
    const lua_Number value = lua_tonumber(L, index);
    // The test is written as a negation so that NaN, which fails both comparisons, is rejected
    // too. Fractions are cut toward zero, so 2.9 gives 2, and a value that is not a number reads
    // as 0.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return -1;
    }
    return (S32)value;
}

// The stroke-width integer of a Lua number (its low byte, defined for all values).
U8 WidthByte(lua_Number value)
{
    return Paint::ByteForInteger(value);
}

// Replaces the parent's listing on the top by the kind's composition.
void ComposeListing(lua_State* L, const MLuaProxyable& object, const char* const keys[], int count, bool braces)
{
    // Expects the parent's listing on top of the stack. With own keys "a" and parent text "b" the
    // result is "{ a, b }", or "a, b" without braces.
    const DisplayObject& displayObject = static_cast<const DisplayObject&>(object);
    String own;
    displayObject.GetProxyVTable().DumpObjectProperties(L, object, keys, count, own);
    const char* parent = lua_tostring(L, -1);
    String text;
    if (braces) {
        text.Append("{ ");
    }
    text.Append(own.GetString() ? own.GetString() : "");
    text.Append(", ");
    text.Append(parent ? parent : "");
    if (braces) {
        text.Append(" }");
    }
    // Popped only after the text is built: the parent pointer refers to the Lua string on the
    // stack, which may be collected once it is gone.
    lua_pop(L, 1);
    lua_pushstring(L, text.GetString() ? text.GetString() : "");
}

// ----------------------------------------------------------------------------
// Shape methods

int ShapeSetFillColor(lua_State* L)
{
    ShapeObject* shape = LuaShapeObjectProxyVTable::CheckShape(L, 1);
    Display* display = DisplayOf(L);
    if (!shape || !display) {
        return 0;
    }
    // A table whose type field is "gradient" becomes a new paint. When that yields no paint, or
    // the table is of another type, control falls through and the arguments are read as a colour.
    if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "type");
        // The type is tested first because lua_tostring would return null for nil, which strcmp
        // cannot take.
        const bool gradient = lua_type(L, -1) == LUA_TSTRING && strcmp(lua_tostring(L, -1), "gradient") == 0;
        lua_pop(L, 1);
        if (gradient) {
            if (Paint* paint = LuaLibDisplayShapes::NewPaint(L, 2, *display)) {
                shape->SetFill(paint);
                return 0;
            }
        }
    }
    const bool byteMode = shape->IsV1Compatibility();
    // An existing fill is recoloured in place; only a shape without one gets a new colour paint.
    if (shape->GetFill()) {
        shape->SetFillColor(LuaLibDisplay::ToColor(L, 2, byteMode));
    } else {
        shape->SetFill(LuaLibDisplayShapes::NewColorPaint(L, 2, byteMode, *display));
    }
    return 0;
}

int ShapeSetStrokeColor(lua_State* L)
{
    ShapeObject* shape = LuaShapeObjectProxyVTable::CheckShape(L, 1);
    Display* display = DisplayOf(L);
    if (!shape || !display) {
        return 0;
    }
    // Same scheme as the fill colour, but with no gradient branch: the arguments are read as a
    // colour in each case.
    const bool byteMode = shape->IsV1Compatibility();
    if (shape->GetStroke()) {
        shape->SetStrokeColor(LuaLibDisplay::ToColor(L, 2, byteMode));
    } else {
        shape->SetStroke(LuaLibDisplayShapes::NewColorPaint(L, 2, byteMode, *display));
    }
    return 0;
}

int ShapeSetVertexColor(lua_State* L, bool fill)
{
    ShapeObject* shape = LuaShapeObjectProxyVTable::CheckShape(L, 1);
    Display* display = DisplayOf(L);
    if (!shape || !display) {
        return 0;
    }
    // A shape without the paint in question first gets one with all colour channels full. This
    // happens before the index is examined, so the paint is there even if the index turns out to
    // be unusable.
    Paint* paint = fill ? shape->GetFill() : shape->GetStroke();
    if (!paint) {
        paint = LuaLibDisplayShapes::NewColorPaint(*display, 0xFFFFFFFFu);
        if (fill) {
            shape->SetFill(paint);
        } else {
            shape->SetStroke(paint);
        }
    }
    // Lua counts vertices from 1 and the path from 0, so Lua's 1 becomes 0. An index of 0 or a
    // non-number gives -1, which must be stopped before the cast to U32 would turn it into
    // 4294967295.
    const S32 index = ToIndex(L, 2) - 1;
    const U32 color = LuaLibDisplay::ToColor(L, 3, shape->IsV1Compatibility());
    ShapePath& path = shape->GetShapePath();
    const bool changed = index >= 0 && (fill ? path.SetFillVertexColor((U32)index, color)
                                             : path.SetStrokeVertexColor((U32)index, color));
    // The shape is marked dirty only when the path accepted the colour; without this the new
    // vertex colour would not be announced to the display.
    if (changed) {
        shape->Invalidate(DisplayObject::DirtyGeometry | DisplayObject::DirtyColor);
    }
    return 0;
}

int ShapeSetFillVertexColor(lua_State* L)
{
    return ShapeSetVertexColor(L, true);
}

int ShapeSetStrokeVertexColor(lua_State* L)
{
    return ShapeSetVertexColor(L, false);
}

// The shape's stroke paint exists after a stroke width is set.
void GuaranteeStroke(lua_State* L, ShapeObject& shape)
{
    if (shape.GetStroke()) {
        return;
    }
    // The new paint takes the display's default stroke colour. An existing stroke is left alone,
    // so changing the width does not reset its colour.
    if (Display* display = DisplayOf(L)) {
        shape.SetStroke(LuaLibDisplayShapes::NewColorPaint(*display, display->GetDefaults().GetStrokeColor()));
    }
}

// ----------------------------------------------------------------------------
// Line methods

int LineSetStrokeColor(lua_State* L)
{
    LineObject* line = LuaLineObjectProxyVTable::CheckLine(L, 1);
    Display* display = DisplayOf(L);
    if (!line || !display) {
        return 0;
    }
    const bool byteMode = line->IsV1Compatibility();
    if (line->GetStroke()) {
        line->SetStrokeColor(LuaLibDisplay::ToColor(L, 2, byteMode));
    } else {
        line->SetStroke(LuaLibDisplayShapes::NewColorPaint(L, 2, byteMode, *display));
    }
    return 0;
}

int LineSetStroke(lua_State* L)
{
    LineObject* line = LuaLineObjectProxyVTable::CheckLine(L, 1);
    Display* display = DisplayOf(L);
    if (!line || !display) {
        return 0;
    }
    // Replaces the stroke paint outright, whereas setStrokeColor recolours the one already there.
    line->SetStroke(LuaLibDisplayShapes::NewPaint(L, 2, *display));
    return 0;
}

int LineAppend(lua_State* L)
{
    LineObject* line = LuaLineObjectProxyVTable::CheckLine(L, 1);
    if (!line) {
        return 0;
    }
    const int top = lua_gettop(L);
    // Coordinates are taken in pairs after the object itself. With arguments 10, 20, 30 the top is
    // 4, so (10, 20) is appended and the unpaired 30 is ignored. A non-number raises a Lua error,
    // but pairs before it have already been appended.
    for (int i = 2; i + 1 <= top; i += 2) {
        const Real x = (Real)luaL_checknumber(L, i);
        const Real y = (Real)luaL_checknumber(L, i + 1);
        line->Append(Vertex2{x, y});
    }
    return 0;
}

int LineSetStrokeVertexColor(lua_State* L)
{
    LineObject* line = LuaLineObjectProxyVTable::CheckLine(L, 1);
    Display* display = DisplayOf(L);
    if (!line || !display) {
        return 0;
    }
    // As with shapes, vertex colours need a stroke paint, so one is made before the index is
    // checked.
    if (!line->GetStroke()) {
        line->SetStroke(LuaLibDisplayShapes::NewColorPaint(*display, 0xFFFFFFFFu));
    }
    const S32 index = ToIndex(L, 2) - 1;
    const U32 color = LuaLibDisplay::ToColor(L, 3, line->IsV1Compatibility());
    if (index >= 0 && line->GetPath().SetStrokeVertexColor((U32)index, color)) {
        line->Invalidate(DisplayObject::DirtyGeometry | DisplayObject::DirtyColor);
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Key lists

const char* const kShapeKeys[] = {
    "path",                 // 0
    "fill",                 // 1
    "stroke",               // 2
    "blendMode",            // 3
    "setFillColor",         // 4
    "setStrokeColor",       // 5
    "strokeWidth",          // 6
    "innerstrokeWidth",     // 7
    "setFillVertexColor",   // 8
    "fillVertexCount",      // 9
    "setStrokeVertexColor", // 10
    "strokeVertexCount",    // 11
};
// Positions in the list are the case labels in the shape's ValueForKey, so inserting a key in the
// middle means renumbering that switch. The same list also supplies the shape's part of the
// "_properties" text.
const int kNumShapeKeys = (int)(sizeof kShapeKeys / sizeof kShapeKeys[0]);

// Writes have their own numbering: "blendMode" is 3 when read but 2 when written. The count below
// is a literal and must change along with the list.
const char* const kShapeWriteKeys[] = {"fill", "stroke", "blendMode", "strokeWidth", "innerStrokeWidth"};
const int kNumShapeWriteKeys = 5;

const char* const kLineKeys[] = {
    "setColor#",            // 0
    "setStrokeColor",       // 1
    "setStroke",            // 2
    "append",               // 3
    "blendMode",            // 4
    "width#",               // 5
    "strokeWidth",          // 6
    "stroke",               // 7
    "anchorSegments",       // 8
    "setStrokeVertexColor", // 9
    "strokeVertexCount",    // 10
};
// Two names may share a case: positions 0 and 1 give the same function, 5 and 6 the same width.
const int kNumLineKeys = (int)(sizeof kLineKeys / sizeof kLineKeys[0]);

const char* const kLineWriteKeys[] = {
    "setColor",             // 0
    "setStrokeColor",       // 1
    "setStroke",            // 2
    "append",               // 3
    "blendMode",            // 4
    "width",                // 5
    "strokeWidth",          // 6
    "stroke",               // 7
    "anchorSegments",       // 8
    "strokeVertexCount",    // 9
    "setStrokeVertexColor", // 10
};
// The last two keys stand in the opposite order from the read list, so case 9 means a different
// key in each switch. Do not copy labels from one to the other.
const int kNumLineWriteKeys = (int)(sizeof kLineWriteKeys / sizeof kLineWriteKeys[0]);

const StringHash& ShapeHash()
{
    // Built on the first call and then kept for the life of the process, as are the three hashes
    // below.
    static const StringHash sHash(nullptr, kShapeKeys, kNumShapeKeys, 0, 2);
    return sHash;
}

const StringHash& ShapeWriteHash()
{
    static const StringHash sHash(nullptr, kShapeWriteKeys, kNumShapeWriteKeys, 0, 2);
    return sHash;
}

const StringHash& LineHash()
{
    static const StringHash sHash(nullptr, kLineKeys, kNumLineKeys, 0, 2);
    return sHash;
}

const StringHash& LineWriteHash()
{
    static const StringHash sHash(nullptr, kLineWriteKeys, kNumLineWriteKeys, 0, 2);
    return sHash;
}

void PushPaint(lua_State* L, Paint* paint)
{
    // A missing paint is pushed as nil and still counts as one result, so the lookup ends here and
    // does not go on to the parent table.
    if (paint) {
        paint->PushProxy(L);
    } else {
        lua_pushnil(L);
    }
}

} // namespace

// ----------------------------------------------------------------------------
// Shapes

const LuaShapeObjectProxyVTable& LuaShapeObjectProxyVTable::Instance()
{
    // The address of this one object is the identity of the kind; a second instance would make
    // DerivesFrom miss shapes that used it.
    static const LuaShapeObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaShapeObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

bool LuaShapeObjectProxyVTable::IsShape(const DisplayObject& object)
{
    // Decided by the proxy table, not by the C++ type, so tables that descend from this one count
    // as shapes too.
    return DerivesFrom(object.GetProxyVTable(), Instance());
}

ShapeObject* LuaShapeObjectProxyVTable::CheckShape(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    // This check is what justifies the static_cast below. luaL_typerror leaves by a Lua error, so
    // the return after it is not reached. A null object passes through, and callers must test for
    // it.
    if (object && !IsShape(*object)) {
        luaL_typerror(L, index, "ShapeObject");
        return nullptr;
    }
    return static_cast<ShapeObject*>(object);
}

int LuaShapeObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                           bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    // The cast is unchecked: this table may serve only objects that really are a ShapeObject.
    ShapeObject& shape = const_cast<ShapeObject&>(static_cast<const ShapeObject&>(proxyable));
    switch (ShapeHash().Lookup(key)) {
    case 0: shape.GetPath().PushProxy(L); return 1;
    case 1: PushPaint(L, shape.GetFill()); return 1;
    case 2: PushPaint(L, shape.GetStroke()); return 1;
    case 3: lua_pushstring(L, RenderTypes::StringForBlendType(shape.GetBlend())); return 1;
    case 4: Lua::PushCachedFunction(L, ShapeSetFillColor); return 1;
    case 5: Lua::PushCachedFunction(L, ShapeSetStrokeColor); return 1;
    case 6: lua_pushinteger(L, shape.GetStrokeWidth()); return 1;
    case 7: lua_pushinteger(L, shape.GetInnerStrokeWidth()); return 1;
    case 8: Lua::PushCachedFunction(L, ShapeSetFillVertexColor); return 1;
    case 9: lua_pushinteger(L, shape.GetShapePath().GetFillVertexCount()); return 1;
    case 10: Lua::PushCachedFunction(L, ShapeSetStrokeVertexColor); return 1;
    case 11: lua_pushinteger(L, shape.GetShapePath().GetStrokeVertexCount()); return 1;
    default: break;
    }
    // The qualified call runs the parent's code directly; a virtual call on this object would come
    // straight back here.
    const int result = LuaDisplayObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    if (result != 1 || strcmp(key, "_properties") != 0) {
        return result;
    }
    const char* type = shape.GetClassName();
    // Only these two class names close the listing with braces; for others it stays a bare list of
    // keys.
    const bool braces = type && (strcmp(type, "ShapeObject") == 0 || strcmp(type, "ImageObject") == 0);
    ComposeListing(L, proxyable, kShapeKeys, kNumShapeKeys, braces);
    return 1;
}

bool LuaShapeObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                               int valueIndex) const
{
    if (!key) {
        return false;
    }
    ShapeObject& shape = static_cast<ShapeObject&>(proxyable);
    switch (ShapeWriteHash().Lookup(key)) {
    case 0:
        // Without a display nothing is assigned, yet the key still counts as handled, so the
        // parent table is not tried.
        if (Display* display = DisplayOf(L)) {
            shape.SetFill(LuaLibDisplayShapes::NewPaint(L, valueIndex, *display));
        }
        return true;
    case 1:
        if (Display* display = DisplayOf(L)) {
            shape.SetStroke(LuaLibDisplayShapes::NewPaint(L, valueIndex, *display));
        }
        return true;
    case 2:
        shape.SetBlend(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex)));
        return true;
    case 3: {
        const U8 width = WidthByte(lua_tonumber(L, valueIndex));
        // The width is split into an inner and an outer half, the outer taking the odd unit: 5
        // gives 2 and 3, 1 gives 0 and 1, 255 gives 127 and 128. The two add up to the byte that
        // was read.
        const U8 inner = (U8)((width >> 1) & 0x7f);
        shape.SetInnerStrokeWidth(inner);
        shape.SetOuterStrokeWidth((U8)((width - inner) & 0xff));
        GuaranteeStroke(L, shape);
        return true;
    }
    case 4:
        // Sets the inner part alone and leaves the outer one as it was, while a later write to
        // strokeWidth overwrites both.
        shape.SetInnerStrokeWidth(WidthByte(lua_tonumber(L, valueIndex)));
        GuaranteeStroke(L, shape);
        return true;
    default: return LuaDisplayObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

// ----------------------------------------------------------------------------
// Lines

const LuaLineObjectProxyVTable& LuaLineObjectProxyVTable::Instance()
{
    static const LuaLineObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaLineObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

bool LuaLineObjectProxyVTable::IsLine(const DisplayObject& object)
{
    return DerivesFrom(object.GetProxyVTable(), Instance());
}

LineObject* LuaLineObjectProxyVTable::CheckLine(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    // Same contract as CheckShape: another kind of display object raises a Lua error, and null is
    // passed on to the caller.
    if (object && !IsLine(*object)) {
        luaL_typerror(L, index, "LineObject");
        return nullptr;
    }
    return static_cast<LineObject*>(object);
}

int LuaLineObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                          bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    LineObject& line = const_cast<LineObject&>(static_cast<const LineObject&>(proxyable));
    switch (LineHash().Lookup(key)) {
    case 0:
    case 1: Lua::PushCachedFunction(L, LineSetStrokeColor); return 1;
    case 2: Lua::PushCachedFunction(L, LineSetStroke); return 1;
    case 3: Lua::PushCachedFunction(L, LineAppend); return 1;
    case 4: lua_pushstring(L, RenderTypes::StringForBlendType(line.GetBlend())); return 1;
    case 5:
    // A line's width is pushed as a number and written as a Real, so it can hold fractions; a
    // shape's goes through a single byte.
    case 6: lua_pushnumber(L, line.GetStrokeWidth()); return 1;
    case 7: PushPaint(L, line.GetStroke()); return 1;
    case 8: lua_pushboolean(L, line.ShouldOffsetWithAnchor()); return 1;
    case 9: Lua::PushCachedFunction(L, LineSetStrokeVertexColor); return 1;
    case 10: lua_pushinteger(L, line.GetPath().GetStrokeVertexCount()); return 1;
    default: break;
    }
    const int result = LuaDisplayObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    if (result != 1 || strcmp(key, "_properties") != 0) {
        return result;
    }
    // Reached only when the parent has left its "_properties" listing on the stack, which
    // ComposeListing needs. Lines get braces whatever their class name.
    ComposeListing(L, proxyable, kLineKeys, kNumLineKeys, true);
    return 1;
}

bool LuaLineObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                              int valueIndex) const
{
    if (!key) {
        return false;
    }
    LineObject& line = static_cast<LineObject&>(proxyable);
    Display* display = DisplayOf(L);
    switch (LineWriteHash().Lookup(key)) {
    case 4: line.SetBlend(RenderTypes::BlendTypeForString(lua_tostring(L, valueIndex))); return true;
    case 5:
    case 6: line.SetStrokeWidth((Real)lua_tonumber(L, valueIndex)); return true;
    case 7:
        if (display) {
            line.SetStroke(LuaLibDisplayShapes::NewPaint(L, valueIndex, *display));
        }
        return true;
    case 8: line.SetAnchorSegments(lua_toboolean(L, valueIndex) != 0); return true;
    // Method names and the vertex count cannot be assigned. Returning true swallows the write
    // without effect, so it does not reach the parent table.
    case 0:
    case 1:
    case 2:
    case 3:
    case 9:
    case 10: return true;
    default: return LuaDisplayObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

} // namespace Vex
