// physics.newJoint and the "physics.joint" object.
#include "Vex_LuaLibPhysics.h"

#include "Vex_DisplayObjectExtensions.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"

#include "TavrinLua.h"

#include "box2d/b2_body.h"
#include "box2d/b2_distance_joint.h"
#include "box2d/b2_friction_joint.h"
#include "box2d/b2_gear_joint.h"
#include "box2d/b2_mouse_joint.h"
#include "box2d/b2_prismatic_joint.h"
#include "box2d/b2_pulley_joint.h"
#include "box2d/b2_revolute_joint.h"
#include "box2d/b2_weld_joint.h"
#include "box2d/b2_wheel_joint.h"
#include "box2d/b2_world.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// Creates Box2D joints for Lua scripts and lets scripts read, tune and drop them. NewJoint turns a
// type string and numbers into a joint, then ties it to a PhysicsJointRecord, kept in the joint's
// user data, and to the LuaUserdataWrapper that Lua holds. Later reads and writes enter through
// JointIndex and JointNewIndex, which use GetJoint to get from the wrapper back to joint, record
// and world, then branch on the kind in the record. Scripts work in pixels and degrees, Box2D in
// metres and radians, so lengths and angles are converted at this boundary.
const double kDegrees = 180.0 / M_PI;
const double kRadians = M_PI / 180.0;

// The position in this table is the kind number that NewJoint stores in the record, so the order
// must match the kJoint constants. "piston" sits at index 2, for example. Index 0 is null and
// stands for no match.
const char* const kTypeNames[] = {nullptr, "pivot", "piston", "distance", "pulley", "touch",
                                  "gear",  "wheel", "weld",   "friction", "rope"};

// A joint axis as a unit direction (a zero axis stays zero).
b2Vec2 UnitAxis(float x, float y)
{
    b2Vec2 axis(x, y);
    if (axis.Length() >= b2_epsilon) {
        axis.Normalize();
    }
    return axis;
}

// --- Reading arguments

class Arguments {
public:
    // Starts out finite. One bad number clears the flag for the life of the object, so a caller
    // can read all its arguments first and ask IsFinite once at the end.
    explicit Arguments(lua_State* L) : fL(L), fFinite(true) {}

    float Number(int index)
    {
        // lua_tonumber gives 0 for a missing or non-numeric argument, which counts as finite. The
        // test comes after the cast because a large double such as 1e300 becomes infinite only as
        // a float.
        const float v = (float)lua_tonumber(fL, index);
        if (!std::isfinite(v)) {
            fFinite = false;
            // A harmless 0 goes back so that the arithmetic and Box2D calls made before the
            // IsFinite check do not meet NaN or infinity.
            return 0.0f;
        }
        return v;
    }
    // Reads two neighbouring arguments as x and y and divides by pixels per metre: (200, 100) at a
    // scale of 50 becomes (4, 2).
    b2Vec2 Point(int index, float scale) { return b2Vec2(Number(index) / scale, Number(index + 1) / scale); }
    bool IsFinite() const { return fFinite; }

private:
    lua_State* fL;
    bool fFinite;
};

// --- The joint object

struct JointAccess {
    b2Joint* joint;
    PhysicsJointRecord* record;
    PhysicsWorld* world;
    // Pixels per metre: multiply on the way out to Lua, divide on the way in.
    float scale;
    // Steps per second, the inverse time step that Box2D needs to turn a step's impulse into a
    // force or torque.
    float invDt;
};

// Resolves the userdata at the index into all that the accessors need. It fails for a wrapper
// whose object was cleared by RemoveSelf, for an absent world and for a joint without a record.
// The struct has no initial values and may be unfilled after a failure, so callers must test the
// result before reading it.
bool GetJoint(lua_State* L, int index, JointAccess& access)
{
    LuaUserdataWrapper* wrapper = LuaUserdataWrapper::ToWrapper(L, index, LuaLibPhysics::kJointMetatable);
    b2Joint* joint = wrapper ? static_cast<b2Joint*>(wrapper->GetObject()) : nullptr;
    PhysicsWorld* world = LuaLibPhysics::GetWorld(L);
    if (!joint || !world || !world->GetWorld()) {
        return false;
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    access.joint = joint;
    access.record = PhysicsWorld::GetJointRecord(*joint);
    access.world = world;
    access.scale = world->GetPixelsPerMeter();
    // Without a runtime the rate falls back to 30 steps per second, so reaction forces can still
    // be computed.
    access.invDt = runtime ? (float)runtime->GetFPS() : 30.0f;
    return access.record != nullptr;
}

int Kind(const JointAccess& a)
{
    return a.record->kind;
}

// Pushes x and y as two Lua results and returns that count, so callers can return it directly.
// Positions pass the pixel scale; forces and unit axes pass 1 to stay unscaled.
int PushVec(lua_State* L, const b2Vec2& v, float scale)
{
    lua_pushnumber(L, v.x * scale);
    lua_pushnumber(L, v.y * scale);
    return 2;
}

// The local anchor getters are not part of b2Joint, so each concrete type needs its own cast. A
// rope is a b2DistanceJoint too and takes that case. For other types, such as pulley, mouse and
// gear, the result is false and both outputs are left alone.
bool LocalAnchors(b2Joint* joint, b2Vec2& a, b2Vec2& b)
{
    switch (joint->GetType()) {
    case e_revoluteJoint:
        a = static_cast<b2RevoluteJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2RevoluteJoint*>(joint)->GetLocalAnchorB();
        return true;
    case e_prismaticJoint:
        a = static_cast<b2PrismaticJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2PrismaticJoint*>(joint)->GetLocalAnchorB();
        return true;
    case e_distanceJoint:
        a = static_cast<b2DistanceJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2DistanceJoint*>(joint)->GetLocalAnchorB();
        return true;
    case e_wheelJoint:
        a = static_cast<b2WheelJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2WheelJoint*>(joint)->GetLocalAnchorB();
        return true;
    case e_weldJoint:
        a = static_cast<b2WeldJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2WeldJoint*>(joint)->GetLocalAnchorB();
        return true;
    case e_frictionJoint:
        a = static_cast<b2FrictionJoint*>(joint)->GetLocalAnchorA();
        b = static_cast<b2FrictionJoint*>(joint)->GetLocalAnchorB();
        return true;
    default: return false;
    }
}

int GetAnchorA(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) ? PushVec(L, a.joint->GetAnchorA(), a.scale) : 0;
}

