/*
 * Builds the vector display objects that Lua scripts ask for and turns Lua values into paints. A
 * shape constructor fetches the Display, takes an optional leading parent, checks its numbers,
 * builds a path and an object around it, inserts and pushes that object, then paints and positions
 * it. Register binds the constructors to a library table with the Display pointer as upvalue.
 * NewPaint depends on a map of readers shared by the whole process, which SetPaintReader must fill
 * before typed paint tables can be read. Compatibility-1 mode shifts the placement of rectangles
 * and adds warnings.
 */
#include "Vex_LuaLibDisplayShapes.h"

#include "Vex_ContainerObject.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_LineObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaProxy.h"
#include "Vex_OpenPath.h"
#include "Vex_Paint.h"
#include "Vex_ShapeAdapter.h"
#include "Vex_ShapeObject.h"
#include "Vex_ShapePath.h"
#include "Vex_TesselatorMesh.h"
#include "Vex_TesselatorPolygon.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <map>
#include <memory>
#include <string>

namespace Vex {

namespace {

// The map is a function-local static, built on first use, so a reader can be installed at any time
// without depending on the initialization order of other globals. It is shared by all displays and
// Lua states.
std::map<std::string, LuaLibDisplayShapes::PaintReader>& PaintReaders()
{
    static std::map<std::string, LuaLibDisplayShapes::PaintReader> sReaders;
    return sReaders;
}

bool IsV1(const Display& display)
{
    return display.GetDefaults().IsV1Compatibility();
}

// Inserts and pushes object, then gives it the default fill colour.
void PushShape(lua_State* L, Display& display, ShapeObject* shape, GroupObject* parent)
{
    LuaLibDisplay::AssignParentAndPush(L, display, shape, parent);
    shape->SetFill(LuaLibDisplayShapes::NewColorPaint(display, display.GetDefaults().GetFillColor()));
}

// Moves a sized object to (x, y); in compatibility-1 mode (x, y) is its top left.
void PlaceSized(Display& display, DisplayObject& object, Real x, Real y, Real width, Real height)
{
    // The object is translated by its centre, so a top left corner needs half the size added: a
    // 100 x 50 rectangle at (10, 20) moves to (60, 45) in compatibility-1 mode and to (10, 20)
    // otherwise.
    if (IsV1(display)) {
        object.Translate(x + 0.5f * width, y + 0.5f * height);
    } else {
        object.Translate(x, y);
    }
}

// display.newCircle([parent,] x, y, radius)
int NewCircle(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    // GetParent advances a past a parent argument when there is one, so the offsets from a below
    // fit both call forms.
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    // luaL_checknumber leaves the function through a Lua error on a bad argument, so all numbers
    // are read before the path and shape are allocated; otherwise they would leak.
    const Real x = (Real)luaL_checknumber(L, a);
    const Real y = (Real)luaL_checknumber(L, a + 1);
    const Real radius = (Real)luaL_checknumber(L, a + 2);
    ShapeObject* shape = new ShapeObject(ShapePath::NewCircle(display.GetAllocator(), radius));
    PushShape(L, display, shape, parent);
    shape->Translate(x, y);
    return 1;
}

// display.newRect([parent,] x, y, width, height)
int NewRect(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const Real x = (Real)luaL_checknumber(L, a);
    const Real y = (Real)luaL_checknumber(L, a + 1);
    const Real w = (Real)luaL_checknumber(L, a + 2);
    const Real h = (Real)luaL_checknumber(L, a + 3);
    RectObject* rect = RectObject::New(display.GetAllocator(), w, h);
    PushShape(L, display, rect, parent);
    PlaceSized(display, *rect, x, y, w, h);
    return 1;
}

// display.newRoundedRect([parent,] x, y, width, height, cornerRadius)
int NewRoundedRect(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const Real x = (Real)luaL_checknumber(L, a);
    const Real y = (Real)luaL_checknumber(L, a + 1);
    const Real w = (Real)luaL_checknumber(L, a + 2);
    const Real h = (Real)luaL_checknumber(L, a + 3);
    const Real radius = (Real)luaL_checknumber(L, a + 4);
    ShapeObject* shape = new ShapeObject(ShapePath::NewRoundedRect(display.GetAllocator(), w, h, radius));
    PushShape(L, display, shape, parent);
    PlaceSized(display, *shape, x, y, w, h);
    return 1;
}

// display.newPolygon([parent,] x, y, vertices)
int NewPolygon(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const Real x = (Real)luaL_checknumber(L, a);
    const Real y = (Real)luaL_checknumber(L, a + 1);
    if (!lua_istable(L, a + 2)) {
        return luaL_argerror(L, a + 2, "ERROR: display.newPolygon() expected an array of vertices");
    }
    // The unique_ptr owns the path while the vertices are read from Lua, and release() passes it
    // to the ShapeObject only once the polygon is filled. The cast below relies on NewPolygon
    // having made a TesselatorPolygon.
    std::unique_ptr<ShapePath> path(ShapePath::NewPolygon(display.GetAllocator()));
    ShapeAdapterPolygon::InitializePolygon(L, a + 2, *static_cast<TesselatorPolygon*>(path->GetTesselator()));
    ShapeObject* shape = new ShapeObject(path.release());
    PushShape(L, display, shape, parent);
    shape->Translate(x, y);
    // The warning does not stop the call: the polygon is already made and is still returned.
    if (IsV1(display)) {
        TavrinLuaWarning(L, "display.newPolygon() is only supported in graphics 2.0. Your mileage may vary in "
                            "graphicsCompatibility 1.0 mode\n");
    }
    return 1;
}

// display.newLine([parent,] x1, y1, x2, y2, ...)
int NewLine(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    // Counts the numbers after the parent, not the points. With a group followed by 0, 0, 10, 10
    // the stack holds 5 values and a is 2, so n is 4, the smallest accepted line.
    const int n = lua_gettop(L) - a + 1;
    if (n & 1) {
        return luaL_error(L, "ERROR: display.newLine() requires an even number of vertices (got %d)", n);
    }
    if (n < 4) {
        return luaL_error(L, "ERROR: display.newLine() requires at least 4 vertices (got %d)", n);
    }
    // Every coordinate is checked before anything is made.
    for (int i = a; i < a + n; ++i) {
        luaL_checknumber(L, i);
    }
    const Real x1 = (Real)lua_tonumber(L, a);
    const Real y1 = (Real)lua_tonumber(L, a + 1);
    OpenPath* path = new OpenPath(display.GetAllocator());
    // Points are stored relative to the first one, which becomes the origin, and the Translate
    // below puts the line back in place. For 10, 20, 40, 60 the path holds (0, 0) and (30, 40),
    // and the object moves to (10, 20).
    path->Append(-1, Vertex2{0, 0});
    for (int i = a + 2; i + 1 < a + n; i += 2) {
        path->Append(-1, Vertex2{(Real)lua_tonumber(L, i) - x1, (Real)lua_tonumber(L, i + 1) - y1});
    }
    LineObject* line = new LineObject(path);
    LuaLibDisplay::AssignParentAndPush(L, display, line, parent);
    line->Translate(x1, y1);
    line->SetStrokeWidth(1.0f);
    line->SetStroke(LuaLibDisplayShapes::NewColorPaint(display, display.GetDefaults().GetLineColor()));
    return 1;
}

// display.newMesh([parent,] [x, y,] options)
int NewMesh(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    Real x = 0.0f;
    Real y = 0.0f;
    // The position counts only when both values are numbers; otherwise a stays put and the options
    // table is expected right here.
    if (lua_type(L, a) == LUA_TNUMBER && lua_type(L, a + 1) == LUA_TNUMBER) {
        x = (Real)lua_tonumber(L, a);
        y = (Real)lua_tonumber(L, a + 1);
        a += 2;
    }
    const bool v1 = IsV1(display);
    if (!lua_istable(L, a)) {
        TavrinLuaError(L, "display.newMesh() bad argument #%d: table expected but got %s\n", a, luaL_typename(L, a));
        if (v1) {
            TavrinLuaWarning(L, "display.newMesh() is only supported in graphics 2.0\n");
        }
        return 0;
    }
    const int options = a;
    // A table under "parent" replaces the parent given as an argument, and gives null if it is not
    // a group. The proxy test comes first so that a plain table is never converted to a display
    // object.
    lua_getfield(L, options, "parent");
    if (lua_istable(L, -1)) {
        DisplayObject* object = LuaProxy::IsProxy(L, -1) ? LuaDisplayObjectProxyVTable::ToDisplayObject(L, -1)
                                                         : nullptr;
        parent = object ? object->AsGroupObject() : nullptr;
    }
    lua_pop(L, 1);
    // A numeric x or y in the options overrides the positional value, each on its own: 5, 6 with
    // {y = 9} gives (5, 9).
    lua_getfield(L, options, "x");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        x = (Real)lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
    lua_getfield(L, options, "y");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        y = (Real)lua_tonumber(L, -1);
    }
    lua_pop(L, 1);

