// The value bridge: Lua tables to value trees and value trees to Lua.
#include "TavrinValue.h"
#include "TavrinThread.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplayImages.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_NetworkCharset.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"
#include "Vex_TextureFactory.h"

#include "lauxlib.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A tree node that owns its children: only the member matching type carries data. Since the
// destructor deletes the children, a node may sit in one container at one place only; adding it
// twice would free it twice.
struct TavrinValue {
    TavrinValueType type = kTavrinValueNil;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<TavrinValue*> elements;                        // array
    std::vector<std::pair<TavrinValue*, TavrinValue*>> entries; // dictionary

    // Deletion recurses once per nesting level. Array elements may be null, which delete accepts.
    ~TavrinValue()
    {
        for (TavrinValue* element : elements) {
            delete element;
        }
        for (auto& entry : entries) {
            delete entry.first;
            delete entry.second;
        }
    }
};

namespace {

TavrinValue* NewValue(TavrinValueType type)
{
    TavrinValue* value = new TavrinValue();
    value->type = type;
    return value;
}

// Scalars compare by content, strings over their full length including zero bytes. Arrays and
// dictionaries compare by address, so two separately built tables with the same contents stay
// distinct keys.
bool SameKey(const TavrinValue* a, const TavrinValue* b)
{
    if (!a || !b || a->type != b->type) {
        return false;
    }
    switch (a->type) {
    case kTavrinValueBoolean: return a->boolean == b->boolean;
    case kTavrinValueNumber: return a->number == b->number;
    case kTavrinValueString: return a->text == b->text;
    default: return a == b;
    }
}

// The text of a C string of unknown encoding, as UTF-8.
std::string ExternalString(const char* bytes, size_t length)
{
    const std::string input(bytes, length);
    std::string output;
    // Converting UTF-8 to itself serves as a validity test, so the input is returned and the
    // output dropped. A lone byte 0x8E is not valid UTF-8, for instance, and goes on to the Mac OS
    // Roman attempt, where it stands for é.
    if (Vex::NetworkCharset::Convert("UTF-8", "UTF-8", input, output)) {
        return input;
    }
    if (Vex::NetworkCharset::Convert("MACINTOSH", "UTF-8", input, output)) {
        return output;
    }
    return "[unrecognized string encoding]";
}

// Lua to values. Tables being converted are in `open`: a table met again
// inside itself is left out rather than converted without end.
class Converter {
public:
    explicit Converter(lua_State* L) : fL(L) {}

    TavrinValue* ToValue(int index);
    TavrinValue* ToDictionary(int index);

private:
    TavrinValue* FileContents(int index);

    lua_State* fL;
    // Holds the tables on the path from the root to the current one, not every table seen so far.
    // ToDictionary adds a table on entry and removes it on exit.
    std::set<const void*> fOpen;
};

// The index must be absolute, because the table case pushes fields and then uses the index again.
// The caller owns the result; null means the Lua value has no counterpart, and ToDictionary then
// drops the entry.
TavrinValue* Converter::ToValue(int index)
{
    lua_State* L = fL;
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return TavrinValueNewBoolean(lua_toboolean(L, index));
    // Numbers get their own case ahead of strings: lua_tolstring would turn a number key into a
    // string in place on the stack, and lua_next could then lose its position.
    case LUA_TNUMBER: return TavrinValueNewNumber(lua_tonumber(L, index));
    case LUA_TSTRING: {
        // Lua strings are bytes: kept as they are, so that they come back
        // unchanged (only C strings of the plug-in's own are decoded).
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        TavrinValue* value = NewValue(kTavrinValueString);
        value->text.assign(bytes, length);
        return value;
    }
    case LUA_TTABLE: {
        lua_getfield(L, index, "filename");
        const int filenameType = lua_type(L, -1);
        lua_getfield(L, index, "baseDir");
        // A file table needs a string or number as filename and a light userdata as baseDir that
        // resolves to a directory; the result kNumDirs counts as none. A table with a filename but
        // an ordinary string as baseDir therefore stays a dictionary.
        const bool isFile = (filenameType == LUA_TSTRING || filenameType == LUA_TNUMBER) &&
                            lua_type(L, -1) == LUA_TLIGHTUSERDATA &&
                            Vex::LuaLibSystem::ToDirectory(L, -1, Vex::MPlatform::kNumDirs) !=
                                Vex::MPlatform::kNumDirs;
        lua_pop(L, 2);
        // A table recognised as a file does not fall back to a dictionary when reading fails: the
        // null from FileContents makes the enclosing table leave the entry out.
        return isFile ? FileContents(index) : ToDictionary(index);
    }
    default: return nullptr;
    }
}