int GetAnchorB(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) ? PushVec(L, a.joint->GetAnchorB(), a.scale) : 0;
}

// Checks the joint again although PushCommon already did so before handing out this function: a
// script can keep the function and call it after the joint is gone or on a joint of another type.
// It then gets no results.
int GetLocalAnchorA(lua_State* L)
{
    JointAccess a;
    b2Vec2 pa, pb;
    return GetJoint(L, 1, a) && LocalAnchors(a.joint, pa, pb) ? PushVec(L, pa, a.scale) : 0;
}

int GetLocalAnchorB(lua_State* L)
{
    JointAccess a;
    b2Vec2 pa, pb;
    return GetJoint(L, 1, a) && LocalAnchors(a.joint, pa, pb) ? PushVec(L, pb, a.scale) : 0;
}

// Box2D multiplies the last step's impulse by the inverse time step: an impulse of 0.5 at 30 steps
// per second reads as a force of 15. The force is not converted to pixels.
int GetReactionForce(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) ? PushVec(L, a.joint->GetReactionForce(a.invDt), 1.0f) : 0;
}

// Cuts the link between the Lua object and the joint without destroying the joint here. Afterwards
// GetJoint fails for this wrapper, so property reads give nil, writes do nothing and a second
// removeSelf has no effect.
int RemoveSelf(lua_State* L)
{
    LuaUserdataWrapper* wrapper = LuaUserdataWrapper::ToWrapper(L, 1, LuaLibPhysics::kJointMetatable);
    JointAccess a;
    if (wrapper && GetJoint(L, 1, a)) {
        // Destroyed at the next step.
        wrapper->SetObject(nullptr);
        // Invalid marks a joint the script has removed, while a null wrapper, set by JointGC,
        // means that only the Lua object is gone. The two states must stay distinct.
        a.record->wrapper = LuaUserdataWrapper::Invalid();
    }
    return 0;
}

// The axis is a unit direction in body A's frame, so it is pushed without the pixel scale. Only
// pistons and wheels have one; other joints return nothing.
int GetLocalAxisA(lua_State* L)
{
    JointAccess a;
    if (!GetJoint(L, 1, a)) {
        return 0;
    }
    if (a.joint->GetType() == e_prismaticJoint) {
        return PushVec(L, static_cast<b2PrismaticJoint*>(a.joint)->GetLocalAxisA(), 1.0f);
    }
    if (a.joint->GetType() == e_wheelJoint) {
        return PushVec(L, static_cast<b2WheelJoint*>(a.joint)->GetLocalAxisA(), 1.0f);
    }
    return 0;
}

// Takes two angles in degrees in either order, since Box2D requires lower <= upper: (90, -45) is
// stored as about -0.785 to 1.571 radians. If either value is not finite, the old limits stay.
// This sets the range only; isLimitEnabled switches the limit on.
int SetRotationLimits(lua_State* L)
{
    JointAccess a;
    if (GetJoint(L, 1, a) && a.joint->GetType() == e_revoluteJoint) {
        Arguments args(L);
        const float lower = (float)(args.Number(2) * kRadians);
        const float upper = (float)(args.Number(3) * kRadians);
        if (args.IsFinite()) {
            static_cast<b2RevoluteJoint*>(a.joint)->SetLimits(b2Min(lower, upper), b2Max(lower, upper));
        }
    }
    return 0;
}

int GetRotationLimits(lua_State* L)
{
    JointAccess a;
    if (GetJoint(L, 1, a) && a.joint->GetType() == e_revoluteJoint) {
        b2RevoluteJoint* j = static_cast<b2RevoluteJoint*>(a.joint);
        lua_pushnumber(L, j->GetLowerLimit() * kDegrees);
        lua_pushnumber(L, j->GetUpperLimit() * kDegrees);
        return 2;
    }
    return 0;
}

