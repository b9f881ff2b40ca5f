// The Lua adapters of shape paths (a shape's "path"): the shape type and
// texture coordinates of every path, and per kind the radius of circles, the
// size and corner radius of rounded rectangles, the size and corner offsets
// of rectangles, and the vertex, texture-coordinate and index editing
// methods of meshes. Also the readers of display.newPolygon's vertex list and
// display.newMesh's mode and data.
#pragma once

#include "Vex_Geometry.h"
#include "Vex_LuaUserdataProxy.h"

namespace Vex {

class ShapePath;
class TesselatorMesh;
class TesselatorPolygon;

class ShapeAdapter : public MLuaUserdataAdapter {
public:
    enum Kind {
        kCircle = 0,
        kPolygon,
        kRect,
        kRoundedRect,
        kMesh,

        kNumKinds
    };

    explicit ShapeAdapter(Kind kind) : fKind(kind) {}

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    // Drops every assignment.
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    // The path forgets its proxy.
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    // The subclass's own keys (a single empty name when it has none).
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

    Kind GetKind() const { return fKind; }
    static const char* StringForKind(int kind);
    // The path of a proxy (null once detached).
    static ShapePath* ToPath(const LuaUserdataProxy& proxy);

protected:
    // The path's owner is invalidated with bits (when it has one).
    static void InvalidateOwner(ShapePath& path, U16 bits);

private:
    Kind fKind;
};

class ShapeAdapterCircle : public ShapeAdapter {
public:
    static const ShapeAdapterCircle& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    ShapeAdapterCircle() : ShapeAdapter(kCircle) {}
};

class ShapeAdapterRoundedRect : public ShapeAdapter {
public:
    static const ShapeAdapterRoundedRect& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    ShapeAdapterRoundedRect() : ShapeAdapter(kRoundedRect) {}
};

class ShapeAdapterRect : public ShapeAdapter {
public:
    static const ShapeAdapterRect& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    ShapeAdapterRect() : ShapeAdapter(kRect) {}
};

class ShapeAdapterPolygon : public ShapeAdapter {
public:
    static const ShapeAdapterPolygon& Instance();

    // display.newPolygon's vertex reader: the table at index holds x1, y1,
    // x2, y2, ...; the points are centred on their bounds. False (nothing
    // read) for a non-table.
    static bool InitializePolygon(lua_State* L, int index, TesselatorPolygon& tesselator);

protected:
    ShapeAdapterPolygon() : ShapeAdapter(kPolygon) {}
};

class ShapeAdapterMesh : public ShapeAdapter {
public:
    static const ShapeAdapterMesh& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

    // The "mode" of the options table at index (triangles by default).
    static Geometry::Mode GetMeshMode(lua_State* L, int index);
    // Reads "vertices", "uvs", "zeroBasedIndices" and "indices" of the
    // options table at index. False (after the error report) with fewer than
    // three vertices; an index outside the vertex list raises a Lua error.
    static bool InitializeMesh(lua_State* L, int index, TesselatorMesh& tesselator);

protected:
    ShapeAdapterMesh() : ShapeAdapter(kMesh) {}
};

} // namespace Vex
