/*
 * Implements the Lua functions that start, tune and query the physics world, and registers them as
 * one module table. Initialize installs the loader, and Open fills the table when the module is
 * loaded. A binding finds its PhysicsWorld through the runtime behind the lua_State; HasNoWorld
 * and IsWorldLocked are the guards for work that needs a started or an unlocked Box2D world, while
 * plain settings go to the PhysicsWorld without them. Ray and region coordinates arrive in pixels
 * and are divided by the pixels-per-metre scale before Box2D sees them. TavrinLuaError is treated
 * as a call that returns, so error paths still choose their own Lua results.
 */
#include "Vex_LuaLibPhysics.h"
#include "Vex_LuaLibPhysicsParticles.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_PhysicsContactListener.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"

#include "TavrinLua.h"

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_world.h"

#include "lauxlib.h"
#include "lua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Vex {

const char LuaLibPhysics::kName[] = "physics";
const char LuaLibPhysics::kJointMetatable[] = "physics.joint";
const char LuaLibPhysics::kContactMetatable[] = "physics.contact";

namespace {


Runtime* RuntimeOf(lua_State* L)
{
    return LuaContext::GetRuntime(L);
}

// Strings that convert to a number pass too, as lua_isnumber accepts them; NaN and the infinities
// do not.
bool IsFiniteNumber(lua_State* L, int index)
{
    return lua_isnumber(L, index) && std::isfinite(lua_tonumber(L, index));
}

// The start guard alone.
bool HasNoWorld(lua_State* L, const char* name)
{
    PhysicsWorld* world = LuaLibPhysics::GetWorld(L);
    // Two things can be missing: the runtime, which makes GetWorld return null, and the Box2D
    // world inside the PhysicsWorld. True means the guard failed, so callers leave or skip their
    // work on true.
    if (!world || !world->GetWorld()) {
        TavrinLuaError(L, "physics.start() must be called before %s", name);
        return true;
    }
    return false;
}

int Start(lua_State* L)
{
    Runtime* runtime = RuntimeOf(L);
    if (runtime) {
        // A missing first argument reads as false, so start() and start(false) pass the same flag.
        runtime->GetPhysicsWorld().Start(*runtime, lua_toboolean(L, 1) != 0);
    }
    return 0;
}

int Pause(lua_State* L)
{
    if (!HasNoWorld(L, "physics.pause()")) {
        LuaLibPhysics::GetWorld(L)->Pause();
    }
    return 0;
}

int Stop(lua_State* L)
{
    bool stopped = false;
    // The guard covers both a world that was not started and one that is in the middle of a step,
    // so the script gets false in either case and true only after StopWorld has run.
    if (!LuaLibPhysics::IsWorldLocked(L, "physics.stop()")) {
        LuaLibPhysics::GetWorld(L)->StopWorld();
        stopped = true;
    }
    lua_pushboolean(L, stopped);
    return 1;
}

int SetGravity(lua_State* L)
{
    if (!IsFiniteNumber(L, 1) || !IsFiniteNumber(L, 2)) {
        TavrinLuaError(L, "physics.setGravity() requires 2 parameters (number, number)");
        return 0;
    }
    if (!HasNoWorld(L, "physics.setGravity()")) {
        // Unlike coordinates, gravity is handed to Box2D without dividing by the scale; GetGravity
        // returns it unscaled as well, so the pair round-trips.
        LuaLibPhysics::GetWorld(L)->GetWorld()->SetGravity(
            b2Vec2((float)lua_tonumber(L, 1), (float)lua_tonumber(L, 2)));
    }
    return 0;
}

int GetGravity(lua_State* L)
{
    if (HasNoWorld(L, "physics.getGravity()")) {
        // Without a world the script receives no values at all rather than two zeros.
        return 0;
    }
    const b2Vec2 g = LuaLibPhysics::GetWorld(L)->GetWorld()->GetGravity();
    lua_pushnumber(L, g.x);
    lua_pushnumber(L, g.y);
    return 2;
}

// Tests the type strictly because lua_toboolean would accept anything: a missing argument would
// count as false and the number 0 as true.
bool BooleanArgument(lua_State* L, const char* message)
{
    if (lua_type(L, 1) != LUA_TBOOLEAN) {
        TavrinLuaError(L, "%s", message);
        return false;
    }
    return true;
}

int SetReportCollisionsInContentCoordinates(lua_State* L)
{
    if (BooleanArgument(L, "physics.setReportCollisionsInContentCoordinates() requires 1 parameter (boolean)")) {
        LuaLibPhysics::GetWorld(L)->SetReportCollisionsInContentCoordinates(lua_toboolean(L, 1) != 0);
    }
    return 0;
}

int GetReportCollisionsInContentCoordinates(lua_State* L)
{
    lua_pushboolean(L, LuaLibPhysics::GetWorld(L)->GetReportCollisionsInContentCoordinates());
    return 1;
}

int SetDebugErrorsEnabled(lua_State* L)
{
    // No type check here, in contrast to the setters that use BooleanArgument: nil or no argument
    // turns the errors off, and any other value but false turns them on.
    LuaLibPhysics::GetWorld(L)->SetDebugErrorsEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

int GetDebugErrorsEnabled(lua_State* L)
{
    lua_pushboolean(L, LuaLibPhysics::GetWorld(L)->GetDebugErrorsEnabled());
    return 1;
}

int SetAverageCollisionPositions(lua_State* L)
{
    if (BooleanArgument(L, "physics.setAverageCollisionPositions() requires 1 parameter (boolean)")) {
        LuaLibPhysics::GetWorld(L)->SetAverageCollisionPositions(lua_toboolean(L, 1) != 0);
    }
    return 0;
}

int GetAverageCollisionPositions(lua_State* L)
{
    lua_pushboolean(L, LuaLibPhysics::GetWorld(L)->GetAverageCollisionPositions());
    return 1;
}

int SetScale(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        TavrinLuaError(L, "physics.setScale() requires 1 parameter (number)");
        return 0;
    }
    // The range check is left to SetPixelsPerMeter, whose false result is what triggers the
    // message below.
    if (!LuaLibPhysics::GetWorld(L)->SetPixelsPerMeter((float)lua_tonumber(L, 1))) {
        TavrinLuaError(L, "physics.setScale() requires a positive number of pixels per metre; the scale is unchanged");
    }
    return 0;
}

int SetDrawMode(lua_State* L)
{
    static const char* const kModes[] = {"normal", "hybrid", "debug"};
    // Runs parallel to kModes: the same index must name the same mode in both arrays, and the loop
    // bound of 3 must follow their length.
    static const int kValues[] = {Display::kDefaultMode, Display::kHybrid, Display::kDebug};
    // A non-string leaves mode null, which skips the loop and ends in the error that lists the
    // accepted names.
    const char* mode = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    for (int i = 0; mode && i < 3; ++i) {
        if (strcmp(mode, kModes[i]) == 0) {
            if (Runtime* runtime = RuntimeOf(L)) {
                runtime->GetDisplay().SetDrawMode(kValues[i]);
            }
            return 0;
        }
    }
    TavrinLuaError(L, "physics.setDrawMode() parameter must be one of '%s', '%s' or '%s'", kModes[0], kModes[1],
                   kModes[2]);
    return 0;
}

int SetVelocityIterations(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        TavrinLuaError(L, "physics.setVelocityIterations() requires 1 parameter (number)");
        return 0;
    }
    LuaLibPhysics::GetWorld(L)->SetVelocityIterations((int)lua_tointeger(L, 1));
    return 0;
}