// The piston's counterpart to SetRotationLimits, with distances along the axis in pixels. At 50
// pixels per metre, (100, -50) becomes 2 and -1 and is sorted to the range -1 to 2.
int SetLimits(lua_State* L)
{
    JointAccess a;
    if (GetJoint(L, 1, a) && a.joint->GetType() == e_prismaticJoint) {
        Arguments args(L);
        const float x = args.Number(2) / a.scale;
        const float y = args.Number(3) / a.scale;
        if (args.IsFinite()) {
            static_cast<b2PrismaticJoint*>(a.joint)->SetLimits(b2Min(x, y), b2Max(x, y));
        }
    }
    return 0;
}

int GetLimits(lua_State* L)
{
    JointAccess a;
    if (GetJoint(L, 1, a) && a.joint->GetType() == e_prismaticJoint) {
        b2PrismaticJoint* j = static_cast<b2PrismaticJoint*>(a.joint);
        lua_pushnumber(L, j->GetLowerLimit() * a.scale);
        lua_pushnumber(L, j->GetUpperLimit() * a.scale);
        return 2;
    }
    return 0;
}

// Ground anchors are world points, returned in pixels. Any joint but a pulley yields no results.
int GetGroundAnchorA(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) && a.joint->GetType() == e_pulleyJoint
               ? PushVec(L, static_cast<b2PulleyJoint*>(a.joint)->GetGroundAnchorA(), a.scale)
               : 0;
}

int GetGroundAnchorB(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) && a.joint->GetType() == e_pulleyJoint
               ? PushVec(L, static_cast<b2PulleyJoint*>(a.joint)->GetGroundAnchorB(), a.scale)
               : 0;
}

// Moves the point a touch joint pulls its body towards. Both coordinates must be finite; otherwise
// the old target stays whole rather than changing in one axis.
int SetTarget(lua_State* L)
{
    JointAccess a;
    if (GetJoint(L, 1, a) && a.joint->GetType() == e_mouseJoint) {
        Arguments args(L);
        const b2Vec2 target = args.Point(2, a.scale);
        if (args.IsFinite()) {
            static_cast<b2MouseJoint*>(a.joint)->SetTarget(target);
        }
    }
    return 0;
}

int GetTarget(lua_State* L)
{
    JointAccess a;
    return GetJoint(L, 1, a) && a.joint->GetType() == e_mouseJoint
               ? PushVec(L, static_cast<b2MouseJoint*>(a.joint)->GetTarget(), a.scale)
               : 0;
}

// Tells where a rope's current length lies in its permitted range. The order of tests matters:
// when the range is narrower than two slops, the length could count as being at both ends, so
// "equal" is decided first.
const char* LimitState(b2DistanceJoint* j)
{
    const float min = j->GetMinLength();
    const float max = j->GetMaxLength();
    if (max - min < 2.0f * b2_linearSlop) {
        return "equal";
    }
    const float length = j->GetCurrentLength();
    // The slop lets a taut rope count as "upper" although the solver leaves it slightly short.
    // With a slop of 0.005 and a maximum of 3, a length of 2.996 already qualifies.
    if (length >= max - b2_linearSlop) {
        return "upper";
    }
    if (length <= min) {
        return "lower";
    }
    return "inactive";
}

void PushFunction(lua_State* L, lua_CFunction f)
{
    Lua::PushCachedFunction(L, f);
}

// Keys every kind answers.
bool PushCommon(lua_State* L, const JointAccess& a, const char* key)
{
    if (strcmp(key, "getAnchorA") == 0) {
        PushFunction(L, GetAnchorA);
    } else if (strcmp(key, "getAnchorB") == 0) {
        PushFunction(L, GetAnchorB);
    } else if (strcmp(key, "getReactionForce") == 0) {
        PushFunction(L, GetReactionForce);
    } else if (strcmp(key, "reactionTorque") == 0) {
        // A plain number rather than a function, unlike getReactionForce, because a torque in 2D
        // is a single value and needs no second result.
        lua_pushnumber(L, a.joint->GetReactionTorque(a.invDt));
    } else if (strcmp(key, "removeSelf") == 0) {
        PushFunction(L, RemoveSelf);
    } else if (strcmp(key, "isActive") == 0) {
        lua_pushboolean(L, a.joint->IsEnabled());
    } else if (strcmp(key, "isCollideConnected") == 0) {
        lua_pushboolean(L, a.joint->GetCollideConnected());
    } else {
        // The local anchor keys exist only for joints where LocalAnchors has an answer. For the
        // rest this returns false, as for an unknown key, and JointIndex goes on to the keys of
        // the kind.
        b2Vec2 pa, pb;
        const bool hasLocal = Kind(a) != kJointPulley && Kind(a) != kJointTouch && Kind(a) != kJointGear &&
                              LocalAnchors(a.joint, pa, pb);
        if (hasLocal && strcmp(key, "getLocalAnchorA") == 0) {
            PushFunction(L, GetLocalAnchorA);
        } else if (hasLocal && strcmp(key, "getLocalAnchorB") == 0) {
            PushFunction(L, GetLocalAnchorB);
        } else {
            return false;
        }
    }
    return true;
}

