// physics.addBody and physics.removeBody.
#include "Vex_LuaLibPhysics.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_DisplayObject.h"
#include "Vex_DisplayObjectExtensions.h"
#include "Vex_LineObject.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaProxy.h"
#include "Vex_OpenPath.h"
#include "Vex_Paint.h"
#include "Vex_PhysicsOutline.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"
#include "Vex_ShapeObject.h"
#include "Vex_ShapePath.h"
#include "Vex_TesselatorPolygon.h"
#include "Vex_TextureResource.h"

#include "TavrinLua.h"

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <vector>

namespace Vex {

namespace {

// Shared by AddBox and AddShape, so a flat box is reported with the same words as a flat polygon.
const char kNoArea[] = "physics.addBody() of a \"shape\" with no area, or nearly no area, has been rejected.";

// The fixture parameters of a description table (or the defaults without one).
void ReadFixtureParameters(lua_State* L, int index, b2FixtureDef& def)
{
    // These values hold in full only for index 0, the case without a table. With a table, an
    // absent field reads as 0, so friction and bounce become 0 rather than 0.3 and 0.5, while
    // density returns to 0.01.
    def.density = 0.01f;
    def.friction = 0.3f;
    def.restitution = 0.5f;
    def.isSensor = false;
    if (index == 0) {
        return;
    }
    lua_getfield(L, index, "density");
    const float density = (float)lua_tonumber(L, -1);
    // Zero, negative, NaN and infinite densities are all replaced by 0.01.
    def.density = density > 0.0f && std::isfinite(density) ? density : 0.01f;
    lua_getfield(L, index, "friction");
    const float friction = (float)lua_tonumber(L, -1);
    def.friction = friction >= 0.0f && std::isfinite(friction) ? friction : 0.0f;
    lua_getfield(L, index, "bounce");
    const float bounce = (float)lua_tonumber(L, -1);
    def.restitution = bounce >= 0.0f && std::isfinite(bounce) ? bounce : 0.0f;
    lua_getfield(L, index, "isSensor");
    def.isSensor = lua_toboolean(L, -1) != 0;
    lua_pop(L, 4);

    lua_getfield(L, index, "filter");
    if (lua_istable(L, -1)) {
        // The three fields stay on the stack until the common pop, which is why the table's index
        // moves from -1 to -2 to -3. A field that is nil keeps the b2FixtureDef default.
        lua_getfield(L, -1, "categoryBits");
        if (!lua_isnil(L, -1)) {
            // Going through long long keeps the low 16 bits of a larger or negative number: 65537
            // gives 1 and -1 gives 65535. Converting such a double straight to uint16 would be
            // undefined.
            def.filter.categoryBits = (uint16)(long long)lua_tonumber(L, -1);
        }
        lua_getfield(L, -2, "maskBits");
        if (!lua_isnil(L, -1)) {
            def.filter.maskBits = (uint16)(long long)lua_tonumber(L, -1);
        }
        lua_getfield(L, -3, "groupIndex");
        if (!lua_isnil(L, -1)) {
            def.filter.groupIndex = (int16)(long long)lua_tonumber(L, -1);
        }
        lua_pop(L, 3);
    }
    lua_pop(L, 1);
}

// A missing field reads as 0, and the stack is left as it was found.
float NumberField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const float v = (float)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// The flat coordinate list at index as points, shifted and converted.
bool ReadPoints(lua_State* L, int index, const b2Vec2& offset, float scale, std::vector<b2Vec2>& points)
{
    // An odd last coordinate is dropped, so 7 numbers make 3 points. The index must be absolute,
    // because each lua_rawgeti pushes a value and would shift a relative one.
    const int n = (int)lua_objlen(L, index) / 2;
    points.clear();
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, index, 2 * i + 1);
        lua_rawgeti(L, index, 2 * i + 2);
        // The offset is in pixels and so is added before the division: x = 20 with offset 10 at 30
        // pixels per metre is 1 metre.
        const b2Vec2 p(((float)lua_tonumber(L, -2) + offset.x) / scale, ((float)lua_tonumber(L, -1) + offset.y) / scale);
        lua_pop(L, 2);
        if (!p.IsValid()) {
            // Stops at the first point that is not finite, leaving the points read so far in the
            // vector.
            return false;
        }
        points.push_back(p);
    }
    return true;
}

