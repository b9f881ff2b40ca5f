// The plug-in of the plug-in interface games: require("plugapi") finds its
// entry point in the program (the test preloads it). It supplies external
// textures whose pixels, size and format the game chooses and says what the
// engine asked of them; it provides byte buffers through memory proxies and
// consumes the memory of any value the game hands it; it converts tables to
// value trees and back, and makes images from its own pixels; and it calls
// the interface from a thread of its own, as plug-ins must not.
#include "TavrinExternal.h"
#include "TavrinLua.h"
#include "TavrinMemory.h"
#include "TavrinValue.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
// External textures

struct Texture {
    std::string name;
    unsigned int width = 1;
    unsigned int height = 1;
    TavrinExternalBitmapFormat format = kTavrinExternalBitmapFormat_RGBA;
    unsigned char color[4] = {255, 255, 255, 255};
    bool nullBits = false;
    std::vector<unsigned char> pixels;
    int requests = 0;
    int releases = 0;
};

unsigned int Width(void* data)
{
    return static_cast<Texture*>(data)->width;
}

unsigned int Height(void* data)
{
    return static_cast<Texture*>(data)->height;
}

TavrinExternalBitmapFormat Format(void* data)
{
    return static_cast<Texture*>(data)->format;
}

const void* Request(void* data)
{
    Texture* texture = static_cast<Texture*>(data);
    ++texture->requests;
    if (texture->nullBits) {
        return nullptr;
    }
    const size_t bytesPerPixel = (size_t)TavrinExternalFormatBPP(texture->format);
    texture->pixels.resize((size_t)texture->width * texture->height * bytesPerPixel);
    for (size_t i = 0; i < texture->pixels.size(); ++i) {
        texture->pixels[i] = texture->color[i % bytesPerPixel];
    }
    return texture->pixels.data();
}

void Release(void* data)
{
    Texture* texture = static_cast<Texture*>(data);
    ++texture->releases;
    texture->pixels.clear();
}

void Finalize(void* data)
{
    Texture* texture = static_cast<Texture*>(data);
    std::printf("T: finalize %s\n", texture->name.c_str());
    std::fflush(stdout);
    delete texture;
}

void ReadColor(lua_State* L, int index, unsigned char color[4])
{
    for (int i = 0; i < 4; ++i) {
        lua_rawgeti(L, index, i + 1);
        color[i] = (unsigned char)(lua_isnumber(L, -1) ? lua_tointeger(L, -1) : 255);
        lua_pop(L, 1);
    }
}

Texture* CheckTexture(lua_State* L)
{
    Texture* texture = static_cast<Texture*>(TavrinExternalGetUserData(L));
    if (!texture) {
        luaL_error(L, "not a plugapi texture");
    }
    return texture;
}

// tex:setColor({r, g, b, a}): the pixels the next request gets.
int SetColor(lua_State* L)
{
    Texture* texture = CheckTexture(L);
    luaL_checktype(L, 2, LUA_TTABLE);
    ReadColor(L, 2, texture->color);
    return 0;
}

// tex:resize(width, height)
int Resize(lua_State* L)
{
    Texture* texture = CheckTexture(L);
    texture->width = (unsigned int)luaL_checknumber(L, 2);
    texture->height = (unsigned int)luaL_checknumber(L, 3);
    return 0;
}

// Keys the texture object does not know: counters and two methods.
int GetField(lua_State* L, const char* field, void* data)
{
    Texture* texture = static_cast<Texture*>(data);
    if (strcmp(field, "requests") == 0) {
        lua_pushinteger(L, texture->requests);
    } else if (strcmp(field, "releases") == 0) {
        lua_pushinteger(L, texture->releases);
    } else if (strcmp(field, "name") == 0) {
        lua_pushstring(L, texture->name.c_str());
    } else if (strcmp(field, "setColor") == 0) {
        lua_pushcfunction(L, SetColor);
    } else if (strcmp(field, "resize") == 0) {
        lua_pushcfunction(L, Resize);
    } else {
        return 0;
    }
    return 1;
}