bool Is(const char* key, const char* name)
{
    return strcmp(key, name) == 0;
}

// Handles every property read. Shared keys are tried first, then those of the joint's kind.
// Returning 0 results makes Lua see nil, which is what a script gets for an unknown key or a
// removed joint. A key that cannot be taken as a string raises a Lua error.
int JointIndex(lua_State* L)
{
    const char* key = luaL_checkstring(L, 2);
    JointAccess a;
    if (!GetJoint(L, 1, a)) {
        return 0;
    }
    if (PushCommon(L, a, key)) {
        return 1;
    }
    const float s = a.scale;
    // The choice goes by the stored kind, not by GetType, because "distance" and "rope" are both
    // b2DistanceJoint yet offer different keys. Each cast relies on NewJoint having stored the
    // kind that matches the class it created.
    switch (Kind(a)) {
    // Angles and angular speeds leave in degrees, so a motor speed of pi radians per second reads
    // as 180. Torques are passed through as Box2D gives them.
    case kJointPivot: {
        b2RevoluteJoint* j = static_cast<b2RevoluteJoint*>(a.joint);
        if (Is(key, "isMotorEnabled")) lua_pushboolean(L, j->IsMotorEnabled());
        else if (Is(key, "motorSpeed")) lua_pushnumber(L, j->GetMotorSpeed() * kDegrees);
        else if (Is(key, "motorTorque")) lua_pushnumber(L, j->GetMotorTorque(a.invDt));
        else if (Is(key, "maxMotorTorque")) lua_pushnumber(L, j->GetMaxMotorTorque());
        else if (Is(key, "referenceAngle")) lua_pushnumber(L, j->GetReferenceAngle() * kDegrees);
        else if (Is(key, "jointAngle")) lua_pushnumber(L, j->GetJointAngle() * kDegrees);
        else if (Is(key, "jointSpeed")) lua_pushnumber(L, j->GetJointSpeed() * kDegrees);
        else if (Is(key, "isLimitEnabled")) lua_pushboolean(L, j->IsLimitEnabled());
        else if (Is(key, "setRotationLimits")) PushFunction(L, SetRotationLimits);
        else if (Is(key, "getRotationLimits")) PushFunction(L, GetRotationLimits);
        else return 0;
        return 1;
    }
    // A piston slides, so its speeds and translation are lengths and take the pixel scale: 2
    // metres per second at a scale of 50 reads as 100. Only the reference angle is in degrees.
    case kJointPiston: {
        b2PrismaticJoint* j = static_cast<b2PrismaticJoint*>(a.joint);
        if (Is(key, "isMotorEnabled")) lua_pushboolean(L, j->IsMotorEnabled());
        else if (Is(key, "motorSpeed")) lua_pushnumber(L, j->GetMotorSpeed() * s);
        else if (Is(key, "motorForce")) lua_pushnumber(L, j->GetMotorForce(a.invDt));
        else if (Is(key, "maxMotorForce")) lua_pushnumber(L, j->GetMaxMotorForce());
        else if (Is(key, "getLocalAxisA")) PushFunction(L, GetLocalAxisA);
        else if (Is(key, "referenceAngle")) lua_pushnumber(L, j->GetReferenceAngle() * kDegrees);
        else if (Is(key, "jointTranslation")) lua_pushnumber(L, j->GetJointTranslation() * s);
        else if (Is(key, "jointSpeed")) lua_pushnumber(L, j->GetJointSpeed() * s);
        else if (Is(key, "isLimitEnabled")) lua_pushboolean(L, j->IsLimitEnabled());
        else if (Is(key, "setLimits")) PushFunction(L, SetLimits);
        else if (Is(key, "getLimits")) PushFunction(L, GetLimits);
        else return 0;
        return 1;
    }
    // Frequency and damping ratio come from the record, since Box2D keeps only the stiffness and
    // damping derived from them. The touch, wheel and weld cases do the same.
    case kJointDistance: {
        b2DistanceJoint* j = static_cast<b2DistanceJoint*>(a.joint);
        if (Is(key, "length")) lua_pushnumber(L, j->GetLength() * s);
        else if (Is(key, "frequency")) lua_pushnumber(L, a.record->frequency);
        else if (Is(key, "dampingRatio")) lua_pushnumber(L, a.record->dampingRatio);
        else return 0;
        return 1;
    }
    case kJointPulley: {
        b2PulleyJoint* j = static_cast<b2PulleyJoint*>(a.joint);
        if (Is(key, "getGroundAnchorA")) PushFunction(L, GetGroundAnchorA);
        else if (Is(key, "getGroundAnchorB")) PushFunction(L, GetGroundAnchorB);
        else if (Is(key, "length1")) lua_pushnumber(L, j->GetLengthA() * s);
        else if (Is(key, "length2")) lua_pushnumber(L, j->GetLengthB() * s);
        else if (Is(key, "ratio")) lua_pushnumber(L, j->GetRatio());
        else return 0;
        return 1;
    }
    case kJointTouch: {
        b2MouseJoint* j = static_cast<b2MouseJoint*>(a.joint);
        if (Is(key, "maxForce")) lua_pushnumber(L, j->GetMaxForce());
        else if (Is(key, "frequency")) lua_pushnumber(L, a.record->frequency);
        else if (Is(key, "dampingRatio")) lua_pushnumber(L, a.record->dampingRatio);
        else if (Is(key, "setTarget")) PushFunction(L, SetTarget);
        else if (Is(key, "getTarget")) PushFunction(L, GetTarget);
        else return 0;
        return 1;
    }
    case kJointGear: {
        b2GearJoint* j = static_cast<b2GearJoint*>(a.joint);
        if (Is(key, "ratio")) {
            lua_pushnumber(L, j->GetRatio());
            return 1;
        }
        if (Is(key, "joint1") || Is(key, "joint2")) {
            b2Joint* coupled = Is(key, "joint1") ? j->GetJoint1() : j->GetJoint2();
            // The gear knows its coupled joints only as Box2D objects. Their records lead back to
            // the Lua objects the script already holds, so no second wrapper is made for the same
            // joint.
            PhysicsJointRecord* r = PhysicsWorld::GetJointRecord(*coupled);
            // The answer is nil if the coupled joint has no record, if its Lua object was
            // collected (null) or if the script removed it (Invalid). Invalid is a marker and must
            // be ruled out before Push is called.
            if (r && r->wrapper && r->wrapper != LuaUserdataWrapper::Invalid() && r->wrapper->Push()) {
                return 1;
            }
            return 0;
        }
        return 0;
    }
    case kJointWheel: {
        b2WheelJoint* j = static_cast<b2WheelJoint*>(a.joint);
        if (Is(key, "isMotorEnabled")) lua_pushboolean(L, j->IsMotorEnabled());
        else if (Is(key, "motorSpeed")) lua_pushnumber(L, j->GetMotorSpeed() * s);
        else if (Is(key, "motorTorque") || Is(key, "maxMotorTorque")) lua_pushnumber(L, j->GetMaxMotorTorque());
        else if (Is(key, "getLocalAxisA")) PushFunction(L, GetLocalAxisA);
        else if (Is(key, "jointTranslation")) lua_pushnumber(L, j->GetJointTranslation() * s);
        else if (Is(key, "jointSpeed")) lua_pushnumber(L, j->GetJointLinearSpeed() * s);
        else if (Is(key, "springFrequency")) lua_pushnumber(L, a.record->frequency);
        else if (Is(key, "springDampingRatio")) lua_pushnumber(L, a.record->dampingRatio);
        else return 0;
        return 1;
    }
    case kJointWeld: {
        b2WeldJoint* j = static_cast<b2WeldJoint*>(a.joint);
        if (Is(key, "referenceAngle")) lua_pushnumber(L, j->GetReferenceAngle() * kDegrees);
        else if (Is(key, "frequency")) lua_pushnumber(L, a.record->frequency);
        else if (Is(key, "dampingRatio")) lua_pushnumber(L, a.record->dampingRatio);
        else return 0;
        return 1;
    }
    case kJointFriction: {
        b2FrictionJoint* j = static_cast<b2FrictionJoint*>(a.joint);
        if (Is(key, "maxForce")) lua_pushnumber(L, j->GetMaxForce());
        else if (Is(key, "maxTorque")) lua_pushnumber(L, j->GetMaxTorque());
        else return 0;
        return 1;
    }
    // Built on a distance joint, but showing only its upper bound and the state worked out by
    // LimitState.
    case kJointRope: {
        b2DistanceJoint* j = static_cast<b2DistanceJoint*>(a.joint);
        if (Is(key, "maxLength")) lua_pushnumber(L, j->GetMaxLength() * s);
        else if (Is(key, "limitState")) lua_pushstring(L, LimitState(j));
        else return 0;
        return 1;
    }
    default: return 0;
    }
}