    // The mode has to be known first, because the path is created for it.
    const Geometry::Mode mode = ShapeAdapterMesh::GetMeshMode(L, options);
    // The path is freed on every way out, a raised error included.
    std::unique_ptr<ShapePath> path(ShapePath::NewMesh(display.GetAllocator(), mode));
    auto* mesh = static_cast<TesselatorMesh*>(path->GetTesselator());
    if (!ShapeAdapterMesh::InitializeMesh(L, options, *mesh)) {
        if (v1) {
            TavrinLuaWarning(L, "display.newMesh() is only supported in graphics 2.0\n");
        }
        return 0;
    }
    // The index source is marked stale only after InitializeMesh has filled the mesh; the other
    // modes skip this.
    if (mode == Geometry::kIndexedTriangles) {
        path->Invalidate(ClosedPath::kFillSourceIndices);
    }
    ShapeObject* shape = new ShapeObject(path.release());
    PushShape(L, display, shape, parent);
    shape->Translate(x, y);
    if (v1) {
        TavrinLuaWarning(L, "display.newMesh() is only supported in graphics 2.0\n");
    }
    return 1;
}

// Shared by both container functions, which differ only in the compatibility warning. The
// container is initialized with the display before it is inserted into its parent.
int NewContainerCommon(lua_State* L, Display& display)
{
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const Real w = (Real)luaL_checknumber(L, a);
    const Real h = (Real)luaL_checknumber(L, a + 1);
    ContainerObject* container = new ContainerObject(display.GetAllocator(), nullptr, w, h);
    container->Initialize(display);
    return LuaLibDisplay::AssignParentAndPush(L, display, container, parent);
}

// display._newContainer([parent,] width, height)
int NewContainerQuietly(lua_State* L)
{
    return NewContainerCommon(L, LuaLibDisplay::CheckDisplay(L));
}

// display.newContainer([parent,] width, height)
int NewContainer(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    if (IsV1(display)) {
        TavrinLuaWarning(L, "display.newContainer() is only supported in graphics 2.0. Your mileage may vary in "
                            "graphicsCompatibility 1.0 mode\n");
    }
    return NewContainerCommon(L, display);
}

// The null entry ends the loop in Register, so new functions go above it.
const luaL_Reg kFunctions[] = {
    {"newCircle", NewCircle},
    {"newPolygon", NewPolygon},
    {"newRect", NewRect},
    {"newRoundedRect", NewRoundedRect},
    {"newLine", NewLine},
    {"newContainer", NewContainer},
    {"_newContainer", NewContainerQuietly},
    {"newMesh", NewMesh},
    {nullptr, nullptr},
};

} // namespace