// newTexture{name, width, height, format = "rgba"|"rgb"|"mask"|<number>,
// color = {r, g, b, a}, size = <record size>, without = "width"|"bitmap",
// nullBits = true}: the texture object, or nil.
int NewTexture(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    Texture* texture = new Texture();
    TavrinExternalTextureCallbacks callbacks = {sizeof callbacks, Width,    Height,  Request,
                                                Release,          Format,   Finalize, GetField};
    lua_getfield(L, 1, "name");
    texture->name = luaL_optstring(L, -1, "texture");
    lua_getfield(L, 1, "width");
    texture->width = (unsigned int)luaL_optnumber(L, -1, 1);
    lua_getfield(L, 1, "height");
    texture->height = (unsigned int)luaL_optnumber(L, -1, 1);
    lua_getfield(L, 1, "format");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        texture->format = (TavrinExternalBitmapFormat)lua_tointeger(L, -1);
    } else if (const char* format = lua_tostring(L, -1)) {
        texture->format = strcmp(format, "mask") == 0  ? kTavrinExternalBitmapFormat_Mask
                          : strcmp(format, "rgb") == 0 ? kTavrinExternalBitmapFormat_RGB
                                                       : kTavrinExternalBitmapFormat_RGBA;
    }
    lua_getfield(L, 1, "color");
    if (lua_istable(L, -1)) {
        ReadColor(L, lua_gettop(L), texture->color);
    }
    lua_getfield(L, 1, "size");
    callbacks.size = (uint64_t)luaL_optnumber(L, -1, (lua_Number)sizeof callbacks);
    lua_getfield(L, 1, "without");
    if (const char* without = lua_tostring(L, -1)) {
        if (strcmp(without, "width") == 0) {
            callbacks.onGetWidth = nullptr;
        } else if (strcmp(without, "bitmap") == 0) {
            callbacks.onRequestBitmap = nullptr;
        }
    }
    lua_getfield(L, 1, "nullBits");
    texture->nullBits = lua_toboolean(L, -1);
    lua_settop(L, 1);

    if (!TavrinExternalPushTexture(L, &callbacks, texture)) {
        delete texture;  // the engine kept nothing
        lua_pushnil(L);
    }
    return 1;
}

// isTexture(value): whether TavrinExternalGetUserData knows the value.
int IsTexture(lua_State* L)
{
    lua_pushboolean(L, TavrinExternalGetUserData(L) != nullptr);
    return 1;
}

// formatBPP(n)
int FormatBPP(lua_State* L)
{
    lua_pushinteger(L, TavrinExternalFormatBPP((TavrinExternalBitmapFormat)luaL_checkinteger(L, 1)));
    return 1;
}


// ----------------------------------------------------------------------------
// Memory: buffers provided, and any value's memory consumed

const char kBufferMetatable[] = "plugapi.buffer";
const char kFixedBufferMetatable[] = "plugapi.fixedbuffer";

// A buffer userdata's block; word 3 of the object area points at it.
struct Buffer {
    std::string bytes;
    bool refuse;  // getObject fails
};

Buffer* ObjectBuffer(TavrinMemoryWord* object)
{
    return static_cast<Buffer*>(object[3].pointer);
}

const void* BufferReadable(TavrinMemoryWord* object)
{
    return ObjectBuffer(object)->bytes.data();
}

void* BufferWriteable(TavrinMemoryWord* object)
{
    return &ObjectBuffer(object)->bytes[0];
}

size_t BufferCount(TavrinMemoryWord* object)
{
    return ObjectBuffer(object)->bytes.size();
}

int BufferResize(TavrinMemoryWord* object, size_t size, int)
{
    ObjectBuffer(object)->bytes.resize(size, '.');
    return 1;
}

int BufferAuxiliary1(TavrinMemoryWord*, int a, int b)
{
    return 10 * a + b;
}

bool IsBufferUserdata(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index)) {
        return false;
    }
    luaL_getmetatable(L, kBufferMetatable);
    luaL_getmetatable(L, kFixedBufferMetatable);
    const bool result = lua_rawequal(L, -1, -3) || lua_rawequal(L, -2, -3);
    lua_pop(L, 3);
    return result;
}