// The bytes of the file a {filename, baseDir} table names, or null.
TavrinValue* Converter::FileContents(int index)
{
    Vex::String path(Vex::LuaContext::GetAllocator(fL));
    if (!Vex::LuaLibSystem::PathForTable(fL, index, path) || !path.GetString()) {
        return nullptr;
    }
    FILE* file = fopen(path.GetString(), "rb");
    if (!file) {
        return nullptr;
    }
    TavrinValue* value = NewValue(kTavrinValueString);
    char buffer[8192];
    size_t count;
    // fread returns 0 both at the end and on an error. A file of 10000 bytes arrives as 8192, then
    // 1808, then 0; an empty file gives an empty string value, not null.
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) {
        value->text.append(buffer, count);
    }
    // The error flag has to be read before fclose ends the stream's life. After a failed read the
    // partial contents are released, so a truncated file is not passed off as whole.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        TavrinValueRelease(value);
        return nullptr;
    }
    return value;
}

TavrinValue* Converter::ToDictionary(int index)
{
    lua_State* L = fL;
    // Relative indices are refused because the pushes below would make them point at another slot;
    // pseudo-indices are negative too and are refused with them.
    if (index < 1 || !lua_istable(L, index)) {
        return nullptr;
    }
    const void* table = lua_topointer(L, index);
    // A failed insert means this table is already being converted further up. For t.self = t the
    // inner call returns null, and the entry self is left out of the result.
    if (!fOpen.insert(table).second) {
        return nullptr;
    }
    TavrinValue* dictionary = TavrinValueNewDictionary();
    // If the Lua stack cannot grow, the loop is skipped and the dictionary comes back empty rather
    // than null, so the entry holding it survives in the parent.
    if (lua_checkstack(L, 3)) {
        lua_pushnil(L);
        while (lua_next(L, index)) {
            const int top = lua_gettop(L);
            // At this point the key is at top - 1 and the value at top. The value is converted
            // only once the key has been, and a key without a value must be released here because
            // no dictionary has taken it.
            if (TavrinValue* key = ToValue(top - 1)) {
                if (TavrinValue* value = ToValue(top)) {
                    TavrinValueDictionarySet(dictionary, key, value);
                } else {
                    TavrinValueRelease(key);
                }
            }
            // Drops the value and anything above it but keeps the key, which lua_next needs to
            // find the following entry.
            lua_settop(L, top - 1);
        }
    }
    // Leaving the set lets a table be converted again elsewhere: in {a = s, b = s} both entries
    // get their own copy of s. Each copy has a single owner, as the destructor requires.
    fOpen.erase(table);
    return dictionary;
}

// ----------------------------------------------------------------------------
// Values to Lua

int PushValue(lua_State* L, const TavrinValue* value);

// Leaves the table on the stack whatever happens to its elements. The result is 0 if any of them
// pushed nothing, but PushValue ignores it and reports 1, since a table was pushed.
int PushArray(lua_State* L, const TavrinValue* array)
{
    int result = 1;
    lua_createtable(L, (int)array->elements.size(), 0);
    int position = 0;
    for (const TavrinValue* element : array->elements) {
        // The position advances for elements that push nothing too, so later ones keep their
        // place: elements a, null, c end up under keys 1 and 3.
        ++position;
        if (PushValue(L, element)) {
            lua_rawseti(L, -2, position);
        } else {
            result = 0;
        }
    }
    return result;
}

void PushDictionary(lua_State* L, const TavrinValue* dictionary)
{
    lua_createtable(L, 0, (int)dictionary->entries.size());
    for (const auto& entry : dictionary->entries) {
        if (PushValue(L, entry.first)) {
            if (PushValue(L, entry.second)) {
                lua_rawset(L, -3);
            } else {
                // The key is already on the stack when its value pushes nothing. It must go, or
                // the next lua_rawset would find a key where it expects the table.
                lua_pop(L, 1);
            }
        }
    }
}

