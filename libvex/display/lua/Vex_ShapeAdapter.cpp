/*
 * Exposes the geometry of shape paths to Lua and fills polygon and mesh tesselators from Lua
 * tables. Each shape adapter looks a key up in its own hash first and passes unknown reads on to
 * ShapeAdapter, which answers the names common to the shapes. A write changes the tesselator, then
 * marks the path dirty, then the display object that observes it, with bits chosen by what the
 * change affects. Mesh vertices are stored relative to an offset, which the mesh methods add on
 * reading and subtract on writing.
 */
#include "Vex_ShapeAdapter.h"

#include "Vex_DisplayObject.h"
#include "Vex_Lua.h"
#include "Vex_ShapePath.h"
#include "Vex_StringHash.h"
#include "Vex_Tesselator.h"
#include "Vex_TesselatorMesh.h"
#include "Vex_TesselatorPolygon.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// Indexed by the kind number in StringForKind, so the order must follow the kind constants.
const char* const kKindNames[ShapeAdapter::kNumKinds] = {"circle", "polygon", "rect", "roundedRect", "mesh"};

// The position of each name is its case label in ShapeAdapter::ValueForKey; reordering the names
// means renumbering the cases.
const char* const kBaseKeys[] = {"type", "textureBounds", "textureVertices"};
const int kNumBaseKeys = 3;

const char* const kNoKeys[] = {""};

const char* const kCircleKeys[] = {"radius"};
const char* const kRoundedRectKeys[] = {"width", "height", "radius"};
// The corner names come first because their position is passed straight to GetOffset and
// SetOffset: "x1" is 0, "y1" is 1, "x2" is 2. "width" and "height" are tested as 8 and 9.
const char* const kRectKeys[] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4", "width", "height"};
// Must stay in the same order as kMethods in ShapeAdapterMesh::ValueForKey, which picks the
// function by the position of the name.
const char* const kMeshKeys[] = {"setVertex", "getVertex", "setUV", "getUV", "getVertexOffset", "update"};

// Dirty bits of the path and of its owner.
const U16 kPathVertices = ClosedPath::kFillSource | ClosedPath::kStrokeSource;                   // 0x44
// For moved rectangle corners, which also mark the texture coordinates; a new width or height gets
// by with kPathVertices.
const U16 kPathCorners = kPathVertices | ClosedPath::kFillSourceTexture;                          // 0xC4
const U16 kOwnerGeometry = DisplayObject::DirtyGeometry | DisplayObject::DirtyStageBounds;      // 0x81
// Used when mesh vertices or indices change and when a rectangle gets a new width or height. The
// circle and the rounded rectangle use kOwnerGeometry.
const U16 kOwnerResize = kOwnerGeometry | DisplayObject::DirtySrcToDst;                          // 0x89
const U16 kOwnerCorners = kOwnerGeometry | DisplayObject::DirtyProgram;                          // 0x91

// The negated comparison makes NaN count as different, because a comparison with NaN is false. A
// plain "greater or equal" test would treat a NaN as no change.
bool Differs(Real a, Real b)
{
    return !(std::fabs(a - b) < kRealEpsilon);
}

// Kept apart from the virtual Hash(), which in a subclass knows only that shape's names.
// ShapeAdapter::ValueForKey can thus find the common names whichever adapter called it.
const StringHash& BaseHash()
{
    static const StringHash sHash(nullptr, kBaseKeys, kNumBaseKeys, 0, 2);
    return sHash;
}

// ----------------------------------------------------------------------------
// Mesh methods

// The mesh path of argument 1 (the standard argument error for anything
// else); null for a proxy whose path is gone.
ShapePath* CheckMeshPath(lua_State* L, TesselatorMesh*& mesh)
{
    LuaUserdataProxy* proxy = LuaUserdataProxy::CheckProxy(L, 1, &ShapeAdapterMesh::Instance(), "mesh path");
    ShapePath* path = proxy ? ShapeAdapter::ToPath(*proxy) : nullptr;
    mesh = nullptr;
    // The type is tested before the downcast. On a mismatch both the mesh and the returned path
    // are null, so callers need to test only the path.
    if (path && path->GetTesselator() && path->GetTesselator()->GetType() == Tesselator::kTypeMesh) {
        mesh = static_cast<TesselatorMesh*>(path->GetTesselator());
    }
    return mesh ? path : nullptr;
}