// Box2D refuses chains whose consecutive points (and, for a loop, the last
// and the first) lie within its linear slop of each other.
bool HasRepeatedPoints(const std::vector<b2Vec2>& points, bool loop)
{
    const size_t n = points.size();
    for (size_t i = 1; i < n; ++i) {
        // Squared distances are compared with the squared slop, which avoids a square root for
        // each pair.
        if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) {
            return true;
        }
    }
    return loop && n > 1 && b2DistanceSquared(points[n - 1], points[0]) <= b2_linearSlop * b2_linearSlop;
}

// The arguments are half extents, so the full area is 4 * hx * hy. It has to exceed the square of
// the linear slop, which also refuses thin slivers with both sides above zero.
bool IsBoxWithArea(float hx, float hy)
{
    return std::isfinite(hx) && std::isfinite(hy) && hx > 0.0f && hy > 0.0f &&
           4.0f * hx * hy > b2_linearSlop * b2_linearSlop;
}

// Turns description tables, or the display object itself, into fixtures on one body.
// AddDescription picks the form and passes it to the matching Add method; a refused form is
// reported and skipped, while the body and its earlier fixtures stay. The element number runs on
// across all descriptions of the body.
class BodyBuilder {
public:
    BodyBuilder(lua_State* L, b2Body& body, DisplayObject& object, const b2Vec2& offset, float scale)
        : fL(L), fBody(body), fObject(object), fOffset(offset), fScale(scale), fElement(0)
    {
    }

    void CreateFixture(b2FixtureDef& def, const b2Shape& shape)
    {
        def.shape = &shape;
        // Numbers the fixtures from 1 and stores the number in the fixture's user data, so
        // fixtures of the same body can be told apart.
        def.userData.pointer = (uintptr_t)(++fElement);
        // Box2D clones the shape, so the callers may pass a local one that dies on return.
        fBody.CreateFixture(&def);
    }