int PushValue(lua_State* L, const TavrinValue* value)
{
    // Each nesting level keeps its table, and in a dictionary also a key, on the stack while the
    // level below is pushed, so room is requested anew every time. A refusal returns 0 before
    // anything is pushed, and the parent skips the element.
    if (!value || !lua_checkstack(L, 3)) {
        return 0;
    }
    switch (value->type) {
    case kTavrinValueBoolean: lua_pushboolean(L, value->boolean); return 1;
    case kTavrinValueNumber: lua_pushnumber(L, value->number); return 1;
    case kTavrinValueString: lua_pushlstring(L, value->text.data(), value->text.size()); return 1;
    case kTavrinValueArray: PushArray(L, value); return 1;
    case kTavrinValueDictionary: PushDictionary(L, value); return 1;
    default: return 0;
    }
}

} // namespace

TavrinValue* TavrinValueNewBoolean(int value)
{
    TavrinValue* result = NewValue(kTavrinValueBoolean);
    result->boolean = value != 0;
    return result;
}

TavrinValue* TavrinValueNewNumber(double value)
{
    TavrinValue* result = NewValue(kTavrinValueNumber);
    result->number = value;
    return result;
}

TavrinValue* TavrinValueNewString(const char* text)
{
    TavrinValue* result = NewValue(kTavrinValueString);
    if (text) {
        // strlen ends the text at its first zero byte; data that contains zeros has to go through
        // TavrinValueNewBytes.
        result->text = ExternalString(text, strlen(text));
    }
    return result;
}

TavrinValue* TavrinValueNewBytes(const void* bytes, size_t length)
{
    TavrinValue* result = NewValue(kTavrinValueString);
    if (bytes) {
        result->text.assign(static_cast<const char*>(bytes), length);
    }
    return result;
}

TavrinValue* TavrinValueNewArray(void)
{
    return NewValue(kTavrinValueArray);
}

TavrinValue* TavrinValueNewDictionary(void)
{
    return NewValue(kTavrinValueDictionary);
}

void TavrinValueRelease(TavrinValue* value)
{
    delete value;
}

// Ownership of element passes in every case: it is deleted when array is null or of another type.
// The caller must not release or use it after a refused call.
void TavrinValueArrayAppend(TavrinValue* array, TavrinValue* element)
{
    if (array && array->type == kTavrinValueArray) {
        array->elements.push_back(element);
    } else {
        delete element;
    }
}

// Takes key and value even when it refuses them, so callers never free either one afterwards.
void TavrinValueDictionarySet(TavrinValue* dictionary, TavrinValue* key, TavrinValue* value)
{
    if (!dictionary || dictionary->type != kTavrinValueDictionary || !key || !value) {
        delete key;
        delete value;
        return;
    }
    // A linear search, so filling a dictionary takes time quadratic in its size. A match keeps its
    // old key and position: setting a = 1, b = 2, a = 3 leaves two entries, a = 3 and then b = 2.
    for (auto& entry : dictionary->entries) {
        if (SameKey(entry.first, key)) {
            delete key;
            delete entry.second;
            entry.second = value;
            return;
        }
    }
    dictionary->entries.emplace_back(key, value);
}

TavrinValueType TavrinValueGetType(const TavrinValue* value)
{
    return value ? value->type : kTavrinValueNil;
}

// There is no Lua truthiness here: a number or string gives 0, just as a false boolean does.
int TavrinValueGetBoolean(const TavrinValue* value)
{
    return value && value->type == kTavrinValueBoolean && value->boolean;
}

// A stored 0 and a value of another type look the same; TavrinValueGetType tells them apart.
double TavrinValueGetNumber(const TavrinValue* value)
{
    return value && value->type == kTavrinValueNumber ? value->number : 0.0;
}

// The pointer refers to the node's own storage and dies with it. The text may contain zero bytes,
// so its length should come from length rather than strlen.
const char* TavrinValueGetString(const TavrinValue* value, size_t* length)
{
    const bool isString = value && value->type == kTavrinValueString;
    if (length) {
        *length = isString ? value->text.size() : 0;
    }
    return isString ? value->text.c_str() : nullptr;
}

size_t TavrinValueGetCount(const TavrinValue* value)
{
    if (!value) {
        return 0;
    }
    return value->type == kTavrinValueArray        ? value->elements.size()
           : value->type == kTavrinValueDictionary ? value->entries.size()
                                                   : 0;
}

