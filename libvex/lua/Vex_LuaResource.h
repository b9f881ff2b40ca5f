// Lua listeners held by engine objects that outlive one Lua call: a registry
// reference tied to a weak handle on the Lua state, so that a listener can be
// released or asked to dispatch after its state is gone without touching it.
#ifndef Vex_LuaResource_H
#define Vex_LuaResource_H

#include "Vex_LuaContext.h"

struct lua_State;

namespace Vex {

class MEvent;

class LuaResource : public LuaStateHolder {
public:
    // The stack index that means "no value": such a resource holds no listener.
    static constexpr int kNoValue = -2;

    // Shares the holder's token and state; references a copy of the value at
    // index while the state is valid (kNoValue for none).
    LuaResource(const LuaStateHolder& holder, int index);
    // Releases the reference only while the state is alive.
    virtual ~LuaResource();

    LuaResource(const LuaResource&) = delete;
    LuaResource& operator=(const LuaResource&) = delete;

    bool HasListener() const { return fRef != kNoRef; }

    // Pushes the listener (a table's method named like the event, with the
    // table as self) and then the event; returns the number of values to call
    // with (1 for a function, 2 for a table method), 0 with nothing pushed
    // when the state is gone or there is no listener.
    int PushListener(const MEvent& event) const;
    // Calls the listener with the event inside the Runtime's guard; returns
    // the call's status (0 also when nothing was called). A failure leaves its
    // error object on the stack; requested results of a success are left too.
    int DispatchEvent(const MEvent& event, int nresults = 0) const;
};

// Owns one resource (or none), replacing and deleting it.
class LuaResourceHolder {
public:
    LuaResourceHolder() : fResource(nullptr) {}
    virtual ~LuaResourceHolder();

    LuaResourceHolder(const LuaResourceHolder&) = delete;
    LuaResourceHolder& operator=(const LuaResourceHolder&) = delete;

    // Takes ownership; the previous resource is deleted.
    void SetResource(LuaResource* resource);
    LuaResource* GetResource() const { return fResource; }
    // 0 without a resource.
    int DispatchEvent(const MEvent& event, int nresults = 0) const;

private:
    LuaResource* fResource;
};

// Walks the string keys and values of a table; restores the stack top when
// destroyed.
class LuaTableIterator {
public:
    LuaTableIterator(lua_State* L, int index);
    ~LuaTableIterator();

    LuaTableIterator(const LuaTableIterator&) = delete;
    LuaTableIterator& operator=(const LuaTableIterator&) = delete;

    // Advances to the next pair; false at the end (or for a non-table).
    bool Next();
    // The current key when it is a string, else null.
    const char* Key() const;
    // The current value when it is a string (or a number, as text), else null.
    const char* Value() const;

private:
    lua_State* fL;
    int fIndex;
    int fTop;
    bool fHasValue;
    bool fDone;
};

} // namespace Vex

#endif // Vex_LuaResource_H