// Handles every property write. An unknown or read-only key, a value of the wrong type, a
// non-finite number and a removed joint are all ignored without an error. Pulleys have no case
// here, so none of their properties can be set.
int JointNewIndex(lua_State* L)
{
    const char* key = luaL_checkstring(L, 2);
    JointAccess a;
    if (!GetJoint(L, 1, a)) {
        return 0;
    }
    // lua_type is used instead of lua_isnumber so that a numeric string such as "5" is not
    // accepted as a number.
    const bool isNumber = lua_type(L, 3) == LUA_TNUMBER && std::isfinite(lua_tonumber(L, 3));
    const bool isBoolean = lua_type(L, 3) == LUA_TBOOLEAN;
    // The 0 is only a placeholder: each use of v below is guarded by isNumber.
    const float v = isNumber ? (float)lua_tonumber(L, 3) : 0.0f;
    const bool flag = lua_toboolean(L, 3) != 0;
    const float s = a.scale;
    // The value must be in the record before ApplySpring runs, because that call receives nothing
    // but the joint and has to find the new setting through it.
    auto setSpring = [&a](float* field, float value) {
        *field = value;
        PhysicsWorld::ApplySpring(*a.joint);
    };
    switch (Kind(a)) {
    case kJointPivot: {
        b2RevoluteJoint* j = static_cast<b2RevoluteJoint*>(a.joint);
        if (isBoolean && Is(key, "isMotorEnabled")) j->EnableMotor(flag);
        else if (isNumber && Is(key, "motorSpeed")) j->SetMotorSpeed((float)(v * kRadians));
        else if (isNumber && Is(key, "maxMotorTorque")) j->SetMaxMotorTorque(v);
        else if (isBoolean && Is(key, "isLimitEnabled")) j->EnableLimit(flag);
        break;
    }
    case kJointPiston: {
        b2PrismaticJoint* j = static_cast<b2PrismaticJoint*>(a.joint);
        if (isBoolean && Is(key, "isMotorEnabled")) j->EnableMotor(flag);
        else if (isNumber && Is(key, "motorSpeed")) j->SetMotorSpeed(v / s);
        else if (isNumber && Is(key, "maxMotorForce")) j->SetMaxMotorForce(v);
        else if (isBoolean && Is(key, "isLimitEnabled")) j->EnableLimit(flag);
        break;
    }
    case kJointDistance: {
        b2DistanceJoint* j = static_cast<b2DistanceJoint*>(a.joint);
        if (isNumber && Is(key, "length")) {
            // The length is changed before ApplySpring, so the spring settings are applied to the
            // joint at its new length.
            j->SetLength(v / s);
            PhysicsWorld::ApplySpring(*a.joint);
        } else if (isNumber && Is(key, "frequency")) {
            setSpring(&a.record->frequency, v);
        } else if (isNumber && Is(key, "dampingRatio")) {
            setSpring(&a.record->dampingRatio, v);
        }
        break;
    }
    case kJointTouch: {
        b2MouseJoint* j = static_cast<b2MouseJoint*>(a.joint);
        // A negative force is raised to 0, so -5 leaves the joint without any pull.
        if (isNumber && Is(key, "maxForce")) j->SetMaxForce(b2Max(v, 0.0f));
        else if (isNumber && Is(key, "frequency")) setSpring(&a.record->frequency, v);
        else if (isNumber && Is(key, "dampingRatio")) setSpring(&a.record->dampingRatio, v);
        break;
    }
    case kJointGear:
        if (isNumber && Is(key, "ratio")) static_cast<b2GearJoint*>(a.joint)->SetRatio(v);
        break;
    case kJointWheel: {
        b2WheelJoint* j = static_cast<b2WheelJoint*>(a.joint);
        if (isBoolean && Is(key, "isMotorEnabled")) j->EnableMotor(flag);
        else if (isNumber && Is(key, "motorSpeed")) j->SetMotorSpeed(v / s);
        else if (isNumber && Is(key, "maxMotorTorque")) j->SetMaxMotorTorque(v);
        else if (isNumber && Is(key, "springFrequency")) setSpring(&a.record->frequency, v);
        else if (isNumber && Is(key, "springDampingRatio")) setSpring(&a.record->dampingRatio, v);
        break;
    }
    case kJointWeld:
        if (isNumber && Is(key, "frequency")) setSpring(&a.record->frequency, v);
        else if (isNumber && Is(key, "dampingRatio")) setSpring(&a.record->dampingRatio, v);
        break;
    case kJointFriction: {
        // Box2D takes no negative limit.
        b2FrictionJoint* j = static_cast<b2FrictionJoint*>(a.joint);
        if (isNumber && Is(key, "maxForce")) j->SetMaxForce(b2Max(v, 0.0f));
        else if (isNumber && Is(key, "maxTorque")) j->SetMaxTorque(b2Max(v, 0.0f));
        break;
    }
    case kJointRope:
        if (isNumber && Is(key, "maxLength")) {
            b2DistanceJoint* j = static_cast<b2DistanceJoint*>(a.joint);
            j->SetMaxLength(v / s);
            // SetMaxLength may raise the value to the joint's minimum length, so the accepted
            // maximum is read back instead of reusing v / s. With a scale of 50, 200 pixels gives
            // 4 metres for both.
            j->SetLength(j->GetMaxLength());
        }
        break;
    default: break;
    }
    return 0;
}