int SetPositionIterations(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        TavrinLuaError(L, "physics.setPositionIterations() requires 1 parameter (number)");
        return 0;
    }
    LuaLibPhysics::GetWorld(L)->SetPositionIterations((int)lua_tointeger(L, 1));
    return 0;
}

int SetContinuous(lua_State* L)
{
    // This raises a real Lua error and does not come back, unlike the TavrinLuaError checks in the
    // neighbouring setters.
    luaL_checktype(L, 1, LUA_TBOOLEAN);
    if (!LuaLibPhysics::IsWorldLocked(L, "physics.setContinuous()")) {
        LuaLibPhysics::GetWorld(L)->GetWorld()->SetContinuousPhysics(lua_toboolean(L, 1) != 0);
    }
    return 0;
}

// Writes Box2D tuning values that are globals, not members of one b2World. Lua gets true when the
// key was applied and false when the guard failed or the key is unknown; a wrong argument type
// raises a Lua error instead.
int SetMKS(lua_State* L)
{
    if (LuaLibPhysics::IsWorldLocked(L, "physics.setMKS()")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const char* key = luaL_checkstring(L, 1);
    const float value = (float)luaL_checknumber(L, 2);
    bool known = true;
    if (strcmp(key, "velocityThreshold") == 0) {
        b2_velocityThreshold = value;
    } else if (strcmp(key, "timeToSleep") == 0) {
        b2_timeToSleep = value;
    } else if (strcmp(key, "maxSubSteps") == 0) {
        // Read again as an integer, since value has already been narrowed to a float.
        b2_maxSubSteps = (int32)luaL_checkinteger(L, 2);
    } else if (strcmp(key, "linearSleepTolerance") == 0) {
        b2_linearSleepTolerance = value;
        // The square is stored beside the tolerance and has to change with it: 0.5 must be paired
        // with 0.25, or the two would describe different limits. The angular pair below follows
        // the same rule.
        b2_linearSleepToleranceSquared = value * value;
    } else if (strcmp(key, "angularSleepTolerance") == 0) {
        b2_angularSleepTolerance = value;
        b2_angularSleepToleranceSquared = value * value;
    } else {
        TavrinLuaWarning(L, "physics.setMKS() does not support the %s property", key);
        known = false;
    }
    lua_pushboolean(L, known);
    return 1;
}

// Needs no started world, because it only reads the globals that SetMKS writes. An unknown key
// warns and yields 0, so a script always receives a number.
int GetMKS(lua_State* L)
{
    const char* key = luaL_checkstring(L, 1);
    if (strcmp(key, "velocityThreshold") == 0) {
        lua_pushnumber(L, b2_velocityThreshold);
    } else if (strcmp(key, "timeToSleep") == 0) {
        lua_pushnumber(L, b2_timeToSleep);
    } else if (strcmp(key, "maxSubSteps") == 0) {
        lua_pushnumber(L, b2_maxSubSteps);
    } else if (strcmp(key, "linearSleepTolerance") == 0) {
        lua_pushnumber(L, b2_linearSleepTolerance);
    } else if (strcmp(key, "angularSleepTolerance") == 0) {
        lua_pushnumber(L, b2_angularSleepTolerance);
    } else {
        TavrinLuaWarning(L, "physics.getMKS() does not support the %s property", key);
        lua_pushnumber(L, 0);
    }
    return 1;
}

// Compares without regard to case, so "Length" and "length" are the same unit. A null name, which
// lua_tostring gives for nil, ends as kUnknownUnit.
LuaLibPhysics::Unit UnitOf(const char* name)
{
    if (name && strcasecmp(name, "length") == 0) {
        return LuaLibPhysics::kLength;
    }
    if (name && strcasecmp(name, "velocity") == 0) {
        return LuaLibPhysics::kVelocity;
    }
    if (name && strcasecmp(name, "angularVelocity") == 0) {
        return LuaLibPhysics::kAngularVelocity;
    }
    return LuaLibPhysics::kUnknownUnit;
}

int ConvertMKS(lua_State* L, bool toMKS)
{
    const char* name = lua_tostring(L, 1);
    // A value that is missing or not numeric is converted as 0 without an error.
    const float value = lua_isnumber(L, 2) ? (float)lua_tonumber(L, 2) : 0.0f;
    const LuaLibPhysics::Unit unit = UnitOf(name);
    if (unit == LuaLibPhysics::kUnknownUnit) {
        TavrinLuaError(L, toMKS ? "physics.toMKS() unit type '%s' not recognized"
                                : "physics.fromMKS() unit type '%s' not recognized",
                       name ? name : "nil");
        // An unknown unit hands the value back unconverted after the error, so the caller still
        // gets one number.
        lua_pushnumber(L, value);
        return 1;
    }
    const PhysicsWorld& world = *LuaLibPhysics::GetWorld(L);
    lua_pushnumber(L, toMKS ? LuaLibPhysics::ToMKS(unit, world, value) : LuaLibPhysics::FromMKS(unit, world, value));
    return 1;
}

int ToMKSFunction(lua_State* L)
{
    return ConvertMKS(L, true);
}

int FromMKSFunction(lua_State* L)
{
    return ConvertMKS(L, false);
}

int SetTimeStep(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        TavrinLuaError(L, "physics.setTimeStep() requires 1 parameter (number)");
        return 0;
    }
    LuaLibPhysics::GetWorld(L)->SetTimeStep((float)lua_tonumber(L, 1));
    return 0;
}