// The index is made absolute first, since each pushed value would shift a negative one. The
// display is stored as a bare pointer that Lua does not own, so it must outlive the registered
// functions.
void LuaLibDisplayShapes::Register(lua_State* L, int libraryIndex, Display* display)
{
    libraryIndex = Lua::Normalize(L, libraryIndex);
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, libraryIndex, f->name);
    }
}

SharedPtr<TextureResource> LuaLibDisplayShapes::DefaultTexture(Display& display)
{
    return display.GetTextureFactory().GetDefault();
}

Paint* LuaLibDisplayShapes::NewColorPaint(Display& display, U32 color)
{
    return Paint::NewColorPacked(display.GetAllocator(), DefaultTexture(display), color);
}

Paint* LuaLibDisplayShapes::NewColorPaint(lua_State* L, int index, bool isByteMode, Display& display)
{
    return NewColorPaint(display, LuaLibDisplay::ToColor(L, index, isByteMode));
}

// A number is read as a colour, a table with a string "type" goes to the reader of that name, and
// another table is read as a colour array. An unknown type, a reader that fails and any other Lua
// value, even a numeric string, give null, so callers must check. The index is made absolute
// because lua_getfield pushes onto the stack.
Paint* LuaLibDisplayShapes::NewPaint(lua_State* L, int index, Display& display)
{
    index = Lua::Normalize(L, index);
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: return NewColorPaint(L, index, false, display);
    case LUA_TTABLE: {
        lua_getfield(L, index, "type");
        if (lua_type(L, -1) == LUA_TSTRING) {
            // The name is copied before the pop, since Lua may collect the string once it is off
            // the stack.
            const std::string type = lua_tostring(L, -1);
            lua_pop(L, 1);
            auto it = PaintReaders().find(type);
            return it != PaintReaders().end() ? it->second(L, index, display) : nullptr;
        }
        lua_pop(L, 1);
        // An empty array gives opaque white, the default fill colour.
        U32 color = 0xFFFFFFFFu;
        LuaLibDisplay::ArrayToColor(L, index, color, false);
        return NewColorPaint(display, color);
    }
    default: return nullptr;
    }
}

// Installing a reader for a type that already has one replaces it, and a null reader removes the
// entry. A null type is ignored because it cannot be turned into a std::string key.
void LuaLibDisplayShapes::SetPaintReader(const char* type, PaintReader reader)
{
    if (!type) {
        return;
    }
    if (reader) {
        PaintReaders()[type] = reader;
    } else {
        PaintReaders().erase(type);
    }
}

} // namespace Vex