// Through "__memory" the value is the buffer; through a lookup slot the
// buffer is the userdata the bound proxy refers to.
int BufferObject(lua_State* L, int index, TavrinMemoryWord* object)
{
    Buffer* buffer = nullptr;
    if (object[kTavrinMemoryWord_FromLookup].integer == 1) {
        if (object[kTavrinMemoryWord_DataSize].size == sizeof(Buffer)) {
            buffer = static_cast<Buffer*>(object[kTavrinMemoryWord_Data].pointer);
        }
    } else if (IsBufferUserdata(L, index)) {
        buffer = static_cast<Buffer*>(lua_touserdata(L, index));
    }
    if (!buffer || buffer->refuse) {
        return 0;
    }
    object[3].pointer = buffer;
    return 1;
}

TavrinMemoryCallbacks BufferCallbacks(bool resizable, int dataSize)
{
    TavrinMemoryCallbacks callbacks = {};
    callbacks.getReadableBytes = BufferReadable;
    callbacks.getWriteableBytes = BufferWriteable;
    callbacks.getByteCount = BufferCount;
    callbacks.resize = resizable ? BufferResize : nullptr;
    callbacks.auxiliary1 = BufferAuxiliary1;
    callbacks.getObject = BufferObject;
    callbacks.dataSize = dataSize;
    return callbacks;
}

int BufferGC(lua_State* L)
{
    static_cast<Buffer*>(lua_touserdata(L, 1))->~Buffer();
    return 0;
}

// The buffer metatables, their "__memory" the proxy of all buffers.
void RegisterBufferMetatable(lua_State* L, const char* name, bool resizable)
{
    luaL_newmetatable(L, name);
    lua_pushcfunction(L, BufferGC);
    lua_setfield(L, -2, "__gc");
    const TavrinMemoryCallbacks callbacks = BufferCallbacks(resizable, 0);
    if (TavrinMemoryCreateInterface(L, &callbacks)) {
        lua_setfield(L, -2, "__memory");
    }
    lua_pop(L, 1);
}