    bool AddBox(b2FixtureDef& def, float hx, float hy, const b2Vec2& center, float angle)
    {
        if (!IsBoxWithArea(hx, hy) || !center.IsValid() || !std::isfinite(angle)) {
            TavrinLuaError(fL, "%s", kNoArea);
            return false;
        }
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy, center, angle);
        CreateFixture(def, shape);
        return true;
    }

    // A box as large as the object, centred on the offset: 60 by 30 pixels at 30 pixels per metre
    // gives half extents of 1 and 0.5.
    void AddDefaultBox(b2FixtureDef& def)
    {
        const float w = fObject.GetGeometricProperty(DisplayObject::kWidth);
        const float h = fObject.GetGeometricProperty(DisplayObject::kHeight);
        AddBox(def, 0.5f * w / fScale, 0.5f * h / fScale, b2Vec2(fOffset.x / fScale, fOffset.y / fScale), 0.0f);
    }

    void AddChain(b2FixtureDef& def, const std::vector<b2Vec2>& points, bool loop, const char* repeatedMessage)
    {
        // Tested first because Box2D asserts on vertices that lie too close together.
        if (HasRepeatedPoints(points, loop)) {
            TavrinLuaError(fL, "%s", repeatedMessage);
            return;
        }
        b2ChainShape shape;
        if (loop) {
            shape.CreateLoop(points.data(), (int32)points.size());
        } else {
            // The chain's own end points stand in for the neighbouring vertices Box2D wants beyond
            // each end. front and back need a non-empty list, and the callers ensure at least two
            // points.
            shape.CreateChain(points.data(), (int32)points.size(), points.front(), points.back());
        }
        CreateFixture(def, shape);
    }

    // The forms are tried in a fixed order: shape, box, chain, radius, outline, then the object's
    // own form. The first key of the right type wins and the rest are ignored; a key of the wrong
    // type counts as absent. Each path pops what it pushed, so the stack is level for the next
    // description.
    void AddDescription(int index)
    {
        b2FixtureDef def;
        ReadFixtureParameters(fL, index, def);
        std::vector<b2Vec2> points;

        lua_getfield(fL, index, "shape");
        if (lua_istable(fL, -1)) {
            AddShape(def, lua_gettop(fL));
            lua_pop(fL, 1);
            return;
        }
        lua_pop(fL, 1);

        lua_getfield(fL, index, "box");
        if (lua_istable(fL, -1)) {
            const int box = lua_gettop(fL);
            const float hx = NumberField(fL, box, "halfWidth") / fScale;
            const float hy = NumberField(fL, box, "halfHeight") / fScale;
            b2Vec2 center(fOffset.x / fScale, fOffset.y / fScale);
            lua_getfield(fL, box, "x");
            lua_getfield(fL, box, "y");
            if (lua_type(fL, -2) == LUA_TNUMBER && lua_type(fL, -1) == LUA_TNUMBER) {
                // An explicit centre replaces the anchor offset instead of adding to it, and only
                // when both x and y are real numbers; with one of them alone the offset stays.
                center.Set((float)lua_tonumber(fL, -2) / fScale, (float)lua_tonumber(fL, -1) / fScale);
            }
            lua_pop(fL, 2);
            // Lua gives degrees and Box2D takes radians, so 90 becomes about 1.5708.
            const float angle = (float)(NumberField(fL, box, "angle") * M_PI / 180.0);
            AddBox(def, hx, hy, center, angle);
            lua_pop(fL, 1);
            return;
        }
        lua_pop(fL, 1);

        lua_getfield(fL, index, "chain");
        if (lua_istable(fL, -1)) {
            lua_getfield(fL, index, "connectFirstAndLastChainVertex");
            const bool loop = lua_type(fL, -1) == LUA_TBOOLEAN && lua_toboolean(fL, -1);
            // Popping the flag puts the chain table back on top, where lua_gettop finds it for
            // ReadPoints.
            lua_pop(fL, 1);
            const bool valid = ReadPoints(fL, lua_gettop(fL), fOffset, fScale, points);
            lua_pop(fL, 1);
            if (!valid || (int)points.size() < (loop ? 3 : 2)) {
                TavrinLuaError(fL, "physics.addBody() with a \"chain\" requires at least 3 vertices.");
                return;
            }
            AddChain(def, points, loop, "physics.addBody() of a \"chain\" with repeated consecutive vertices has been "
                                        "rejected.");
            return;
        }
        lua_pop(fL, 1);

        lua_getfield(fL, index, "radius");
        if (lua_type(fL, -1) == LUA_TNUMBER) {
            float radius = (float)lua_tonumber(fL, -1) / fScale;
            lua_pop(fL, 1);
            if (!std::isfinite(radius)) {
                TavrinLuaError(fL, "physics.addBody() requires a finite \"radius\"");
                return;
            }
            if (radius < 0.0f) {
                // Already in metres, so a negative radius yields the same circle whatever the
                // scale. A radius of 0 is kept.
                radius = 0.0625f;
            }
            b2CircleShape shape;
            shape.m_radius = radius;
            shape.m_p.Set(fOffset.x / fScale, fOffset.y / fScale);
            CreateFixture(def, shape);
            return;
        }
        lua_pop(fL, 1);

        lua_getfield(fL, index, "outline");
        if (lua_istable(fL, -1)) {
            AddOutline(def, lua_gettop(fL));
            lua_pop(fL, 1);
            return;
        }
        lua_pop(fL, 1);

        // Reached by a table that names no form, such as one with only a density.
        AddOwnForm(def);
    }

    void AddShape(b2FixtureDef& def, int table)
    {
        std::vector<b2Vec2> points;
        // The flag is used after the count check, so a list cut short by a bad number before its
        // third point is reported as having too few vertices.
        const bool valid = ReadPoints(fL, table, fOffset, fScale, points);
        if (points.size() < 3) {
            TavrinLuaError(fL, "physics.addBody() with a \"shape\" requires at least 3 vertices.");
            return;
        }
        if (points.size() > b2_maxPolygonVertices) {
            TavrinLuaWarning(fL, "physics.addBody() uses only the first %d vertices of a \"shape\" of %d",
                             (int)b2_maxPolygonVertices, (int)points.size());
            // Box2D polygons hold at most b2_maxPolygonVertices points; the surplus is cut off at
            // the end of the list with a warning.
            points.resize(b2_maxPolygonVertices);
        }
        b2PolygonShape shape;
        // Set returns false when the points enclose no usable polygon, for instance when they all
        // lie on one line.
        if (!valid || !shape.Set(points.data(), (int32)points.size())) {
            TavrinLuaError(fL, "%s", kNoArea);
            return;
        }
        CreateFixture(def, shape);
    }

    void AddOutline(b2FixtureDef& def, int table)
    {
        PhysicsOutline::Piece outline;
        const int n = (int)lua_objlen(fL, table) / 2;
        bool valid = true;
        for (int i = 0; i < n; ++i) {
            lua_rawgeti(fL, table, 2 * i + 1);
            lua_rawgeti(fL, table, 2 * i + 2);
            // Taken as raw image pixels; offset and scale are passed on separately to
            // PhysicsOutline.
            const b2Vec2 p((float)lua_tonumber(fL, -2), (float)lua_tonumber(fL, -1));
            lua_pop(fL, 2);
            // Once false it stays false, while the loop still reads the remaining points.
            valid = valid && p.IsValid();
            outline.push_back(p);
        }
        int w = 0;
        int h = 0;
        ImageSize(w, h);
        const float W = fObject.GetGeometricProperty(DisplayObject::kWidth);
        const float H = fObject.GetGeometricProperty(DisplayObject::kHeight);
        // An image or object without a size maps the outline nowhere.
        if (!valid || w <= 0 || h <= 0 || !(W > 0.0f) || !(H > 0.0f) || !PhysicsOutline::IsValid(outline)) {
            TavrinLuaError(fL, "physics.addBody() : invalid \"outline\"");
            return;
        }
        // Moves the zero point from the image's corner to its centre: a 200 pixel wide image
        // without offset starts at -100.
        const b2Vec2 origin(fOffset.x - 0.5f * (float)w, fOffset.y - 0.5f * (float)h);
        // Two steps in one factor: image pixels to the object's displayed size, then to metres. A
        // 200 pixel image shown 100 wide at 30 pixels per metre gives 0.5 / 30, about 0.0167
        // metres for each image pixel.
        const b2Vec2 scale((W / (float)w) / fScale, (H / (float)h) / fScale);
        PhysicsOutline::AddFixtures(fBody, def, fElement, outline, origin, scale);
    }

    // The size of the object's image in pixels.
    void ImageSize(int& w, int& h) const
    {
        // Looks for a current image sheet frame, then for a bitmap texture, and uses the object's
        // own size if neither is available. Any null on the way simply falls through to the next
        // source.
        if (ShapeObject* shape = dynamic_cast<ShapeObject*>(&fObject)) {
            if (Paint* fill = shape->GetPath().GetFill()) {
                if (Paint* p = fill->AsPaint(Paint::PaintTypeImageSheet)) {
                    if (const ImageSheet::Frame* frame = static_cast<ImageSheetPaint*>(p)->GetCurrentFrame()) {
                        w = (int)((float)frame->GetWidth() * frame->GetScaleX());
                        h = (int)((float)frame->GetHeight() * frame->GetScaleY());
                        return;
                    }
                }
                if (Paint* p = fill->AsPaint(Paint::PaintTypeBitmap)) {
                    if (TextureResource* texture = p->GetTextureResource().Get()) {
                        w = (int)texture->GetWidth();
                        h = (int)texture->GetHeight();
                        return;
                    }
                }
            }
        }
        // Fractions are cut off here, so an object less than one unit wide gives 0, which
        // AddOutline refuses.
        w = (int)fObject.GetGeometricProperty(DisplayObject::kWidth);
        h = (int)fObject.GetGeometricProperty(DisplayObject::kHeight);
    }

    // Chooses a form from the kind of object: a line becomes an open chain, a polygon on a static
    // body a closed chain, and everything else the default box.
    void AddOwnForm(b2FixtureDef& def)
    {
        std::vector<b2Vec2> points;
        if (LineObject* line = dynamic_cast<LineObject*>(&fObject)) {
            // Overrides the type the script asked for. A chain has no mass in Box2D, so a line
            // serves as fixed ground. This happens before the points are checked, so the body is
            // static even if the chain is refused.
            fBody.SetType(b2_staticBody);
            const Array<Vertex2>& linePoints = line->GetPath().GetPoints();
            for (S32 i = 0; i < linePoints.Length(); ++i) {
                points.push_back(b2Vec2((linePoints[i].x + fOffset.x) / fScale, (linePoints[i].y + fOffset.y) / fScale));
            }
            if (points.size() < 2) {
                TavrinLuaError(fL, "physics.addBody() with a LineObject requires at least 2 vertices.");
                return;
            }
            AddChain(def, points, false,
                     "physics.addBody() of a LineObject with repeated consecutive vertices has been rejected.");
            return;
        }
        // The body type must already be set here. A polygon on a dynamic or kinematic body skips
        // this branch and gets the box, as a chain has no area to give it mass.
        if (fBody.GetType() == b2_staticBody) {
            if (ShapeObject* shape = dynamic_cast<ShapeObject*>(&fObject)) {
                ShapePath* path = dynamic_cast<ShapePath*>(&shape->GetPath());
                TesselatorShape* tesselator = path ? path->GetTesselator() : nullptr;
                // The type test is what makes the static_cast below valid; a path without a
                // tesselator also ends at the default box.
                if (tesselator && tesselator->GetType() == Tesselator::kTypePolygon) {
                    const Array<Vertex2>& contour = static_cast<TesselatorPolygon*>(tesselator)->GetContour();
                    for (S32 i = 0; i < contour.Length(); ++i) {
                        points.push_back(
                            b2Vec2((contour[i].x + fOffset.x) / fScale, (contour[i].y + fOffset.y) / fScale));
                    }
                    if (points.size() < 3) {
                        TavrinLuaError(fL, "physics.addBody() with a \"chain\" requires at least 3 vertices.");
                        return;
                    }
                    AddChain(def, points, true,
                             "physics.addBody() of a polygon with repeated consecutive vertices has been rejected.");
                    return;
                }
            }
        }
        AddDefaultBox(def);
    }