int SetTimeScale(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER) {
        TavrinLuaError(L, "physics.setTimeScale() requires 1 parameter (number)");
        return 0;
    }
    LuaLibPhysics::GetWorld(L)->SetTimeScale((float)lua_tonumber(L, 1));
    return 0;
}

int GetTimeScale(lua_State* L)
{
    lua_pushnumber(L, LuaLibPhysics::GetWorld(L)->GetTimeScale());
    return 1;
}

// --- Queries

struct RayHit {
    DisplayObject* object;
    // Kept in metres as Box2D reports it; PushHit converts it to pixels.
    b2Vec2 point;
    b2Vec2 normal;
    // Position along the cast ray, 0 at its start and 1 at its end; the sorted mode orders by it.
    float fraction;
};

// Leaves exactly one new table on top of the stack, which the callers then store with lua_rawseti.
// Only the position is scaled: a point at x = 2 with 30 pixels per metre becomes 60, whereas the
// normal is a direction and the fraction a ratio.
void PushHit(lua_State* L, const RayHit& hit, float scale)
{
    lua_createtable(L, 0, 4);
    if (hit.object) {
        hit.object->PushProxy(L);
    } else {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, "object");
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, hit.point.x * scale);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, hit.point.y * scale);
    lua_setfield(L, -2, "y");
    lua_setfield(L, -2, "position");
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, hit.normal.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, hit.normal.y);
    lua_setfield(L, -2, "y");
    lua_setfield(L, -2, "normal");
    lua_pushnumber(L, hit.fraction);
    lua_setfield(L, -2, "fraction");
}