// Runs when Lua collects the userdata. It frees the wrapper that NewJoint allocated, but neither
// the joint nor its record, so a joint goes on working after a script drops its last reference.
int JointGC(lua_State* L)
{
    LuaUserdataWrapper* wrapper = LuaUserdataWrapper::ToWrapper(L, 1, LuaLibPhysics::kJointMetatable);
    if (!wrapper) {
        return 0;
    }
    // The joint stays in the world without a Lua object.
    if (b2Joint* joint = static_cast<b2Joint*>(wrapper->GetObject())) {
        // The record must forget the wrapper before it is deleted, or a gear's joint1 or joint2
        // lookup would follow a dangling pointer. After RemoveSelf the wrapper holds no joint, so
        // this is skipped and the Invalid mark survives.
        if (PhysicsJointRecord* record = PhysicsWorld::GetJointRecord(*joint)) {
            record->wrapper = nullptr;
        }
    }
    delete wrapper;
    return 0;
}

void Fail(lua_State* L, const char* format, int argument)
{
    TavrinLuaError(L, format, argument);
}

} // namespace

// Both __index and __newindex are functions, so each property access on a joint reaches the code
// above. The null pair ends the list.
void LuaLibPhysics::RegisterJointMetatable(lua_State* L)
{
    static const luaL_Reg kMethods[] = {
        {"__index", JointIndex},
        {"__newindex", JointNewIndex},
        {"__gc", JointGC},
        {nullptr, nullptr},
    };
    Lua::InitializeMetatable(L, kJointMetatable, kMethods);
}