void InvalidateMeshOwner(ShapePath& path, U16 bits)
{
    if (DisplayObject* owner = path.GetObserver()) {
        owner->Invalidate(bits);
    }
}

int MeshSetVertex(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    // The arguments are checked before the path is tested, so a wrong argument type raises an
    // error even when the proxy has lost its path.
    const lua_Integer index = luaL_checkinteger(L, 2);
    const Real x = (Real)luaL_checknumber(L, 3);
    const Real y = (Real)luaL_checknumber(L, 4);
    if (!path) {
        return 0;
    }
    Array<Vertex2>& vertices = mesh->GetVertices();
    // Lua indices start at 1. The range is tested on the full lua_Integer, so the later cast to
    // S32 cannot cut off a large value.
    luaL_argcheck(L, index >= 1 && index <= vertices.Length(), 2, "index is out of bounds");
    const Vertex2& offset = mesh->GetVertexOffset();
    Vertex2& v = vertices[(S32)index - 1];
    // Scripts use the coordinates that getVertex returns, while the array holds them relative to
    // the offset. With an offset of (50, 20), setting (60, 25) stores (10, 5).
    const Vertex2 value = {x - offset.x, y - offset.y};
    // A move smaller than kRealEpsilon on both axes counts as no change and leaves everything
    // valid.
    if (!Differs(v.x, value.x) && !Differs(v.y, value.y)) {
        return 0;
    }
    v = value;
    // The offset stays as it is, even if the new vertex shifts the centre of the mesh; only
    // mesh:update() computes a new one.
    mesh->VerticesChanged();
    path->Invalidate(kPathVertices);
    InvalidateMeshOwner(*path, kOwnerResize);
    return 0;
}

int MeshGetVertex(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    const lua_Integer index = luaL_checkinteger(L, 2);
    if (!path) {
        return 0;
    }
    const Array<Vertex2>& vertices = mesh->GetVertices();
    // A read outside the range only warns and returns nothing, whereas setVertex raises an
    // argument error.
    if (index < 1 || index > vertices.Length()) {
        TavrinLuaWarning(L, "mesh:getVertex() index is out of bounds\n");
        return 0;
    }
    const Vertex2& offset = mesh->GetVertexOffset();
    const Vertex2& v = vertices[(S32)index - 1];
    // Adding the offset undoes the subtraction in setVertex: a stored (10, 5) with an offset of
    // (50, 20) reads as (60, 25).
    lua_pushnumber(L, v.x + offset.x);
    lua_pushnumber(L, v.y + offset.y);
    return 2;
}

int MeshSetUV(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    const lua_Integer index = luaL_checkinteger(L, 2);
    const Real u = (Real)luaL_checknumber(L, 3);
    const Real v = (Real)luaL_checknumber(L, 4);
    if (!path) {
        return 0;
    }
    // Update() runs before the UV array is fetched, so the bounds check and the write see the
    // array as it stands afterwards.
    mesh->Update();
    Array<Vertex2>& uv = mesh->GetUV();
    luaL_argcheck(L, index >= 1 && index <= uv.Length(), 2, "index is out of bounds");
    Vertex2& t = uv[(S32)index - 1];
    if (!Differs(t.x, u) && !Differs(t.y, v)) {
        return 0;
    }
    t = Vertex2{u, v};
    // New texture coordinates move no vertex, so neither the stroke nor the owner's stage bounds
    // are marked.
    path->Invalidate(ClosedPath::kFillSourceTexture);
    InvalidateMeshOwner(*path, DisplayObject::DirtyGeometry);
    return 0;
}

int MeshGetUV(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    const lua_Integer index = luaL_checkinteger(L, 2);
    if (!path) {
        return 0;
    }
    // As in setUV, the mesh is brought up to date before its UV count is relied on.
    mesh->Update();
    const Array<Vertex2>& uv = mesh->GetUV();
    if (index < 1 || index > uv.Length()) {
        TavrinLuaWarning(L, "mesh:getUV() index is out of bounds\n");
        return 0;
    }
    const Vertex2& t = uv[(S32)index - 1];
    lua_pushnumber(L, t.x);
    lua_pushnumber(L, t.y);
    return 2;
}

