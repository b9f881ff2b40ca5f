// Memory proxies: a full userdata whose environment table holds [1] the
// userdata it refers to (negative dataSize), [2] a userdata with the copy of
// the callbacks, [3] an integer and [4] the proxy mark, a light userdata with
// the address of the registry metatable "DummyMemoryMetatable".
#include "TavrinMemory.h"
#include "TavrinThread.h"
#include "TavrinLibrary.h"

#include "lauxlib.h"

#include <cstdint>
#include <cstring>

// Providers address the object area by word number, so the word size fixes the layout they share
// with the engine: word 16 starts at byte 128.
static_assert(sizeof(TavrinMemoryWord) == 8, "object words are 8 bytes");
static_assert(sizeof(TavrinMemoryCallbacks) == 9 * 8, "nine 8-byte members");

namespace {

const char kMarkMetatable[] = "DummyMemoryMetatable";
const char kSlotTable[] = "MemoryBindLookupSlots";
const char kStringProxy[] = "MemoryStringProxy";
// Slot n of the table holds id n - 1, so ids run from 0 to 4094 and fit the 12-bit field of an
// encoding. Id 4095 can be encoded in those bits but is never bound.
const int kMaxSlots = 4095;

enum { kEnvReferred = 1, kEnvCallbacks = 2, kEnvExtra = 3, kEnvMark = 4 };

// Encoding: bit 0 set, bit 1 clear, bits 2..13 the slot, bit 14 clear,
// bit 15 set, bits 16..31 the context.
const uintptr_t kEncodingMask = 0xC003;
// Id 5 with context 7 gives 0x8001 | 0x14 | 0x70000 = 0x78015. Masking that with 0xC003 gives
// 0x8001 again, which is how a lookup encoding is told from another light userdata.
const uintptr_t kEncodingBits = 0x8001;

// Turns a relative index into an absolute one, so that it still names the same value after pushes:
// with three values on the stack, -1 becomes 3. Pseudo-indices such as the registry's are returned
// as they are.
int AbsoluteIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// luaL_newmetatable pushes the existing table when the name is already registered, so each call in
// a Lua state yields the same address. The registry keeps the table alive after the pop.
const void* ProxyMark(lua_State* L)
{
    luaL_newmetatable(L, kMarkMetatable);
    const void* mark = lua_topointer(L, -1);
    lua_pop(L, 1);
    return mark;
}

// Tells a proxy by its environment table, since other full userdata have environments too but lack
// the mark. The stack is left as it was.
bool IsProxy(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA) {
        return false;
    }
    lua_getfenv(L, index);
    bool result = false;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, kEnvMark);
        // ProxyMark leaves the stack balanced, so the two operands may be evaluated in either
        // order. The type test keeps a full userdata from passing as the mark.
        result = lua_touserdata(L, -1) == ProxyMark(L) && lua_type(L, -1) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

// Pushes the slot table, made on first use.
void PushSlots(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kSlotTable);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 0);
        // The extra copy is consumed by lua_setfield, which leaves the table itself on the stack
        // for the caller.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kSlotTable);
    }
}

bool IsBound(lua_State* L, unsigned short id)
{
    PushSlots(L);
    lua_rawgeti(L, -1, (int)id + 1);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return bound;
}

// ----------------------------------------------------------------------------
// The operations of an acquired TavrinMemoryData

const TavrinMemoryCallbacks* Callbacks(TavrinMemoryData* data)
{
    // A null result makes the operations below answer 0 or null; this is the state Reset leaves.
    return data ? data->callbacks : nullptr;
}

size_t GetByteCount(TavrinMemoryData* data)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->getByteCount ? c->getByteCount(data->object) : 0;
}

const void* GetReadableBytes(TavrinMemoryData* data)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->getReadableBytes ? c->getReadableBytes(data->object) : nullptr;
}

void* GetWriteableBytes(TavrinMemoryData* data)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->getWriteableBytes ? c->getWriteableBytes(data->object) : nullptr;
}

int Resize(TavrinMemoryData* data, size_t size, int writeable)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->resize ? c->resize(data->object, size, writeable) : 0;
}

// True when the object holds at least size bytes, grown when it must be.
bool HasSize(TavrinMemoryData* data, size_t size, int writeable)
{
    return GetByteCount(data) >= size || Resize(data, size, writeable);
}