// Implements physics.newJoint(type, object1, object2, ...). It finds the bodies, maps the type to
// a kind, fills the matching Box2D definition and creates the joint, then attaches the record and
// wrapper and returns the Lua object. Numeric arguments start at 4, except for "touch", which
// takes one object and so starts at 3.
int LuaLibPhysics::NewJoint(lua_State* L)
{
    // Box2D cannot create joints while the world is locked during a step, for instance inside a
    // collision callback.
    if (IsWorldLocked(L, "physics.newJoint()")) {
        return 0;
    }
    const char* type = luaL_checkstring(L, 1);
    PhysicsWorld* world = nullptr;
    b2Body* bodyA = DisplayObjectExtensions::GetBody(L, 2, &world);
    const char* kNoBody = "physics.newJoint() requires argument %d to have a physics body attached to the display object";
    const bool isTouch = strcmp(type, "touch") == 0;
    b2Body* bodyB = nullptr;
    if (isTouch) {
        if (!bodyA) {
            Fail(L, kNoBody, 2);
            return 0;
        }
    } else {
        // The second object is checked before the first, so if neither has a body the error names
        // argument 3.
        bodyB = DisplayObjectExtensions::GetBody(L, 3, &world);
        if (!bodyB) {
            Fail(L, kNoBody, 3);
            return 0;
        }
        if (!bodyA) {
            Fail(L, kNoBody, 2);
            return 0;
        }
        // Box2D requires a joint to connect two different bodies.
        if (bodyA == bodyB) {
            TavrinLuaError(L, "physics.newJoint() object1 and object2 cannot be the same object");
            return 0;
        }
    }
    world = GetWorld(L);
    const float s = world->GetPixelsPerMeter();
    b2World* w = world->GetWorld();
    Arguments args(L);
    int kind = 0;
    // Starts at 1 because entry 0 is null and strcmp cannot take it. An unmatched type leaves kind
    // at 0 and ends in the default case with an error.
    for (int k = 1; k <= kJointRope; ++k) {
        if (strcmp(type, kTypeNames[k]) == 0) {
            kind = k;
        }
    }
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    b2Joint* joint = nullptr;
    // Last step shared by all kinds. The finite check belongs here because the arguments are read
    // while each definition is being filled. If it fails, joint stays null and the function leaves
    // before a record is made.
    auto create = [&](const b2JointDef& def) -> bool {
        if (!args.IsFinite()) {
            TavrinLuaError(L, "physics.newJoint() requires finite numbers for a \"%s\" joint", type);
            return false;
        }
        joint = w->CreateJoint(&def);
        return true;
    };

    switch (kind) {
    case kJointPivot: {
        b2RevoluteJointDef def;
        // Initialize takes a world point and works out the local anchors and reference angle from
        // where the bodies are now, so they should be in place before the joint is made.
        def.Initialize(bodyA, bodyB, args.Point(4, s));
        create(def);
        break;
    }
    case kJointPiston: {
        b2PrismaticJointDef def;
        // Arguments 4 and 5 are the anchor in pixels, 6 and 7 the axis. The axis is a direction,
        // so (3, 4) becomes (0.6, 0.8) whatever the pixel scale.
        def.Initialize(bodyA, bodyB, args.Point(4, s), UnitAxis(args.Number(6), args.Number(7)));
        create(def);
        break;
    }
    case kJointDistance: {
        b2DistanceJointDef def;
        // Takes one world anchor on each body; the distance between them at this moment becomes
        // the rest length.
        def.Initialize(bodyA, bodyB, args.Point(4, s), args.Point(6, s));
        create(def);
        break;
    }
    case kJointPulley: {
        // The ratio is optional and defaults to 1. The type test is needed because a missing
        // argument would otherwise read as 0 and be refused below. A NaN or infinite ratio also
        // becomes 0 in Number and is refused there.
        const float ratio = lua_type(L, 12) == LUA_TNUMBER ? args.Number(12) : 1.0f;
        if (!(ratio > b2_epsilon)) {
            TavrinLuaError(L, "physics.newJoint() requires a \"pulley\" ratio greater than 0");
            return 0;
        }
        b2PulleyJointDef def;
        def.Initialize(bodyA, bodyB, args.Point(4, s), args.Point(6, s), args.Point(8, s), args.Point(10, s), ratio);
        def.collideConnected = true;
        create(def);
        break;
    }
    case kJointTouch: {
        b2MouseJointDef def;
        // A mouse joint needs two bodies, so the world's ground body takes the place of A and the
        // dragged object becomes B.
        def.bodyA = world->GetGroundBody();
        def.bodyB = bodyA;
        def.target = args.Point(2 + 1, s);
        // The limit grows with mass so that light and heavy objects follow the target alike: a
        // mass of 2 allows a force of 2000.
        def.maxForce = 1000.0f * bodyA->GetMass();
        frequency = 5.0f;
        dampingRatio = 0.7f;
        // Turns hertz and ratio into Box2D's units. For a body of mass 2 against a ground body
        // without mass, 5 Hz gives a stiffness of about 1974 and 0.7 a damping of about 88. The
        // two inputs are kept for the record so that scripts read back 5 and 0.7.
        b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, def.bodyA, def.bodyB);
        if (create(def)) {
            // A sleeping body is not simulated and would not move towards the target until
            // something else woke it.
            bodyA->SetAwake(true);
        }
        break;
    }
    case kJointGear: {
        // luaL_checkudata raises a Lua error if the argument is not a joint object. Its results
        // are then replaced by those of ToWrapper, which supplies the wrapper pointers used below.
        LuaUserdataWrapper* w1 = static_cast<LuaUserdataWrapper*>(luaL_checkudata(L, 4, kJointMetatable));
        LuaUserdataWrapper* w2 = static_cast<LuaUserdataWrapper*>(luaL_checkudata(L, 5, kJointMetatable));
        w1 = LuaUserdataWrapper::ToWrapper(L, 4, kJointMetatable);
        w2 = LuaUserdataWrapper::ToWrapper(L, 5, kJointMetatable);
        b2Joint* j1 = w1 ? static_cast<b2Joint*>(w1->GetObject()) : nullptr;
        b2Joint* j2 = w2 ? static_cast<b2Joint*>(w2->GetObject()) : nullptr;
        // Box2D gears couple only revolute and prismatic joints and expect the second body of each
        // to be dynamic. A joint already removed by the script arrives as null and is refused as
        // well.
        auto coupleable = [](b2Joint* j) {
            return j && (j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint) &&
                   j->GetBodyB()->GetType() == b2_dynamicBody;
        };
        if (!coupleable(j1) || !coupleable(j2) || j1 == j2) {
            TavrinLuaError(L, "physics.newJoint() \"gear\" requires two live \"pivot\" or \"piston\" joints whose "
                              "second bodies are dynamic");
            return 0;
        }
        b2GearJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.joint1 = j1;
        def.joint2 = j2;
        def.ratio = args.Number(6);
        create(def);
        break;
    }
    case kJointWheel: {
        // The axis is a direction: normalised, not scaled like a length.
        b2WheelJointDef def;
        def.Initialize(bodyA, bodyB, args.Point(4, s), UnitAxis(args.Number(6), args.Number(7)));
        frequency = 2.0f;
        dampingRatio = 0.7f;
        // With two moving bodies the stiffness rests on their combined mass, m1 * m2 / (m1 + m2).
        // Masses 1 and 3 give 0.75, so 2 Hz leads to a stiffness of about 118.
        b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, bodyA, bodyB);
        create(def);
        break;
    }
    case kJointWeld: {
        b2WeldJointDef def;
        // Frequency stays 0 here, which Box2D treats as a rigid weld. A script makes it springy by
        // setting frequency later.
        def.Initialize(bodyA, bodyB, args.Point(4, s));
        create(def);
        break;
    }
    case kJointFriction: {
        b2FrictionJointDef def;
        // The definition's maximum force and torque default to 0, so the joint has no effect until
        // a script sets maxForce or maxTorque.
        def.Initialize(bodyA, bodyB, args.Point(4, s));
        create(def);
        break;
    }
    case kJointRope: {
        b2DistanceJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        // These anchors are offsets in each body's own frame, unlike the world points of the other
        // kinds, so they are stored directly and not passed through Initialize.
        def.localAnchorA = args.Point(4, s);
        def.localAnchorB = args.Point(6, s);
        // The longest permitted length is the present distance between the body origins: bodies at
        // (0, 0) and (3, 4) metres get 5. With a minimum of 0 and no stiffness, the joint stays
        // slack below that length and acts only when pulled taut.
        def.maxLength = b2Distance(bodyA->GetPosition(), bodyB->GetPosition());
        def.minLength = 0.0f;
        def.length = def.maxLength;
        create(def);
        break;
    }
    default: TavrinLuaError(L, "physics.newJoint() unknown joint type '%s'", type); return 0;
    }
    // Null here means that create refused the numbers or that Box2D made no joint. Leaving now
    // avoids allocating a record with nothing to belong to.
    if (!joint) {
        return 0;
    }
    PhysicsJointRecord* record = new PhysicsJointRecord();
    record->kind = kind;
    record->frequency = frequency;
    record->dampingRatio = dampingRatio;
    // The record points to the wrapper and the wrapper to the joint. Once pushed, the wrapper
    // belongs to Lua and is deleted in JointGC.
    record->wrapper = new LuaUserdataWrapper(LuaContext::GetContext(L)->GetStateHolder(), joint, kJointMetatable);
    // Completes the loop from joint back to record. It must be set before a script can use the
    // object, because GetJoint rejects a joint whose record cannot be found.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    record->wrapper->Push();
    return 1;
}

} // namespace Vex