// Collects ray hits in one of four ways, steering Box2D through the value ReportFixture returns:
// -1 ignores the fixture, 0 ends the cast, the hit's fraction shortens the ray to that hit, and 1
// goes on at full length. Box2D does not report fixtures in order of distance, hence the separate
// closest and sorted modes. Three modes build their Lua table during the cast; kSorted waits for
// Finish.
class RayCastCallback : public b2RayCastCallback {
public:
    enum Behavior { kClosest, kAny, kUnsorted, kSorted };

    // The stack height at construction is the baseline for Finish, so nothing else may be left on
    // the stack between creating the callback and calling Finish.
    RayCastCallback(lua_State* L, Behavior behavior, float scale)
        : fL(L), fBehavior(behavior), fScale(scale), fBase(lua_gettop(L)), fCount(0)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        DisplayObject* object = PhysicsWorld::GetDisplayObject(*fixture->GetBody());
        // A body without a display object has nothing to show to Lua, so the ray passes through
        // it.
        if (!object) {
            return -1.0f;
        }
        const RayHit hit = {object, point, normal, fraction};
        switch (fBehavior) {
        case kAny:
            PushOne(hit);
            return 0.0f;
        case kClosest:
            // Drops the previous candidate. As the ray was cut at that hit, a later report is
            // nearer: after a hit at 0.8 and then one at 0.3, only the second table remains.
            lua_settop(fL, fBase);
            PushOne(hit);
            return fraction;
        case kUnsorted:
            // The array is made on the first hit, so a cast that meets nothing leaves the stack
            // untouched. It then stays on top between reports, which the -2 index below depends
            // on.
            if (fCount == 0) {
                lua_newtable(fL);
            }
            PushHit(fL, hit, fScale);
            lua_rawseti(fL, -2, ++fCount);
            return 1.0f;
        case kSorted:
            fHits.push_back(hit);
            return 1.0f;
        }
        return 1.0f;
    }

    // Pushes the sorted array; true when an array is on the stack.
    bool Finish()
    {
        // stable_sort keeps hits with equal fractions in the order they were reported. An empty
        // list pushes nothing, as in the other modes.
        if (fBehavior == kSorted && !fHits.empty()) {
            std::stable_sort(fHits.begin(), fHits.end(),
                             [](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
            lua_createtable(fL, (int)fHits.size(), 0);
            for (size_t i = 0; i < fHits.size(); ++i) {
                PushHit(fL, fHits[i], fScale);
                lua_rawseti(fL, -2, (int)i + 1);
            }
        }
        // One test serves every mode: anything above the baseline is the result array.
        return lua_gettop(fL) > fBase;
    }

private:
    // Wraps the single hit in a one-element array, so scripts read the result the same way in all
    // modes.
    void PushOne(const RayHit& hit)
    {
        lua_createtable(fL, 1, 0);
        PushHit(fL, hit, fScale);
        lua_rawseti(fL, -2, 1);
        fCount = 1;
    }

    lua_State* fL;
    Behavior fBehavior;
    float fScale;
    int fBase;
    int fCount;
    std::vector<RayHit> fHits;
};

int RayCast(lua_State* L)
{
    const char* behavior = lua_tostring(L, 5);
    PhysicsWorld* world = LuaLibPhysics::GetWorld(L);
    if (HasNoWorld(L, "physics.RayCast()")) {
        return 0;
    }
    const float scale = world->GetPixelsPerMeter();
    float c[4];
    for (int i = 0; i < 4; ++i) {
        // An argument that is missing or not numeric counts as 0. The finite test comes after the
        // narrowing and the division, so it also catches a number too large for a float.
        c[i] = lua_isnumber(L, i + 1) ? (float)lua_tonumber(L, i + 1) / scale : 0.0f;
        if (!std::isfinite(c[i])) {
            TavrinLuaError(L, "physics.rayCast() requires finite coordinates");
            return 0;
        }
    }
    const b2Vec2 p1(c[0], c[1]);
    const b2Vec2 p2(c[2], c[3]);
    // Box2D asserts on a ray without length. The negated comparison would refuse NaN too, and
    // points so close that the squared distance underflows to 0 are also refused.
    if (!((p2 - p1).LengthSquared() > 0.0f)) {
        TavrinLuaError(L, "physics.rayCast() requires a ray of non-zero length");
        return 0;
    }
    // Closest is the default and also what an unrecognised behaviour string gets.
    RayCastCallback::Behavior b = RayCastCallback::kClosest;
    if (behavior) {
        if (strcmp(behavior, "any") == 0) {
            b = RayCastCallback::kAny;
        } else if (strcmp(behavior, "unsorted") == 0) {
            b = RayCastCallback::kUnsorted;
        } else if (strcmp(behavior, "sorted") == 0) {
            b = RayCastCallback::kSorted;
        }
    }
    const int top = lua_gettop(L);
    RayCastCallback callback(L, b, scale);
    world->GetWorld()->RayCast(&callback, p1, p2);
    if (!callback.Finish()) {
        lua_settop(L, top);
        return 0;
    }
    return 1;
}

// Mirrors the direction from the given point to the hit position about the hit normal and returns
// it as a unit vector. From (0, 0) to (10, 10) with normal (0, -1), d.n is -10, r is (10, -10),
// and the result is about (0.707, -0.707). Only a direction comes out, so no scale is applied.
int ReflectRay(lua_State* L)
{
    if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2) || !lua_istable(L, 3)) {
        TavrinLuaError(L, "physics.reflectRay() requires 3 parameters (number, number, table)");
        return 0;
    }
    // Slots 0 and 1 hold the position, 2 and 3 the normal. A missing table leaves zeros; with a
    // zero normal the direction comes out unreflected.
    float v[4] = {0, 0, 0, 0};
    const char* const tables[2] = {"position", "normal"};
    for (int t = 0; t < 2; ++t) {
        lua_getfield(L, 3, tables[t]);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "x");
            v[t * 2] = (float)lua_tonumber(L, -1);
            lua_getfield(L, -2, "y");
            v[t * 2 + 1] = (float)lua_tonumber(L, -1);
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    const b2Vec2 d(v[0] - (float)lua_tonumber(L, 1), v[1] - (float)lua_tonumber(L, 2));
    const b2Vec2 n(v[2], v[3]);
    b2Vec2 r = d - 2.0f * b2Dot(d, n) * n;
    const float length = r.Length();
    // A vector of almost no length is returned as it is, since dividing by its length would blow
    // up.
    if (length >= b2_epsilon) {
        r *= 1.0f / length;
    }
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    return 2;
}

