// Abstract bases of platform data and fonts: reference-counted bytes read in
// chunks (with their Lua userdata "PlatformData"), and a font face at a size.
#pragma once

#include "Vex_Allocator.h"

struct lua_State;

namespace Vex {

class PlatformData {
public:
    enum Origin { kSet = 0, kCurrent = 1, kEnd = 2 };
    static const char kMetatableName[];  // "PlatformData"
    // Largest chunk the Lua reader returns per call.
    static const size_t kReaderChunkSize = 2048;

    PlatformData() : fRefCount(0) {}
    virtual ~PlatformData() = 0;

    PlatformData(const PlatformData&) = delete;
    PlatformData& operator=(const PlatformData&) = delete;

    void Retain() { ++fRefCount; }
    // Drops one reference; destroys the object when the count was 1 or less.
    virtual void Release();
    S32 GetRefCount() const { return fRefCount; }

    // The next bytes (at most maxLength) and their count; advances. Null with
    // length 0 at the end.
    virtual const void* Read(size_t maxLength, size_t& length) = 0;
    virtual void Seek(Origin origin, long offset) = 0;
    virtual size_t GetLength() const = 0;

    // Registers the "PlatformData" metatable (its __gc destroys the data).
    static void Initialize(lua_State* L);
    // Pushes a userdata that owns data.
    static void PushUserdata(lua_State* L, PlatformData* data);
    // Pushes a function (bound to the data's userdata) that returns the next
    // chunk of at most kReaderChunkSize bytes per call and nothing at the end.
    static void PushReader(lua_State* L, PlatformData* data);

private:
    static int Finalize(lua_State* L);
    static int ReadChunk(lua_State* L);

    S32 fRefCount;
};

class PlatformFont {
public:
    virtual ~PlatformFont() = default;

    // A new font of the same face and size; null for a null allocator.
    virtual PlatformFont* CloneUsing(Vex_Allocator* allocator) const = 0;
    virtual const char* Name() const = 0;
    virtual void SetSize(float points) = 0;
    virtual float Size() const = 0;
    // The platform's own font handle.
    virtual void* NativeObject() const = 0;
};

} // namespace Vex
