// The physics attachment of a display object: the link to its Box2D body and
// the extension property table of its Lua proxy, which answers the body keys
// ("isAwake", "bodyType", "applyForce", ...) while the object has a body.
#pragma once

#include "Vex_LuaProxyVTable.h"

class b2Body;

namespace Vex {

class DisplayObject;
class PhysicsWorld;

class DisplayObjectExtensions : public LuaProxyVTable {
public:
    explicit DisplayObjectExtensions(DisplayObject& owner);
    // Clears the body's user data: the next world step destroys the body.
    ~DisplayObjectExtensions() override;

    // Destroys a different current body first.
    void SetBody(b2Body* body, PhysicsWorld& world);
    b2Body* GetBody() const { return fBody; }
    PhysicsWorld* GetWorld() const { return fWorld; }
    DisplayObject& GetOwner() const { return fOwner; }

    // The owner moved or turned from outside the physics step: its body
    // follows (not while the world is locked) and wakes.
    void DidMoveOwner();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;

    // The body of the display object at index (through its attachment), and
    // its world; null when it has none.
    static b2Body* GetBody(lua_State* L, int index, PhysicsWorld** world = nullptr);

private:
    DisplayObject& fOwner;
    PhysicsWorld* fWorld;
    b2Body* fBody;
};

} // namespace Vex