// Builds an array with one entry for each reported fixture, so an object whose body has several
// fixtures can appear more than once. Box2D compares bounding boxes here, not exact outlines.
class QueryCallback : public b2QueryCallback {
public:
    explicit QueryCallback(lua_State* L) : fL(L), fCount(0) {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        DisplayObject* object = PhysicsWorld::GetDisplayObject(*fixture->GetBody());
        if (object) {
            if (fCount == 0) {
                lua_newtable(fL);
            }
            object->PushProxy(fL);
            lua_rawseti(fL, -2, ++fCount);
        }
        // True asks Box2D to continue with the next fixture.
        return true;
    }

    int GetCount() const { return fCount; }

private:
    lua_State* fL;
    int fCount;
};

int QueryRegion(lua_State* L)
{
    for (int i = 1; i <= 4; ++i) {
        if (!lua_isnumber(L, i)) {
            TavrinLuaError(L, "physics.queryRegion() requires 4 parameters (number, number, number, number)");
            return 0;
        }
    }
    if (HasNoWorld(L, "physics.queryRegion()")) {
        return 0;
    }
    PhysicsWorld* world = LuaLibPhysics::GetWorld(L);
    const float scale = world->GetPixelsPerMeter();
    b2AABB box;
    // The first pair must hold the smaller x and y, as the corners are not reordered.
    box.lowerBound.Set((float)lua_tonumber(L, 1) / scale, (float)lua_tonumber(L, 2) / scale);
    box.upperBound.Set((float)lua_tonumber(L, 3) / scale, (float)lua_tonumber(L, 4) / scale);
    QueryCallback callback(L);
    world->GetWorld()->QueryAABB(&callback, box);
    // With no hits no table was pushed, and returning 1 would hand the script its own last
    // argument.
    return callback.GetCount() > 0 ? 1 : 0;
}