int MeshGetVertexOffset(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    if (!path) {
        return 0;
    }
    // This is the amount that setVertex subtracts and getVertex adds, so a script can work out the
    // stored, centred coordinates.
    lua_pushnumber(L, mesh->GetVertexOffset().x);
    lua_pushnumber(L, mesh->GetVertexOffset().y);
    return 2;
}

// Reads the n pairs of the table at index (luaL_checknumber: a non-number
// raises) into out.
void ReadPairs(lua_State* L, int index, S32 n, Array<Vertex2>& out)
{
    // Pair i sits at table positions 2i+1 and 2i+2, so the first is read from 1 and 2. The index
    // must be absolute, since the first push would shift one counted from the top of the stack.
    for (S32 i = 0; i < n; ++i) {
        lua_rawgeti(L, index, 2 * i + 1);
        lua_rawgeti(L, index, 2 * i + 2);
        const Real x = (Real)luaL_checknumber(L, -2);
        const Real y = (Real)luaL_checknumber(L, -1);
        lua_pop(L, 2);
        out.Append(Vertex2{x, y});
    }
}

// The 0-based vertex index of an "indices" entry; raises when it names no
// vertex of the mesh.
U16 CheckIndex(lua_State* L, const char* where, int entry, lua_Integer value, bool oneBased, S32 vertexCount)
{
    // With one-based entries, 1 names vertex 0 and, in a mesh of 4 vertices, 4 names vertex 3. An
    // entry of 0 becomes -1 and raises. The message shows the value as the script gave it, before
    // the subtraction.
    const lua_Integer index = oneBased ? value - 1 : value;
    // Indices are 16-bit: a vertex beyond the first 65536 cannot be named.
    if (index < 0 || index >= vertexCount || index > 0xffff) {
        luaL_error(L, "ERROR: %s index %d of 'indices' (entry #%d) is out of bounds: the mesh has %d vertices", where,
                   (int)value, entry, (int)vertexCount);
    }
    // luaL_error does not return, so only values from 0 to 0xffff get here and the cast loses
    // nothing.
    return (U16)index;
}

// A Lua number read as an integer without undefined conversions: NaN and
// values outside the integer range become an out-of-range sentinel.
lua_Integer SafeInteger(lua_Number value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, takes the
    // sentinel branch too.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return -2147483647 - 1;
    }
    // A fraction is cut toward zero, so 2.7 is read as 2.
    return (lua_Integer)value;
}