// Indices start at 0, unlike the Lua positions PushArray gives. Null means either an index out of
// range or a null element; TavrinValueGetCount tells which.
const TavrinValue* TavrinValueGetElement(const TavrinValue* array, size_t index)
{
    return array && array->type == kTavrinValueArray && index < array->elements.size() ? array->elements[index]
                                                                                        : nullptr;
}

// The same index given to TavrinValueGetEntry yields the value that belongs to this key.
const TavrinValue* TavrinValueGetKey(const TavrinValue* dictionary, size_t index)
{
    return dictionary && dictionary->type == kTavrinValueDictionary && index < dictionary->entries.size()
               ? dictionary->entries[index].first
               : nullptr;
}

const TavrinValue* TavrinValueGetEntry(const TavrinValue* dictionary, size_t index)
{
    return dictionary && dictionary->type == kTavrinValueDictionary && index < dictionary->entries.size()
               ? dictionary->entries[index].second
               : nullptr;
}

// Only string keys match: "1" does not find the number key 1 of a converted Lua array. The result
// still belongs to the dictionary and must not be released.
const TavrinValue* TavrinValueLookup(const TavrinValue* dictionary, const char* key)
{
    if (!dictionary || dictionary->type != kTavrinValueDictionary || !key) {
        return nullptr;
    }
    for (const auto& entry : dictionary->entries) {
        if (entry.first->type == kTavrinValueString && entry.first->text == key) {
            return entry.second;
        }
    }
    return nullptr;
}

TavrinValue* TavrinLuaCreateDictionary(lua_State* L, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Converter(L).ToDictionary(index);
}

int TavrinLuaPushValue(lua_State* L, const TavrinValue* value)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return PushValue(L, value);
}

int TavrinLuaPushImage(lua_State* L, const TavrinBitmap* bitmap)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (!bitmap || !bitmap->rows || !runtime) {
        return 0;
    }
    // An image is never a mask: one byte per pixel is grey, drawn as RGB.
    const int bytesPerPixel = TavrinExternalFormatBPP(bitmap->format);
    const Vex::PlatformBitmap::Format format =
        bytesPerPixel == 4 ? Vex::PlatformBitmap::kRGBA : Vex::PlatformBitmap::kRGB;
    // The size is checked before anything is allocated, using the pixel size of the copy's format
    // rather than the source's, because a grey source grows when expanded to RGB.
    if (bitmap->width == 0 || bitmap->height == 0 ||
        !Vex::PlatformPluginBitmap::SizeFits(bitmap->width, bitmap->height, Vex::PlatformBitmap::BytesPerPixel(format))) {
        return 0;
    }
    const size_t rowBytes = (size_t)bitmap->width * bytesPerPixel;
    const size_t stride = bitmap->bytesPerRow ? bitmap->bytesPerRow : rowBytes;
    // A stride shorter than a row would make rows overlap and let the last one be read past its
    // end.
    if (stride < rowBytes) {
        return 0;
    }
    Vex::Display& display = runtime->GetDisplay();
    Vex::BufferBitmap* copy = new Vex::BufferBitmap(display.GetAllocator(), bitmap->width, bitmap->height, format,
                                                    Vex::PlatformBitmap::kUp);
    U8* pixels = copy->WriteAccess();
    if (!pixels) {
        // No paint has been given the bitmap yet, so it is freed here.
        delete copy;
        return 0;
    }
    const U8* rows = static_cast<const U8*>(bitmap->rows);
    for (unsigned int y = 0; y < bitmap->height; ++y) {
        const U8* row = rows + y * stride;
        if (bytesPerPixel == 1) {
            // Each grey byte becomes three equal channels, so this offset counts 3 bytes per pixel
            // while rowBytes counts one. At width 5, row 2 starts at byte 30 of the copy.
            U8* out = pixels + (size_t)y * bitmap->width * 3;
            for (unsigned int x = 0; x < bitmap->width; ++x) {
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
            }
        } else {
            // Copies only the pixels and skips any padding: an RGB row 5 pixels wide with a stride
            // of 16 gives 15 bytes, which land tightly packed in the copy.
            memcpy(pixels + y * rowBytes, row, rowBytes);
        }
    }
    Vex::BitmapPaint* paint = Vex::BitmapPaint::NewFromBitmap(display.GetTextureFactory(), copy, false);
    if (!paint) {
        return 0;
    }
    return Vex::LuaLibDisplayImages::PushImage(L, nullptr, paint, display, nullptr) ? 1 : 0;
}