// The strings are the names scripts call. The null pair at the end stops luaL_register and must
// stay last.
const luaL_Reg kFunctions[] = {
    {"start", Start},
    {"pause", Pause},
    {"stop", Stop},
    {"setGravity", SetGravity},
    {"getGravity", GetGravity},
    {"setReportCollisionsInContentCoordinates", SetReportCollisionsInContentCoordinates},
    {"getReportCollisionsInContentCoordinates", GetReportCollisionsInContentCoordinates},
    {"setDebugErrorsEnabled", SetDebugErrorsEnabled},
    {"getDebugErrorsEnabled", GetDebugErrorsEnabled},
    {"rayCast", RayCast},
    {"reflectRay", ReflectRay},
    {"queryRegion", QueryRegion},
    {"setAverageCollisionPositions", SetAverageCollisionPositions},
    {"getAverageCollisionPositions", GetAverageCollisionPositions},
    {"setScale", SetScale},
    {"newJoint", LuaLibPhysics::NewJoint},
    {"newParticleSystem", LuaParticleSystemObjectProxyVTable::NewParticleSystem},
    {"addBody", LuaLibPhysics::AddBody},
    {"removeBody", LuaLibPhysics::RemoveBody},
    {"setDrawMode", SetDrawMode},
    {"setVelocityIterations", SetVelocityIterations},
    {"setPositionIterations", SetPositionIterations},
    {"setContinuous", SetContinuous},
    {"setMKS", SetMKS},
    {"getMKS", GetMKS},
    {"toMKS", ToMKSFunction},
    {"fromMKS", FromMKSFunction},
    {"setTimeStep", SetTimeStep},
    {"setTimeScale", SetTimeScale},
    {"getTimeScale", GetTimeScale},
    {nullptr, nullptr},
};