// Works in two passes: it reads "vertices", "uvs" and "indices" into temporary arrays, then copies
// the accepted ones into the mesh. The dirty bits are collected on the way, so path and owner are
// invalidated at most once. A second argument that is not a table is ignored without a message.
int MeshUpdate(lua_State* L)
{
    TesselatorMesh* mesh;
    ShapePath* path = CheckMeshPath(L, mesh);
    if (!path || !lua_istable(L, 2)) {
        return 0;
    }
    Vex_Allocator* allocator = mesh->GetVertices().Allocator();
    U16 pathBits = 0;
    U16 ownerBits = 0;
    bool verticesChanged = false;
    bool indicesChanged = false;

    // Everything is read and checked before anything changes.
    Array<Vertex2> newVertices(allocator);
    bool hasVertices = false;
    lua_getfield(L, 2, "vertices");
    if (lua_istable(L, -1)) {
        // Two numbers make one vertex and an odd last number is dropped, so 9 numbers count as 4
        // vertices. The count must equal the mesh's own, as an update replaces values and never
        // resizes the arrays.
        const S32 n = (S32)(lua_objlen(L, -1) / 2);
        if (n == mesh->GetVertices().Length()) {
            ReadPairs(L, lua_gettop(L), n, newVertices);
            hasVertices = true;
        } else {
            TavrinLuaWarning(L, "Vertices not updated: the amount of vertices in the mesh is not equal to the amount of "
                                "vertices in the table\n");
        }
    }
    lua_pop(L, 1);

    // Must come before the comparison below, which depends on the mesh's current UV count.
    mesh->Update();
    Array<Vertex2> newUV(allocator);
    bool hasUV = false;
    lua_getfield(L, 2, "uvs");
    if (lua_istable(L, -1)) {
        const S32 n = (S32)(lua_objlen(L, -1) / 2);
        if (n == mesh->GetUV().Length()) {
            ReadPairs(L, lua_gettop(L), n, newUV);
            hasUV = true;
        } else {
            TavrinLuaWarning(L, "UVS not updated: the amount of UVS in the mesh is not equal to the amount of UVS in the "
                                "table\n");
        }
    }
    lua_pop(L, 1);

    lua_getfield(L, 2, "zeroBasedIndices");
    // Only the boolean true selects zero-based indices. A missing field, or another type such as
    // the number 1, keeps them one-based.
    const bool oneBased = !(lua_isboolean(L, -1) && lua_toboolean(L, -1));
    lua_pop(L, 1);

    Array<U16> newIndices(allocator);
    bool hasIndices = false;
    lua_getfield(L, 2, "indices");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const S32 n = (S32)lua_objlen(L, table);
        // A table of another length is skipped with a warning, but in one of the right length a
        // single bad entry raises an error and ends the call.
        if (n == mesh->GetIndices().Length()) {
            for (S32 i = 1; i <= n; ++i) {
                lua_rawgeti(L, table, i);
                if (lua_type(L, -1) != LUA_TNUMBER) {
                    luaL_error(L, "ERROR: mesh:update() entry #%d of 'indices' is not a number", i);
                }
                const lua_Integer value = SafeInteger(lua_tonumber(L, -1));
                lua_pop(L, 1);
                // The mesh's present vertex count is the right limit even when new vertices were
                // read, because those are accepted only in equal number.
                newIndices.Append(CheckIndex(L, "mesh:update()", i, value, oneBased, mesh->GetVertices().Length()));
            }
            hasIndices = true;
        } else {
            TavrinLuaWarning(L, "Indices not updated: the amount of indices in the mesh is not equal to the amount of "
                                "indices in the table\n");
        }
    }
    lua_pop(L, 1);

    if (hasVertices) {
        Rect bounds;
        ShapePath::ComputeVertexBounds(newVertices, bounds);
        Vertex2 center = {0, 0};
        // With empty bounds the centre stays (0, 0) and the vertices are stored as given.
        if (bounds.NotEmpty()) {
            bounds.GetCenter(center);
        }
        Array<Vertex2>& vertices = mesh->GetVertices();
        for (S32 i = 0; i < newVertices.Length(); ++i) {
            // Vertices (0, 0), (100, 0) and (100, 50) have their centre at (50, 25), so they are
            // stored as (-50, -25), (50, -25) and (50, 25).
            vertices[i] = Vertex2{newVertices[i].x - center.x, newVertices[i].y - center.y};
        }
        // Has to change together with the vertices; with the old offset, getVertex would return
        // shifted coordinates.
        mesh->SetVertexOffset(center);
        verticesChanged = true;
        pathBits |= kPathVertices;
        ownerBits |= kOwnerResize;
    }
    if (hasUV) {
        Array<Vertex2>& uv = mesh->GetUV();
        for (S32 i = 0; i < newUV.Length(); ++i) {
            uv[i] = newUV[i];
        }
        pathBits |= ClosedPath::kFillSourceTexture;
        ownerBits |= DisplayObject::DirtyGeometry;
    }
    if (hasIndices) {
        Array<U16>& indices = mesh->GetIndices();
        for (S32 i = 0; i < newIndices.Length(); ++i) {
            // Indices are compared, so passing the same list again marks nothing. Vertices and UVs
            // are marked dirty whenever a table of the right length was given.
            if (indices[i] != newIndices[i]) {
                indices[i] = newIndices[i];
                indicesChanged = true;
            }
        }
        if (indicesChanged) {
            pathBits |= ClosedPath::kFillSourceIndices | ClosedPath::kStrokeSource;
            ownerBits |= kOwnerResize;
        }
    }
    // The mesh gets one notification at most: if vertices and indices both changed, only
    // VerticesChanged() is called.
    if (verticesChanged) {
        mesh->VerticesChanged();
    } else if (indicesChanged) {
        mesh->IndicesChanged();
    }
    // Nothing is invalidated when no table was accepted or the indices were all the same.
    if (pathBits) {
        path->Invalidate(pathBits);
        InvalidateMeshOwner(*path, ownerBits);
    }
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// ShapeAdapter

