// Property table of one kind of engine object: answers reads and writes of
// the keys of a Lua proxy table. Tables are stateless singletons.
#ifndef Vex_LuaProxyVTable_H
#define Vex_LuaProxyVTable_H

struct lua_State;

namespace Vex {

class LuaProxy;
class String;

// Interface through which a proxy reaches its engine object.
class MLuaProxyable {
public:
    virtual ~MLuaProxyable() = default;

    // Creates the object's proxy when it has none.
    virtual void InitProxy(lua_State* L) = 0;
    // The object's proxy, or null.
    virtual LuaProxy* GetProxy() const = 0;
    // Clears the proxy's object pointer and forgets the proxy.
    virtual void DetachProxy() = 0;
};

class LuaProxyVTable {
public:
    virtual ~LuaProxyVTable() = default;

    // Pushes the value(s) of key and returns how many were pushed; 0 when the
    // key is unknown to this table. key is null when the Lua key is not a
    // string (the table may read it from the stack itself).
    virtual int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                            bool overrideRestriction = false) const = 0;
    // Assigns the Lua value at valueIndex to key; false when not handled.
    virtual bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const;
    // The table of the parent kind; the root returns itself.
    virtual const LuaProxyVTable& Parent() const;

    // Appends to out the JSON members ("name": value, joined by ", ") of the
    // keys this table answers for object; keys containing '#' are skipped.
    void DumpObjectProperties(lua_State* L, const MLuaProxyable& object, const char* const keys[], int count,
                              String& out) const;
};

} // namespace Vex

#endif // Vex_LuaProxyVTable_H