const void* GetReadableBytesOfSize(TavrinMemoryData* data, size_t size)
{
    // The bytes are fetched after HasSize, because a resize may move them; a pointer obtained
    // earlier must not be reused.
    return Callbacks(data) && HasSize(data, size, 0) ? GetReadableBytes(data) : nullptr;
}

void* GetWriteableBytesOfSize(TavrinMemoryData* data, size_t size)
{
    return Callbacks(data) && HasSize(data, size, 1) ? GetWriteableBytes(data) : nullptr;
}

// An object of 3 bytes copied with size 8 gives 3 bytes and then 5 zeros, or leaves those 5
// untouched with doNotZero. Without readable bytes the destination is not written at all, not even
// with zeros.
void CopyBytesTo(TavrinMemoryData* data, void* destination, size_t size, int doNotZero)
{
    const void* bytes = GetReadableBytes(data);
    if (!bytes || !destination) {
        return;
    }
    const size_t count = GetByteCount(data);
    const size_t copied = count < size ? count : size;
    memcpy(destination, bytes, copied);
    if (!doNotZero) {
        memset(static_cast<char*>(destination) + copied, 0, size - copied);
    }
}

int Auxiliary0(TavrinMemoryData* data)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->auxiliary0 ? c->auxiliary0(data->object) : 0;
}

int Auxiliary1(TavrinMemoryData* data, int a, int b)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->auxiliary1 ? c->auxiliary1(data->object, a, b) : 0;
}

int Auxiliary2(TavrinMemoryData* data, int a, int b)
{
    const TavrinMemoryCallbacks* c = Callbacks(data);
    return c && c->auxiliary2 ? c->auxiliary2(data->object, a, b) : 0;
}

// The operations with no callbacks behind them: every answer 0 or null.
void Reset(TavrinMemoryData* data)
{
    // Clears the callbacks pointer and the whole object area, so no word of an earlier acquisition
    // reaches the next provider.
    memset(data, 0, sizeof *data);
    data->getReadableBytes = GetReadableBytes;
    data->getReadableBytesOfSize = GetReadableBytesOfSize;
    data->copyBytesTo = CopyBytesTo;
    data->getWriteableBytes = GetWriteableBytes;
    data->getWriteableBytesOfSize = GetWriteableBytesOfSize;
    data->resize = Resize;
    data->getByteCount = GetByteCount;
    data->auxiliary0 = Auxiliary0;
    data->auxiliary1 = Auxiliary1;
    data->auxiliary2 = Auxiliary2;
}

// ----------------------------------------------------------------------------
// Lua strings: words 0 and 1 of the object area hold the bytes and the length.

const void* StringBytes(TavrinMemoryWord* object)
{
    return object[0].constPointer;
}

size_t StringLength(TavrinMemoryWord* object)
{
    return object[1].size;
}

int StringObject(lua_State* L, int index, TavrinMemoryWord* object)
{
    size_t length = 0;
    const char* bytes = lua_tolstring(L, index, &length);
    if (!bytes) {
        return 0;
    }
    // The bytes remain Lua's and are not copied, so the pointer holds only while the string lives.
    // These two words replace the lookup words, which strings do not use.
    object[0].constPointer = bytes;
    object[1].size = length;
    return 1;
}

// One proxy serves all strings of a Lua state and is kept in the registry. It has neither write
// nor resize callbacks, so strings cannot be written or grown through it: asking for more bytes
// than the length gives null.
void PushStringProxy(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kStringProxy);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        TavrinMemoryCallbacks callbacks = {};
        callbacks.getReadableBytes = StringBytes;
        callbacks.getByteCount = StringLength;
        callbacks.getObject = StringObject;
        TavrinMemoryCreateInterface(L, &callbacks);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kStringProxy);
    }
}