const char* ShapeAdapter::StringForKind(int kind)
{
    // A kind outside the table gives null, which makes ValueForKey return no "type" at all.
    return (kind >= 0 && kind < kNumKinds) ? kKindNames[kind] : nullptr;
}

// A null userdata stays null through both casts, so callers test the result before they use it.
ShapePath* ShapeAdapter::ToPath(const LuaUserdataProxy& proxy)
{
    // The proxy was made over the path as a Vex::DisplayPath.
    return static_cast<ShapePath*>(static_cast<DisplayPath*>(proxy.GetUserdata()));
}

void ShapeAdapter::InvalidateOwner(ShapePath& path, U16 bits)
{
    if (DisplayObject* owner = path.GetObserver()) {
        owner->Invalidate(bits);
    }
}

const StringHash& ShapeAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kNoKeys, 1, 0, 2);
    return sHash;
}

// The common names "type", "textureBounds" and "textureVertices" can be read but are not listed,
// neither here nor in the subclasses' Keys().
const char* const* ShapeAdapter::Keys(int& count) const
{
    count = 1;
    return kNoKeys;
}

int ShapeAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return 0;
    }
    // Subclasses end up here for names they do not know themselves. The case numbers are the
    // positions in kBaseKeys.
    switch (BaseHash().Lookup(key)) {
    case 0: {
        const char* name = StringForKind(fKind);
        if (!name) {
            return 0;
        }
        lua_pushstring(L, name);
        return 1;
    }
    case 1: {
        Array<Vertex2> uv(nullptr);
        path->CalculateUV(uv);
        Rect bounds;
        ShapePath::ComputeVertexBounds(uv, bounds);
        // Empty bounds are reported as four zeros, so the script does not see the limits an empty
        // Rect holds.
        const bool empty = bounds.IsEmpty();
        lua_createtable(L, 0, 4);
        const struct {
            const char* name;
            Real value;
        } fields[] = {{"uMin", empty ? 0 : bounds.xMin},
                      {"vMin", empty ? 0 : bounds.yMin},
                      {"uMax", empty ? 0 : bounds.xMax},
                      {"vMax", empty ? 0 : bounds.yMax}};
        for (const auto& field : fields) {
            lua_pushnumber(L, field.value);
            lua_setfield(L, -2, field.name);
        }
        return 1;
    }
    case 2: {
        Array<Vertex2> uv(nullptr);
        path->CalculateUV(uv);
        // The result is a flat list with u and v in turn: the first vertex fills entries 1 and 2,
        // the second 3 and 4. Its size is known, so the table is created with room for all of
        // them.
        lua_createtable(L, 2 * uv.Length(), 0);
        for (S32 i = 0; i < uv.Length(); ++i) {
            lua_pushnumber(L, uv[i].x);
            lua_rawseti(L, -2, 2 * i + 1);
            lua_pushnumber(L, uv[i].y);
            lua_rawseti(L, -2, 2 * i + 2);
        }
        return 1;
    }
    default: return 0;
    }
}

bool ShapeAdapter::SetValueForKey(LuaUserdataProxy&, lua_State*, const char*, int) const
{
    // The common names are read-only; the shape adapters that accept writes override this method.
    return false;
}

void ShapeAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    // Also called from the path base's destructor: no cast past the base.
    if (DisplayPath* path = static_cast<DisplayPath*>(proxy.GetUserdata())) {
        path->DetachProxy();
    }
}

// ----------------------------------------------------------------------------
// Circle

const ShapeAdapterCircle& ShapeAdapterCircle::Instance()
{
    static const ShapeAdapterCircle sAdapter;
    return sAdapter;
}

const StringHash& ShapeAdapterCircle::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kCircleKeys, 1, 0, 2);
    return sHash;
}

const char* const* ShapeAdapterCircle::Keys(int& count) const
{
    count = 1;
    return kCircleKeys;
}

int ShapeAdapterCircle::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return 0;
    }
    if (Hash(L).Lookup(key) == 0) {
        // The cast relies on this adapter being attached only to paths with a circle tesselator.
        // Only null is tested here, unlike in CheckMeshPath, which also tests the type.
        lua_pushnumber(L, static_cast<TesselatorCircle*>(path->GetTesselator())->GetRadius());
        return 1;
    }
    return ShapeAdapter::ValueForKey(proxy, L, key);
}