// Handed to LuaLibSystem in Initialize. The flag goes unchanged to the PhysicsWorld, and the call
// does nothing when there is no runtime.
void SwitchListener(lua_State* L, U32 flag, bool on)
{
    if (PhysicsWorld* world = LuaLibPhysics::GetWorld(L)) {
        world->SetProperty(flag, on);
    }
}

} // namespace

// Null only when the state has no runtime. A non-null result does not mean physics was started;
// that is what HasNoWorld tests.
PhysicsWorld* LuaLibPhysics::GetWorld(lua_State* L)
{
    Runtime* runtime = RuntimeOf(L);
    return runtime ? &runtime->GetPhysicsWorld() : nullptr;
}

bool LuaLibPhysics::IsWorldLocked(lua_State* L, const char* name)
{
    // Must come before the lock test: once it passes, GetWorld is known to be non-null. It reports
    // its own error, so a failure logs one message, not two.
    if (HasNoWorld(L, name)) {
        return true;
    }
    if (GetWorld(L)->IsLocked()) {
        TavrinLuaError(L,
                       "%s cannot be called when the world is locked and in the middle of number crunching, such as "
                       "during a collision event",
                       name);
        return true;
    }
    return false;
}

// With 30 pixels per metre a length of 60 becomes 2, and an angular velocity of 180 degrees
// becomes pi radians. Lengths and velocities share the factor, as seconds are the same on both
// sides; an unknown unit passes through.
float LuaLibPhysics::ToMKS(Unit unit, const PhysicsWorld& world, float value)
{
    switch (unit) {
    case kLength:
    case kVelocity: return value / world.GetPixelsPerMeter();
    case kAngularVelocity: return value * (float)M_PI / 180.0f;
    default: return value;
    }
}

float LuaLibPhysics::FromMKS(Unit unit, const PhysicsWorld& world, float value)
{
    switch (unit) {
    case kLength:
    case kVelocity: return value * world.GetPixelsPerMeter();
    case kAngularVelocity: return value * 180.0f / (float)M_PI;
    default: return value;
    }
}


void LuaLibPhysics::Initialize(lua_State* L)
{
    LuaLibSystem::SetPhysicsListenerSwitch(SwitchListener);
    Lua::RegisterModuleLoader(L, kName, Open);
}

int LuaLibPhysics::Open(lua_State* L)
{
    RegisterJointMetatable(L);
    PhysicsContactListener::RegisterMetatable(L);
    // Leaves the module table on top of the stack, where the lua_setfield below and the returned
    // result expect it.
    luaL_register(L, kName, kFunctions);
    char version[128];
    snprintf(version, sizeof version, "Box2D %d.%d.%d with %s", 2, 3, 0, "LiquidFun 1.1.0");
    lua_pushstring(L, version);
    lua_setfield(L, -2, "engineVersion");
    return 1;
}

} // namespace Vex