// Pushes the proxy standing behind the value at index (flag and slot words
// filled for lookup encodings), or nothing (false).
bool PushProxyFor(lua_State* L, int index, TavrinMemoryData* data)
{
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA: {
        const uintptr_t value = (uintptr_t)lua_touserdata(L, index);
        if ((value & kEncodingMask) != kEncodingBits) {
            return false;
        }
        const unsigned short id = (unsigned short)((value >> 2) & 0xFFF);
        PushSlots(L);
        lua_rawgeti(L, -1, (int)id + 1);
        // Drops the slot table from under the fetched value, leaving a single value to test or
        // return. An unbound slot yields nil, which IsProxy refuses.
        lua_remove(L, -2);
        if (!IsProxy(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        data->object[kTavrinMemoryWord_FromLookup].integer = 1;
        data->object[kTavrinMemoryWord_SlotId].integer = id;
        data->object[kTavrinMemoryWord_Context].integer = (int32_t)((value >> 16) & 0xFFFF);
        return true;
    }
    // Strings are answered here, so a "__memory" field in their shared metatable is not consulted.
    case LUA_TSTRING:
        PushStringProxy(L);
        return true;
    default:
        // luaL_getmetafield pushes nothing when the metatable or the field is absent, so this exit
        // needs no pop.
        if (!luaL_getmetafield(L, index, "__memory")) {
            return false;
        }
        if (!IsProxy(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        data->object[kTavrinMemoryWord_FromLookup].integer = 0;
        return true;
    }
}

} // namespace

int TavrinMemoryCreateInterface(lua_State* L, const TavrinMemoryCallbacks* callbacks)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    if (!callbacks) {
        return 0;
    }
    if (!callbacks->getReadableBytes && !callbacks->getWriteableBytes) {
        TavrinLog("WARNING: Interface must have either `getReadableBytes()` or `getWriteableBytes()` callback (or "
                  "both)\n");
        return 0;
    }
    if (!callbacks->getByteCount) {
        TavrinLog("WARNING: Interface must have `getByteCount()` callback\n");
        return 0;
    }
    if (!callbacks->getObject) {
        TavrinLog("WARNING: Interface must have `getObject()`\n");
        return 0;
    }
    // A negative dataSize wraps a userdata that already exists; it must be a full one, as a light
    // userdata has another type.
    const bool refers = callbacks->dataSize < 0;
    if (refers && lua_type(L, -1) != LUA_TUSERDATA) {
        TavrinLog("WARNING: `dataSize` < 0 but item on top of stack is not a userdata\n");
        return 0;
    }
    // Recorded before anything is pushed, so the userdata can still be found once the proxy and
    // its environment lie above it.
    const int referred = lua_gettop(L);

    // A referring proxy gets an empty block; that zero length is what later sends
    // TavrinMemoryAcquireInterface to the referred userdata.
    void* block = lua_newuserdata(L, callbacks->dataSize > 0 ? (size_t)callbacks->dataSize : 0);
    if (callbacks->dataSize > 0) {
        memset(block, 0, (size_t)callbacks->dataSize);
    }
    lua_createtable(L, 4, 0);
    if (refers) {
        // The environment's reference keeps the userdata alive as long as the proxy.
        lua_pushvalue(L, referred);
        lua_rawseti(L, -2, kEnvReferred);
    }
    // The copy is itself a userdata, so the caller's structure may go out of scope and Lua
    // collects the copy once nothing refers to it.
    void* copy = lua_newuserdata(L, sizeof *callbacks);
    memcpy(copy, callbacks, sizeof *callbacks);
    lua_rawseti(L, -2, kEnvCallbacks);
    lua_pushinteger(L, 0);
    lua_rawseti(L, -2, kEnvExtra);
    lua_pushlightuserdata(L, const_cast<void*>(ProxyMark(L)));
    lua_rawseti(L, -2, kEnvMark);
    lua_setfenv(L, -2);
    // Takes the original from under the proxy, so the proxy ends up in its place.
    if (refers) {
        lua_remove(L, referred);
    }
    return 1;
}

int TavrinMemoryBindLookupSlot(lua_State* L, unsigned short* id)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // Here the value on the top stays on the stack, unlike the exit for a full table, which pops
    // the proxy.
    if (!IsProxy(L, -1)) {
        TavrinLog("WARNING: Expected memory proxy on top of stack\n");
        return 0;
    }
    PushSlots(L);
    // After the table's border, or in a hole a release left when the border
    // has reached the last slot.
    int number = (int)lua_objlen(L, -1) + 1;
    // Runs only when the border gives no usable number. With all 4095 slots filled and number 10
    // then released, the border may still be 4095; the scan finds number 10, and the id is 9.
    for (int n = 1; number > kMaxSlots && n <= kMaxSlots; ++n) {
        lua_rawgeti(L, -1, n);
        if (lua_isnil(L, -1)) {
            number = n;
        }
        lua_pop(L, 1);
    }
    if (number > kMaxSlots) {
        TavrinLog("WARNING: Lookup slots all bound\n");
        lua_pop(L, 2);
        return 0;
    }
    // The proxy lies just below the slot table. Storing a copy keeps it alive until the slot is
    // released, so the caller need not hold it.
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, number);
    lua_pop(L, 2);
    if (id) {
        *id = (unsigned short)(number - 1);
    }
    return 1;
}