bool ShapeAdapterCircle::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key || Hash(L).Lookup(key) != 0) {
        return false;
    }
    // lua_tonumber turns a value that is neither a number nor a numeric string into 0, so such a
    // value sets a radius of 0 and raises no error.
    static_cast<TesselatorCircle*>(path->GetTesselator())->SetRadius((Real)lua_tonumber(L, valueIndex));
    path->Invalidate(kPathVertices);
    InvalidateOwner(*path, kOwnerGeometry);
    return true;
}

// ----------------------------------------------------------------------------
// Rounded rectangle

const ShapeAdapterRoundedRect& ShapeAdapterRoundedRect::Instance()
{
    static const ShapeAdapterRoundedRect sAdapter;
    return sAdapter;
}

const StringHash& ShapeAdapterRoundedRect::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kRoundedRectKeys, 3, 0, 2);
    return sHash;
}

const char* const* ShapeAdapterRoundedRect::Keys(int& count) const
{
    count = 3;
    return kRoundedRectKeys;
}

int ShapeAdapterRoundedRect::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return 0;
    }
    auto* t = static_cast<TesselatorRoundedRect*>(path->GetTesselator());
    switch (Hash(L).Lookup(key)) {
    case 0: lua_pushnumber(L, t->GetWidth()); return 1;
    case 1: lua_pushnumber(L, t->GetHeight()); return 1;
    case 2: lua_pushnumber(L, t->GetRadius()); return 1;
    default: return ShapeAdapter::ValueForKey(proxy, L, key);
    }
}

bool ShapeAdapterRoundedRect::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
                                             int valueIndex) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return false;
    }
    auto* t = static_cast<TesselatorRoundedRect*>(path->GetTesselator());
    const Real value = (Real)lua_tonumber(L, valueIndex);
    switch (Hash(L).Lookup(key)) {
    // The tesselator keeps half sizes: a width of 100 is stored as 50.
    case 0: t->SetHalfWidth(0.5f * value); break;
    case 1: t->SetHalfHeight(0.5f * value); break;
    case 2: {
        // The radius is capped at the shorter half side. With a width of 100 and a height of 40
        // the halves are 50 and 20, so a radius of 30 becomes 20.
        const Real limit = t->GetHalfWidth() < t->GetHalfHeight() ? t->GetHalfWidth() : t->GetHalfHeight();
        t->SetRadius(value < limit ? value : limit);
        break;
    }
    // Leaves before the invalidation below, so an unknown key marks nothing dirty.
    default: return false;
    }
    path->Invalidate(kPathVertices);
    InvalidateOwner(*path, kOwnerGeometry);
    return true;
}

// ----------------------------------------------------------------------------
// Rectangle

const ShapeAdapterRect& ShapeAdapterRect::Instance()
{
    static const ShapeAdapterRect sAdapter;
    return sAdapter;
}

const StringHash& ShapeAdapterRect::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kRectKeys, 10, 0, 2);
    return sHash;
}

const char* const* ShapeAdapterRect::Keys(int& count) const
{
    count = 10;
    return kRectKeys;
}

int ShapeAdapterRect::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return 0;
    }
    auto* t = static_cast<TesselatorRect*>(path->GetTesselator());
    const int index = Hash(L).Lookup(key);
    // The position of a corner name doubles as the offset index, so "y2" at position 3 reads
    // offset 3.
    if (index >= 0 && index < TesselatorRect::kNumOffsets) {
        lua_pushnumber(L, t->GetOffset(index));
        return 1;
    }
    if (index == 8) {
        lua_pushnumber(L, t->GetWidth());
        return 1;
    }
    if (index == 9) {
        lua_pushnumber(L, t->GetHeight());
        return 1;
    }
    return ShapeAdapter::ValueForKey(proxy, L, key);
}

