/* Values exchanged between Lua and plug-ins: a tree of booleans, numbers,
 * strings, arrays and dictionaries. A Lua table becomes a dictionary (an array
 * too: its keys 1, 2, ... become number keys); a value pushed back becomes the
 * Lua value it stands for. Strings from Lua keep their bytes exactly (a round
 * trip gives them back unchanged); text given to TavrinValueNewString is taken
 * as UTF-8, else as Mac OS Roman, and pushed to Lua as UTF-8. Tables nested
 * deeper than the Lua stack allows (about 4000 levels) are cut there: the
 * deeper levels are left out. */
#ifndef TavrinValue_H
#define TavrinValue_H

#include "TavrinExternal.h"
#include "TavrinMacros.h"

#include "lua.h"

#include <stddef.h>

TAVRIN_EXTERN_C_BEGIN

typedef enum {
    kTavrinValueNil = 0, /* the type of a null value */
    kTavrinValueBoolean,
    kTavrinValueNumber,
    kTavrinValueString,
    kTavrinValueArray,
    kTavrinValueDictionary,
} TavrinValueType;

typedef struct TavrinValue TavrinValue;

TAVRIN_API TavrinValue* TavrinValueNewBoolean(int value);
TAVRIN_API TavrinValue* TavrinValueNewNumber(double value);
/* A C string of any encoding: UTF-8, else Mac OS Roman; null is the empty
 * string. */
TAVRIN_API TavrinValue* TavrinValueNewString(const char* text);
/* length bytes kept as they are (file contents, binary data). */
TAVRIN_API TavrinValue* TavrinValueNewBytes(const void* bytes, size_t length);
TAVRIN_API TavrinValue* TavrinValueNewArray(void);
TAVRIN_API TavrinValue* TavrinValueNewDictionary(void);
/* Frees the value and everything it holds; null is allowed. */
TAVRIN_API void TavrinValueRelease(TavrinValue* value);

/* The array takes element (null leaves a position that pushes nothing). */
TAVRIN_API void TavrinValueArrayAppend(TavrinValue* array, TavrinValue* element);
/* The dictionary takes key and value, replacing the entry of an equal key. */
TAVRIN_API void TavrinValueDictionarySet(TavrinValue* dictionary, TavrinValue* key, TavrinValue* value);

TAVRIN_API TavrinValueType TavrinValueGetType(const TavrinValue* value);
TAVRIN_API int TavrinValueGetBoolean(const TavrinValue* value);
TAVRIN_API double TavrinValueGetNumber(const TavrinValue* value);
/* The bytes of a string (terminated; length written when asked). */
TAVRIN_API const char* TavrinValueGetString(const TavrinValue* value, size_t* length);
/* Elements of an array, entries of a dictionary (in the order they were set). */
TAVRIN_API size_t TavrinValueGetCount(const TavrinValue* value);
TAVRIN_API const TavrinValue* TavrinValueGetElement(const TavrinValue* array, size_t index);
TAVRIN_API const TavrinValue* TavrinValueGetKey(const TavrinValue* dictionary, size_t index);
TAVRIN_API const TavrinValue* TavrinValueGetEntry(const TavrinValue* dictionary, size_t index);
/* The value under the string key, or null. */
TAVRIN_API const TavrinValue* TavrinValueLookup(const TavrinValue* dictionary, const char* key);

/* The table at the (positive, absolute) index as a new dictionary, or null.
 * Entries whose key or value does not convert (functions, userdata, a table
 * already being converted) are left out; {filename, baseDir} tables become
 * the file's bytes. Free it with TavrinValueRelease. */
TAVRIN_API TavrinValue* TavrinLuaCreateDictionary(lua_State* L, int index);
/* Pushes the Lua value of value: 1, or 0 with nothing pushed (null). A null
 * element of an array leaves its position in the table empty, a null key or
 * value of a dictionary leaves out the entry. */
TAVRIN_API int TavrinLuaPushValue(lua_State* L, const TavrinValue* value);

/* Pixels for TavrinLuaPushImage: rows top first, bytesPerRow 0 for tightly
 * packed rows. */
typedef struct TavrinBitmap {
    unsigned int width;
    unsigned int height;
    TavrinExternalBitmapFormat format;
    size_t bytesPerRow;
    const void* rows;
} TavrinBitmap;

/* Pushes a new image object showing a copy of the pixels, as display.newImage
 * does (on the stage, at the origin): 1, or 0 with nothing pushed. One byte
 * per pixel is a grey image. */
TAVRIN_API int TavrinLuaPushImage(lua_State* L, const TavrinBitmap* bitmap);

TAVRIN_EXTERN_C_END

#endif /* TavrinValue_H */