private:
    lua_State* fL;
    b2Body& fBody;
    DisplayObject& fObject;
    // In pixels, divided by fScale wherever it is used.
    b2Vec2 fOffset;
    float fScale;
    // Number of the last fixture made by CreateFixture, 0 before the first; AddOutline passes it
    // on to PhysicsOutline.
    int fElement;
};

} // namespace

// Returns false when the world is missing or locked, when the argument is no display object, or
// when the object already has extensions. Past the checks it returns true even if some fixtures
// were refused, as the builder only reports those.
int LuaLibPhysics::AddBody(lua_State* L)
{
    if (IsWorldLocked(L, "physics.addBody()")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int top = lua_gettop(L);
    DisplayObject* object = dynamic_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, 1));
    // Extensions mark an object that already has its physics part, so a second addBody changes
    // nothing and returns false without a message.
    if (!object || object->GetExtensions()) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The body type is optional: with it the descriptions start at argument 3, without it at 2.
    const bool hasType = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER;
    const int first = hasType ? 3 : 2;
    const bool hasDescriptions = top >= first && lua_istable(L, first);
    // Every description is checked before anything is made.
    if (hasDescriptions) {
        for (int i = first + 1; i <= top; ++i) {
            // Raises a Lua error that leaves the function at once. Running it before CreateBody
            // means a bad argument cannot leave a body behind without its link to the object.
            luaL_checktype(L, i, LUA_TTABLE);
        }
    }

    Runtime* runtime = LuaContext::GetRuntime(L);
    // The runtime is non-null here, since IsWorldLocked has already found a world through it.
    PhysicsWorld& world = runtime->GetPhysicsWorld();
    const float scale = world.GetPixelsPerMeter();

    b2Vec2 offset(0.0f, 0.0f);
    // The offset goes to the fixtures, not to the body's position, so the body's origin stays at
    // the object's own origin.
    if (object->ShouldOffsetWithAnchor()) {
        const Vertex2 o = object->GetAnchorOffset();
        offset.Set(o.x, o.y);
        if (runtime->GetDisplay().GetDefaults().IsImageSheetFrameTrimCorrected() && object->AsGroupObject()) {
            Rect bounds;
            object->GetSelfBounds(bounds);
            if (!bounds.IsEmpty()) {
                Vertex2 c;
                bounds.GetCenter(c);
                // For a group under this setting the centre of its own bounds is added, so the
                // fixtures sit around the children instead of the group's origin. Empty bounds
                // have no centre to use.
                offset.x += c.x;
                offset.y += c.y;
            }
        }
    }

    const Transform& t = object->GetTransform();
    const b2Vec2 position(t.GetProperty(DisplayObject::kOriginX) / scale, t.GetProperty(DisplayObject::kOriginY) / scale);
    const float angle = (float)((double)t.GetProperty(DisplayObject::kRotation) * M_PI / 180.0);
    // Checked before the body is made, because Box2D asserts on a position or angle that is not
    // finite.
    if (!position.IsValid() || !std::isfinite(angle) || !offset.IsValid()) {
        TavrinLuaError(L, "physics.addBody() requires a display object whose position and rotation are finite");
        lua_pushboolean(L, 0);
        return 1;
    }

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = position;
    def.angle = angle;
    // A raw pointer that keeps nothing alive, so the body must not be used to reach the object
    // after it is gone.
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
    b2Body* body = world.GetWorld()->CreateBody(&def);
    if (hasType) {
        // Non-null because hasType admits only strings and numbers. Any text other than "static"
        // and "kinematic", a number included, means dynamic. The type is set before the builder
        // runs because AddOwnForm reads it.
        const char* type = lua_tostring(L, 2);
        body->SetType(strcmp(type, "static") == 0      ? b2_staticBody
                      : strcmp(type, "kinematic") == 0 ? b2_kinematicBody
                                                       : b2_dynamicBody);
    }

    BodyBuilder builder(L, *body, *object, offset, scale);
    if (hasDescriptions) {
        for (int i = first; i <= top; ++i) {
            builder.AddDescription(i);
        }
    } else {
        b2FixtureDef fixture;
        ReadFixtureParameters(L, 0, fixture);
        // Without any table even a line or polygon gets the plain box; its own form is used only
        // when a description table is given that names no form.
        builder.AddDefaultBox(fixture);
    }

    DisplayObjectExtensions* extensions = object->InitializeExtensions(L);
    // Ties the finished body to the object. GetExtensions is what AddBody and RemoveBody test, so
    // this comes after the fixtures are in place.
    extensions->SetBody(body, world);
    lua_pushboolean(L, 1);
    return 1;
}

int LuaLibPhysics::RemoveBody(lua_State* L)
{
    if (IsWorldLocked(L, "physics.removeBody()")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    DisplayObject* object = dynamic_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, 1));
    if (!object) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (object->GetExtensions()) {
        // The lock guard above has to pass first, as Box2D does not allow bodies to be destroyed
        // during a step.
        object->ReleaseExtensions();
        lua_pushboolean(L, 1);
        return 1;
    }
    // Only a real display object without physics is worth a warning; an argument that is no
    // display object just returns false.
    TavrinLuaWarning(L, "physics.removeBody() given a display object that is not a physics object");
    lua_pushboolean(L, 0);
    return 1;
}

} // namespace Vex