bool ShapeAdapterRect::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return false;
    }
    auto* t = static_cast<TesselatorRect*>(path->GetTesselator());
    const int index = Hash(L).Lookup(key);
    const Real value = (Real)lua_tonumber(L, valueIndex);
    // A corner offset can change the outline beyond its size, so this branch uses the corner
    // masks, which add the texture coordinates and the owner's program to the dirty state.
    if (index >= 0 && index < TesselatorRect::kNumOffsets) {
        t->SetOffset(index, value);
        path->Invalidate(kPathCorners);
        InvalidateOwner(*path, kOwnerCorners);
        return true;
    }
    // Width and height are halved as for the rounded rectangle, and this branch does not touch the
    // corner offsets.
    if (index == 8 || index == 9) {
        if (index == 8) {
            t->SetHalfWidth(0.5f * value);
        } else {
            t->SetHalfHeight(0.5f * value);
        }
        path->Invalidate(kPathVertices);
        InvalidateOwner(*path, kOwnerResize);
        return true;
    }
    return false;
}

// ----------------------------------------------------------------------------
// Polygon

const ShapeAdapterPolygon& ShapeAdapterPolygon::Instance()
{
    static const ShapeAdapterPolygon sAdapter;
    return sAdapter;
}

// Appends the points of a flat x, y list to the contour and centres them on their bounds. The
// result is false only if the value is not a table; a table with too few numbers still gives true
// and adds no point.
bool ShapeAdapterPolygon::InitializePolygon(lua_State* L, int index, TesselatorPolygon& tesselator)
{
    if (!lua_istable(L, index)) {
        return false;
    }
    // Made absolute first, because the pushes below would shift an index counted from the top of
    // the stack.
    index = Lua::Normalize(L, index);
    const int length = (int)lua_objlen(L, index);
    Array<Vertex2>& contour = tesselator.GetContour();
    Rect bounds;
    if (length >= 2) {
        // An odd last number is ignored: 7 numbers give 3 points.
        const int n = length / 2;
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, index, 2 * k - 1);
            lua_rawgeti(L, index, 2 * k);
            // Entries that are not numbers are read as 0 and the point is kept, unlike in
            // InitializeMesh, which drops such pairs.
            const Vertex2 p = {(Real)lua_tonumber(L, -2), (Real)lua_tonumber(L, -1)};
            lua_pop(L, 2);
            contour.Append(p);
            bounds.Union(p);
        }
    }
    if (bounds.NotEmpty()) {
        // Points (0, 0), (40, 0) and (40, 20) have their centre at (20, 10) and become (-20, -10),
        // (20, -10) and (20, 10). The centre is not stored in the tesselator here, as it is for a
        // mesh.
        const Vertex2 center = bounds.GetCenter();
        Vex_TranslateVertices(contour.WriteAccess(), contour.Length(), -center.x, -center.y);
    }
    tesselator.Invalidate();
    return true;
}

// ----------------------------------------------------------------------------
// Mesh

const ShapeAdapterMesh& ShapeAdapterMesh::Instance()
{
    static const ShapeAdapterMesh sAdapter;
    return sAdapter;
}

const StringHash& ShapeAdapterMesh::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kMeshKeys, 6, 0, 2);
    return sHash;
}

const char* const* ShapeAdapterMesh::Keys(int& count) const
{
    count = 6;
    return kMeshKeys;
}

int ShapeAdapterMesh::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShapePath* path = ToPath(proxy);
    if (!path || !path->GetTesselator() || !key) {
        return 0;
    }
    // In the order of kMeshKeys. Each function expects the proxy as its first argument, which a
    // call written with a colon in Lua supplies.
    static const lua_CFunction kMethods[] = {MeshSetVertex,  MeshGetVertex,       MeshSetUV,
                                            MeshGetUV,      MeshGetVertexOffset, MeshUpdate};
    const int index = Hash(L).Lookup(key);
    if (index >= 0 && index < 6) {
        Lua::PushCachedFunction(L, kMethods[index]);
        return 1;
    }
    return ShapeAdapter::ValueForKey(proxy, L, key);
}