// newBuffer(text [, {fixed = true, refuse = true}])
int NewBuffer(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    bool fixed = false, refuse = false;
    if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "fixed");
        fixed = lua_toboolean(L, -1);
        lua_getfield(L, 2, "refuse");
        refuse = lua_toboolean(L, -1);
        lua_pop(L, 2);
    }
    new (lua_newuserdata(L, sizeof(Buffer))) Buffer{std::string(text, length), refuse};
    luaL_getmetatable(L, fixed ? kFixedBufferMetatable : kBufferMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

// createInterface{without = "readable"|"writeable"|"count"|"object"|"bytes",
// dataSize = n, top = value}: whether a proxy was made where it belongs.
int CreateInterface(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    TavrinMemoryCallbacks callbacks = BufferCallbacks(true, 0);
    lua_getfield(L, 1, "dataSize");
    callbacks.dataSize = (int32_t)luaL_optinteger(L, -1, 0);
    lua_getfield(L, 1, "without");
    const char* without = lua_tostring(L, -1);
    const std::string missing = without ? without : "";
    if (missing == "readable" || missing == "bytes") {
        callbacks.getReadableBytes = nullptr;
    }
    if (missing == "writeable" || missing == "bytes") {
        callbacks.getWriteableBytes = nullptr;
    }
    if (missing == "count") {
        callbacks.getByteCount = nullptr;
    }
    if (missing == "object") {
        callbacks.getObject = nullptr;
    }
    lua_getfield(L, 1, "top");
    const int top = lua_gettop(L);
    if (!TavrinMemoryCreateInterface(L, &callbacks)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The proxy is pushed, or takes the place of the value it refers to.
    lua_pushboolean(L, lua_gettop(L) == (callbacks.dataSize < 0 ? top : top + 1));
    return 1;
}

// Binds the value on the top; pushes its slot id, or nil.
int PushBound(lua_State* L)
{
    unsigned short id = 0;
    if (TavrinMemoryBindLookupSlot(L, &id)) {
        lua_pushinteger(L, id);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// bind(value): the value (a proxy, or a buffer whose own proxy is made with
// dataSize -1) bound to a slot; its id, or nil.
int Bind(lua_State* L)
{
    lua_settop(L, 1);
    if (IsBufferUserdata(L, 1)) {
        const TavrinMemoryCallbacks callbacks = BufferCallbacks(true, -1);
        TavrinMemoryCreateInterface(L, &callbacks);
    }
    return PushBound(L);
}

// bindNew(): a new proxy with 8 bytes of data bound to a slot; its id, or nil.
int BindNew(lua_State* L)
{
    const TavrinMemoryCallbacks callbacks = BufferCallbacks(true, 8);
    TavrinMemoryCreateInterface(L, &callbacks);
    return PushBound(L);
}

int ReleaseSlot(lua_State* L)
{
    lua_pushboolean(L, TavrinMemoryReleaseLookupSlot(L, (unsigned short)luaL_checkinteger(L, 1)));
    return 1;
}

// encoding(id, context): the light userdata, or nil.
int Encoding(lua_State* L)
{
    const unsigned short id = (unsigned short)luaL_checkinteger(L, 1);
    const unsigned int context = (unsigned int)luaL_checknumber(L, 2);
    if (!TavrinMemoryPushLookupEncoding(L, id, context)) {
        lua_pushnil(L);
    }
    return 1;
}

// acquire(value): what a consumer sees, as a table {result, count, bytes,
// writeable, fromLookup, slot, context, dataSize, auxiliary}.
int Acquire(lua_State* L)
{
    lua_settop(L, 1);
    TavrinMemoryData data;
    const int result = TavrinMemoryAcquireInterface(L, 1, &data);
    if (lua_gettop(L) != 1) {
        return luaL_error(L, "the stack changed");
    }
    lua_createtable(L, 0, 9);
    lua_pushinteger(L, result);
    lua_setfield(L, -2, "result");
    const size_t count = data.getByteCount(&data);
    lua_pushinteger(L, (lua_Integer)count);
    lua_setfield(L, -2, "count");
    if (const void* bytes = data.getReadableBytes(&data)) {
        lua_pushlstring(L, static_cast<const char*>(bytes), count);
        lua_setfield(L, -2, "bytes");
    }
    lua_pushboolean(L, data.getWriteableBytes(&data) != nullptr);
    lua_setfield(L, -2, "writeable");
    if (result) {
        lua_pushinteger(L, data.object[kTavrinMemoryWord_FromLookup].integer);
        lua_setfield(L, -2, "fromLookup");
        if (data.object[kTavrinMemoryWord_FromLookup].integer == 1) {
            lua_pushinteger(L, data.object[kTavrinMemoryWord_SlotId].integer);
            lua_setfield(L, -2, "slot");
            lua_pushinteger(L, data.object[kTavrinMemoryWord_Context].integer);
            lua_setfield(L, -2, "context");
        }
        lua_pushinteger(L, (lua_Integer)data.object[kTavrinMemoryWord_DataSize].size);
        lua_setfield(L, -2, "dataSize");
    }
    lua_pushinteger(L, data.auxiliary1(&data, 4, 2));
    lua_setfield(L, -2, "auxiliary");
    return 1;
}

// copy(value, size, doNotZero): the destination of copyBytesTo, filled with
// "#" first, zero bytes shown as "0".
int Copy(lua_State* L)
{
    const size_t size = (size_t)luaL_checkinteger(L, 2);
    TavrinMemoryData data;
    TavrinMemoryAcquireInterface(L, 1, &data);
    std::string destination(size, '#');
    data.copyBytesTo(&data, &destination[0], size, lua_toboolean(L, 3));
    for (char& c : destination) {
        if (c == '\0') {
            c = '0';
        }
    }
    lua_pushlstring(L, destination.data(), destination.size());
    return 1;
}

// write(value, text): text written through getWriteableBytesOfSize; whether
// there were bytes to write to.
int Write(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    TavrinMemoryData data;
    TavrinMemoryAcquireInterface(L, 1, &data);
    void* bytes = data.getWriteableBytesOfSize(&data, length);
    if (bytes) {
        memcpy(bytes, text, length);
    }
    lua_pushboolean(L, bytes != nullptr);
    return 1;
}

// ----------------------------------------------------------------------------
// Values

// b:true, n:10, s:"text", [element, ...], {key=value, ...} (keys sorted).
std::string Describe(const TavrinValue* value)
{
    char number[64];
    switch (TavrinValueGetType(value)) {
    case kTavrinValueBoolean: return TavrinValueGetBoolean(value) ? "b:true" : "b:false";
    case kTavrinValueNumber:
        snprintf(number, sizeof number, "n:%g", TavrinValueGetNumber(value));
        return number;
    case kTavrinValueString: {
        size_t length = 0;
        const char* text = TavrinValueGetString(value, &length);
        return "s:\"" + std::string(text, length) + "\"";
    }
    case kTavrinValueArray: {
        std::string result = "[";
        for (size_t i = 0; i < TavrinValueGetCount(value); ++i) {
            result += (i ? ", " : "") + Describe(TavrinValueGetElement(value, i));
        }
        return result + "]";
    }
    case kTavrinValueDictionary: {
        std::vector<std::string> entries;
        for (size_t i = 0; i < TavrinValueGetCount(value); ++i) {
            entries.push_back(Describe(TavrinValueGetKey(value, i)) + "=" + Describe(TavrinValueGetEntry(value, i)));
        }
        std::sort(entries.begin(), entries.end());
        std::string result = "{";
        for (size_t i = 0; i < entries.size(); ++i) {
            result += (i ? ", " : "") + entries[i];
        }
        return result + "}";
    }
    default: return "nil";
    }
}

// describe(table [, key]): the dictionary the table becomes (or the entry
// under the string key), described.
int DescribeTable(lua_State* L)
{
    TavrinValue* dictionary = TavrinLuaCreateDictionary(L, 1);
    const std::string text = lua_isstring(L, 2) ? Describe(TavrinValueLookup(dictionary, lua_tostring(L, 2)))
                                                : Describe(dictionary);
    TavrinValueRelease(dictionary);
    lua_pushstring(L, text.c_str());
    return 1;
}

// roundTrip(table): the table made from its dictionary.
int RoundTrip(lua_State* L)
{
    TavrinValue* dictionary = TavrinLuaCreateDictionary(L, 1);
    const int pushed = TavrinLuaPushValue(L, dictionary);
    TavrinValueRelease(dictionary);
    return pushed;
}

// atNegativeIndex(table): whether a dictionary is made from index -1.
int AtNegativeIndex(lua_State* L)
{
    lua_settop(L, 1);
    TavrinValue* dictionary = TavrinLuaCreateDictionary(L, -1);
    lua_pushboolean(L, dictionary != nullptr);
    TavrinValueRelease(dictionary);
    return 1;
}

// external(bytes): the Lua string of a C string of unknown encoding.
int External(lua_State* L)
{
    TavrinValue* value = TavrinValueNewString(luaL_checkstring(L, 1));
    const int pushed = TavrinLuaPushValue(L, value);
    TavrinValueRelease(value);
    return pushed;
}

// made(): a tree built in C, pushed: {list = ["a", <none>, 3], flag = true,
// [2] = "two", ["x"] replaced by "second"}, and the push result of the list.
int Made(lua_State* L)
{
    TavrinValue* list = TavrinValueNewArray();
    TavrinValueArrayAppend(list, TavrinValueNewString("a"));
    TavrinValueArrayAppend(list, nullptr);
    TavrinValueArrayAppend(list, TavrinValueNewNumber(3));
    const int listResult = TavrinLuaPushValue(L, list);
    lua_pop(L, listResult);
    TavrinValue* dictionary = TavrinValueNewDictionary();
    TavrinValueDictionarySet(dictionary, TavrinValueNewString("list"), list);
    TavrinValueDictionarySet(dictionary, TavrinValueNewString("flag"), TavrinValueNewBoolean(1));
    TavrinValueDictionarySet(dictionary, TavrinValueNewNumber(2), TavrinValueNewString("two"));
    TavrinValueDictionarySet(dictionary, TavrinValueNewString("x"), TavrinValueNewString("first"));
    TavrinValueDictionarySet(dictionary, TavrinValueNewString("x"), TavrinValueNewString("second"));
    TavrinLuaPushValue(L, dictionary);
    TavrinValueRelease(dictionary);
    lua_pushinteger(L, listResult);
    return 2;
}

// pushImage(width, height, format, {r, g, b, a}, padding): an image object of
// those pixels (rows padded by padding bytes), or nil.
int PushImage(lua_State* L)
{
    TavrinBitmap bitmap = {};
    bitmap.width = (unsigned int)luaL_checkinteger(L, 1);
    bitmap.height = (unsigned int)luaL_checkinteger(L, 2);
    const char* format = luaL_checkstring(L, 3);
    bitmap.format = strcmp(format, "mask") == 0  ? kTavrinExternalBitmapFormat_Mask
                    : strcmp(format, "rgb") == 0 ? kTavrinExternalBitmapFormat_RGB
                                                 : kTavrinExternalBitmapFormat_RGBA;
    unsigned char color[4];
    luaL_checktype(L, 4, LUA_TTABLE);
    ReadColor(L, 4, color);
    const size_t padding = (size_t)luaL_optinteger(L, 5, 0);
    const size_t bytesPerPixel = (size_t)TavrinExternalFormatBPP(bitmap.format);
    bitmap.bytesPerRow = bitmap.width * bytesPerPixel + padding;
    std::vector<unsigned char> rows(bitmap.bytesPerRow * bitmap.height, 0);
    for (size_t y = 0; y < bitmap.height; ++y) {
        for (size_t x = 0; x < bitmap.width * bytesPerPixel; ++x) {
            rows[y * bitmap.bytesPerRow + x] = color[x % bytesPerPixel];
        }
    }
    bitmap.rows = rows.data();
    if (!TavrinLuaPushImage(L, &bitmap)) {
        lua_pushnil(L);
    }
    return 1;
}

// ----------------------------------------------------------------------------
// A worker thread that calls the interface

// A worker still running when the process ends is waited for (a joinable
// thread destroyed at exit would terminate the process).
struct Worker {
    std::thread thread;
    ~Worker()
    {
        if (thread.joinable()) {
            thread.join();
        }
    }
};
Worker sWorker;
TavrinLuaRef sWorkerListener = nullptr;

// dispatchFromThread(listener, count): a thread that makes and dispatches
// count "fromThread" events to the listener while the game goes on.
int DispatchFromThread(lua_State* L)
{
    luaL_checkany(L, 1);
    const int count = (int)luaL_checkinteger(L, 2);
    if (sWorker.thread.joinable()) {
        return luaL_error(L, "a worker is running");
    }
    sWorkerListener = TavrinLuaNewRef(L, 1);
    sWorker.thread = std::thread([L, count]() {
        for (int i = 0; i < count; ++i) {
            TavrinLuaNewEvent(L, "fromThread");
            TavrinLuaDispatchEvent(L, sWorkerListener, 0);
            TavrinLuaDispatchRuntimeEvent(L, 0);
            TavrinValueRelease(TavrinLuaCreateDictionary(L, 1));
        }
        TavrinLuaLog(L, "worker done after %d events\n", count);
    });
    return 0;
}

// joinThread(): waits for the worker, then dispatches one event to its
// listener here, on the game's thread.
int JoinThread(lua_State* L)
{
    if (sWorker.thread.joinable()) {
        sWorker.thread.join();
    }
    TavrinLuaNewEvent(L, "fromMain");
    TavrinLuaDispatchEvent(L, sWorkerListener, 0);
    TavrinLuaDeleteRef(L, sWorkerListener);
    sWorkerListener = nullptr;
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"newTexture", NewTexture},
    {"isTexture", IsTexture},
    {"formatBPP", FormatBPP},
    {"newBuffer", NewBuffer},
    {"createInterface", CreateInterface},
    {"bind", Bind},
    {"bindNew", BindNew},
    {"release", ReleaseSlot},
    {"encoding", Encoding},
    {"acquire", Acquire},
    {"copy", Copy},
    {"write", Write},
    {"describe", DescribeTable},
    {"roundTrip", RoundTrip},
    {"atNegativeIndex", AtNegativeIndex},
    {"external", External},
    {"made", Made},
    {"pushImage", PushImage},
    {"dispatchFromThread", DispatchFromThread},
    {"joinThread", JoinThread},
    {nullptr, nullptr},
};

} // namespace

extern "C" TAVRIN_API int luaopen_plugapi(lua_State* L)
{
    RegisterBufferMetatable(L, kBufferMetatable, true);
    RegisterBufferMetatable(L, kFixedBufferMetatable, false);
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    return 1;
}