int TavrinMemoryReleaseLookupSlot(lua_State* L, unsigned short id)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    if (id >= kMaxSlots || !IsBound(L, id)) {
        TavrinLog("WARNING: Attempt to release lookup slot %u, but not bound\n", (unsigned)id);
        return 0;
    }
    PushSlots(L);
    // Encodings already handed out keep the id alone: they fail to resolve while the slot is
    // empty, and stand for the new proxy once it is bound again.
    lua_pushnil(L);
    lua_rawseti(L, -2, (int)id + 1);
    lua_pop(L, 1);
    return 1;
}

int TavrinMemoryPushLookupEncoding(lua_State* L, unsigned short id, unsigned int context)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    if (id >= kMaxSlots || !IsBound(L, id)) {
        TavrinLog("WARNING: Attempt to push lookup encoding (context = %u), but id = %u not bound\n", context,
                  (unsigned)id);
        return 0;
    }
    // Only the low 16 bits of context survive: 0x12345 arrives as 0x2345. The result is a number
    // in pointer form and must not be dereferenced.
    const uintptr_t value = kEncodingBits | ((uintptr_t)id << 2) | ((uintptr_t)(context & 0xFFFF) << 16);
    lua_pushlightuserdata(L, (void*)value);
    return 1;
}

int TavrinMemoryAcquireInterface(lua_State* L, int index, TavrinMemoryData* data)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    if (!data) {
        return 0;
    }
    // Done before the lookup, so a value without an interface leaves operations that can be called
    // and answer 0 or null.
    Reset(data);
    index = AbsoluteIndex(L, index);
    const int top = lua_gettop(L);
    if (!PushProxyFor(L, index, data)) {
        TavrinLog("WARNING: Unable to find memory interface proxy\n");
        lua_settop(L, top);
        return 0;
    }
    const int proxy = lua_gettop(L);
    lua_getfenv(L, proxy);
    const int env = lua_gettop(L);
    lua_rawgeti(L, env, kEnvCallbacks);
    const TavrinMemoryCallbacks* callbacks = static_cast<const TavrinMemoryCallbacks*>(lua_touserdata(L, -1));
    void* block = lua_touserdata(L, proxy);
    size_t size = lua_objlen(L, proxy);
    // An own block of no bytes means either a referring proxy or one without data. In the second
    // case entry 1 is nil, and the provider gets a size of 0.
    if (size == 0) {
        lua_rawgeti(L, env, kEnvReferred);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            block = lua_touserdata(L, -1);
            size = lua_objlen(L, -1);
        }
    }
    lua_rawgeti(L, env, kEnvExtra);
    data->object[kTavrinMemoryWord_Extra].integer = (int32_t)lua_tointeger(L, -1);
    data->object[kTavrinMemoryWord_Flag].bits &= ~(uint64_t)0xFF;
    data->object[kTavrinMemoryWord_Data].pointer = block;
    data->object[kTavrinMemoryWord_DataSize].size = size;
    // Restores the caller's stack, so the provider's getObject sees index as the caller meant it.
    lua_settop(L, top);

    const int result = callbacks && callbacks->getObject ? callbacks->getObject(L, index, data->object) : 0;
    // Drops whatever getObject left on the stack.
    lua_settop(L, top);
    if (!result) {
        TavrinLog("WARNING: Failed to get object memory\n");
        // Wipes words the provider may have filled before it failed.
        Reset(data);
        return 0;
    }
    // Set only after success. It points at the copy held by the proxy's environment, so the proxy
    // must outlive the use of data.
    data->callbacks = callbacks;
    return result;
}