// Falls back to triangles when the value is not a table, when "mode" is missing or not a string,
// and when the name matches none of those listed. The comparison is case-sensitive.
Geometry::Mode ShapeAdapterMesh::GetMeshMode(lua_State* L, int index)
{
    Geometry::Mode mode = Geometry::kTriangles;
    if (!lua_istable(L, index)) {
        return mode;
    }
    lua_getfield(L, index, "mode");
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* name = lua_tostring(L, -1);
        const struct {
            const char* name;
            Geometry::Mode mode;
        } kModes[] = {
            {"triangles", Geometry::kTriangles}, {"strip", Geometry::kTriangleStrip},
            {"fan", Geometry::kTriangleFan},     {"indexed", Geometry::kIndexedTriangles},
            {"lines", Geometry::kLines},         {"lineLoop", Geometry::kLineLoop},
        };
        for (const auto& m : kModes) {
            if (strcmp(name, m.name) == 0) {
                mode = m.mode;
            }
        }
    }
    lua_pop(L, 1);
    return mode;
}

// Fills the tesselator in a fixed order: vertices first, since the UV count and the index limits
// are checked against them. The values are appended, so the arrays should be empty on entry. Fewer
// than 3 vertices reports an error and returns false, while an index out of range raises a Lua
// error.
bool ShapeAdapterMesh::InitializeMesh(lua_State* L, int index, TesselatorMesh& tesselator)
{
    if (!lua_istable(L, index)) {
        return false;
    }
    index = Lua::Normalize(L, index);
    // Each section ends by restoring this stack height, which removes the field it fetched whether
    // or not that was a table.
    const int top = lua_gettop(L);
    Array<Vertex2>& vertices = tesselator.GetVertices();

    lua_getfield(L, index, "vertices");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int n = (int)(lua_objlen(L, table) / 2);
        for (int k = 0; k < n; ++k) {
            lua_rawgeti(L, table, 2 * k + 1);
            lua_rawgeti(L, table, 2 * k + 2);
            // A pair with a non-number is left out and the later vertices move up one place. The
            // UV count and the indices below refer to the vertices that were kept.
            if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER) {
                vertices.Append(Vertex2{(Real)lua_tonumber(L, -2), (Real)lua_tonumber(L, -1)});
            }
            lua_pop(L, 2);
        }
    }
    lua_settop(L, top);

    Vertex2 offset = {0, 0};
    if (vertices.Length() > 0) {
        Rect bounds;
        ShapePath::ComputeVertexBounds(vertices, bounds);
        bounds.GetCenter(offset);
        Vex_TranslateVertices(vertices.WriteAccess(), vertices.Length(), -offset.x, -offset.y);
    }
    // Stored so that getVertex can give back the coordinates of the script's table although the
    // vertices are now centred.
    tesselator.SetVertexOffset(offset);

    if (vertices.Length() < 3) {
        TavrinLuaError(L, "display.newMesh() at least 3 pairs of (x;y) coordinates must be provided in 'vertices' "
                          "parameter\n");
        return false;
    }

    lua_getfield(L, index, "uvs");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int n = (int)(lua_objlen(L, table) / 2);
        // UVs are used only if there is one pair for each kept vertex; otherwise the table is
        // passed over without a warning.
        if (n == vertices.Length()) {
            Array<Vertex2>& uv = tesselator.GetUV();
            for (int k = 0; k < n; ++k) {
                lua_rawgeti(L, table, 2 * k + 1);
                lua_rawgeti(L, table, 2 * k + 2);
                if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER) {
                    uv.Append(Vertex2{(Real)lua_tonumber(L, -2), (Real)lua_tonumber(L, -1)});
                }
                lua_pop(L, 2);
            }
        }
    }
    lua_settop(L, top);

    lua_getfield(L, index, "zeroBasedIndices");
    // The same rule as in mesh:update(): only the boolean true makes the indices zero-based.
    const bool oneBased = !(lua_isboolean(L, -1) && lua_toboolean(L, -1));
    lua_settop(L, top);

    lua_getfield(L, index, "indices");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int n = (int)lua_objlen(L, table);
        Array<U16>& indices = tesselator.GetIndices();
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, table, k);
            // Entries that are not numbers are skipped here, whereas mesh:update() raises an error
            // for them.
            if (lua_type(L, -1) == LUA_TNUMBER) {
                const lua_Integer value = SafeInteger(lua_tonumber(L, -1));
                indices.Append(CheckIndex(L, "display.newMesh()", k, value, oneBased, vertices.Length()));
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);

    // Comes last, so that Update() works on the complete set of vertices, UVs and indices.
    tesselator.Invalidate();
    tesselator.Update();
    return true;
}

} // namespace Vex
