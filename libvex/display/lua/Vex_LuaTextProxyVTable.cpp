/*
 * Serves Lua reads and writes on text and embossed text by looking the key up in a small hash and
 * switching on the position found. A key the embossed table does not answer goes to the text table
 * and from there to the shape table, by a qualified call rather than a virtual one. Lua methods
 * find their object again through the Check functions, which follow the Parent chain of the
 * object's table. A "_properties" read is built from the inside out: each level takes its parent's
 * string off the stack and pushes a longer one.
 */
#include "Vex_LuaTextProxyVTable.h"

#include "Vex_Display.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibNative.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"
#include "Vex_TextObject.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

namespace {

// Follows Parent() upwards from table and compares addresses, which works because the kinds asked
// for here are single static instances. The root is the table whose Parent() is itself, and the
// walk ends only there or at kind. The match is tested first, so the root can be asked for too. An
// embossed table reaches the text table on its second step; a plain shape table runs on to the
// root and gives false.
bool DerivesFrom(const LuaProxyVTable& table, const LuaProxyVTable& kind)
{
    for (const LuaProxyVTable* t = &table;; t = &t->Parent()) {
        if (t == &kind) {
            return true;
        }
        if (&t->Parent() == t) {
            return false;
        }
    }
}

// The order is part of the logic: ValueForKey switches on these positions, so a name that moves
// needs its case number moved too. The same array feeds the "_properties" listing.
const char* const kTextKeys[] = {
    "text",           // 0
    "size",           // 1
    "setMask",        // 2
    "setTextColor#",  // 3
    "baselineOffset", // 4
};
const int kNumTextKeys = (int)(sizeof kTextKeys / sizeof kTextKeys[0]);

// "font" is this system's own addition: a new font renders the text again.
const char* const kTextWriteKeys[] = {"text", "size", "font"};
const int kNumTextWriteKeys = (int)(sizeof kTextWriteKeys / sizeof kTextWriteKeys[0]);

const char* const kEmbossedKeys[] = {
    "setText",        // 0
    "setSize",        // 1
    "setEmbossColor", // 2
    "setTextColor",   // 3
    "setFillColor",   // 4
};
const int kNumEmbossedKeys = (int)(sizeof kEmbossedKeys / sizeof kEmbossedKeys[0]);

const StringHash& TextHash()
{
    static const StringHash sHash(nullptr, kTextKeys, kNumTextKeys, 0, 2);
    return sHash;
}

// Kept apart from the read hash because the positions differ: 2 means "font" here but "setMask"
// there.
const StringHash& TextWriteHash()
{
    static const StringHash sHash(nullptr, kTextWriteKeys, kNumTextWriteKeys, 0, 2);
    return sHash;
}

const StringHash& EmbossedHash()
{
    static const StringHash sHash(nullptr, kEmbossedKeys, kNumEmbossedKeys, 0, 2);
    return sHash;
}

// While an embossed text composes its "_properties", the parent listings read
// "setFillColor" and "setTextColor" without returning the emboss colours to
// their defaults.
bool sListingEmbossed = false;

// ----------------------------------------------------------------------------
// Embossed-text methods

int EmbossedSetText(lua_State* L)
{
    if (EmbossedTextObject* text = LuaEmbossedTextObjectProxyVTable::CheckEmbossedText(L, 1)) {
        // A number arrives as its text; nil, a table or a missing argument arrives as a null
        // pointer.
        text->SetText(lua_tostring(L, 2));
    }
    return 0;
}

int EmbossedSetSize(lua_State* L)
{
    if (EmbossedTextObject* text = LuaEmbossedTextObjectProxyVTable::CheckEmbossedText(L, 1)) {
        // The argument is divided by GetSx(), so with a value of 0.5 a size of 20 is stored as 40.
        // Writing the "size" key does no such division.
        const Real sx = text->GetDisplay().GetSx();
        text->SetSize((Real)lua_tonumber(L, 2) / sx);
    }
    return 0;
}

// A component of an emboss colour table: 255 when missing or not a number.
U32 EmbossComponent(lua_State* L, int table, const char* name, bool byteMode)
{
    lua_getfield(L, table, name);
    U32 value = 255;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const lua_Number n = lua_tonumber(L, -1);
        if (byteMode) {
            // Clamps before the cast, since converting a negative or too large double to U32 is
            // undefined. 300 gives 255, -5 gives 0 and 127.9 is cut to 127; NaN fails both
            // comparisons and gives 0.
            value = n >= 255.0 ? 255u : (n > 0.0 ? (U32)(lua_Integer)n : 0u);
        } else {
            // Values from 0 to 1 are scaled and rounded by adding one half: 0.5 becomes 127.5 +
            // 0.5 = 128, and 1.0 becomes 255.5, which is cut to 255.
            const lua_Number clamped = n >= 1.0 ? 1.0 : (n > 0.0 ? n : 0.0);
            value = (U32)(clamped * 255.0 + 0.5);
        }
    }
    lua_pop(L, 1);
    return value;
}

// Packs one colour with red in the lowest byte and alpha in the highest. A table of 0 stands for
// "no table"; then, as when the field is not a table, the result is opaque white, 0xffffffff.
// Outside byte mode {r = 0, g = 0.5} gives 0xffff8000.
U32 EmbossColorField(lua_State* L, int table, const char* field, bool byteMode)
{
    U32 r = 255, g = 255, b = 255, a = 255;
    if (table) {
        lua_getfield(L, table, field);
        const int sub = lua_gettop(L);
        if (lua_istable(L, sub)) {
            r = EmbossComponent(L, sub, "r", byteMode);
            g = EmbossComponent(L, sub, "g", byteMode);
            b = EmbossComponent(L, sub, "b", byteMode);
            a = EmbossComponent(L, sub, "a", byteMode);
        }
        lua_pop(L, 1);
    }
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Both colours are assigned on each call, so leaving out "shadow" turns the shadow white instead
// of keeping its former colour. The V1 compatibility flag picks the component scale: 0 to 255 when
// set, 0 to 1 otherwise.
int EmbossedSetEmbossColor(lua_State* L)
{
    EmbossedTextObject* text = LuaEmbossedTextObjectProxyVTable::CheckEmbossedText(L, 1);
    if (!text) {
        return 0;
    }
    const bool byteMode = text->IsV1Compatibility();
    const int table = lua_istable(L, 2) ? 2 : 0;
    text->SetHighlightColor(EmbossColorField(L, table, "highlight", byteMode));
    text->SetShadowColor(EmbossColorField(L, table, "shadow", byteMode));
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// Text

const LuaTextObjectProxyVTable& LuaTextObjectProxyVTable::Instance()
{
    static const LuaTextObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaTextObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Instance();
}

bool LuaTextObjectProxyVTable::IsText(const DisplayObject& object)
{
    return DerivesFrom(object.GetProxyVTable(), Instance());
}

// The static_cast checks nothing at run time, so the IsText test has to come before it.
// luaL_typerror raises a Lua error and does not return to the caller.
TextObject* LuaTextObjectProxyVTable::CheckText(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    if (object && !IsText(*object)) {
        luaL_typerror(L, index, "TextObject");
        return nullptr;
    }
    return static_cast<TextObject*>(object);
}

// Returns the number of Lua values pushed. The cast to TextObject holds only for objects whose
// property table is this one or derives from it.
int LuaTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                          bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    const TextObject& text = static_cast<const TextObject&>(proxyable);
    switch (TextHash().Lookup(key)) {
    case 0: lua_pushstring(L, text.GetText()); return 1;
    case 1: lua_pushnumber(L, text.GetSize()); return 1;
    case 2: return 0;  // the lookup ends in the class table
    case 3: return LuaShapeObjectProxyVTable::ValueForKey(L, proxyable, "setFillColor", overrideRestriction);
    case 4: lua_pushnumber(L, text.GetBaselineOffset()); return 1;
    default: break;
    }
    const int result = LuaShapeObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    // Other keys are finished here. For "_properties" a result of 1 means that the shape's listing
    // is on top of the stack, and the steps below replace it.
    if (result != 1 || std::strcmp(key, "_properties") != 0) {
        return result;
    }
    // "%s%s, %s%s": braces only around a plain text object's listing.
    String own;
    // The dump goes through the object's actual table, which for an embossed text is the embossed
    // one and not this one.
    text.GetProxyVTable().DumpObjectProperties(L, proxyable, kTextKeys, kNumTextKeys, own);
    const char* type = text.GetClassName();
    // With own part A and parent part B a plain text yields "{ A, B }". Another class name yields
    // "A, B", to which the embossed table adds its own braces.
    const bool braces = type && std::strcmp(type, "TextObject") == 0;
    const char* parent = lua_tostring(L, -1);
    String listing;
    listing.Append(braces ? "{ " : "");
    listing.Append(own.GetString() ? own.GetString() : "");
    listing.Append(", ");
    listing.Append(parent ? parent : "");
    listing.Append(braces ? " }" : "");
    // Popped only after the last use of parent, since Lua may free a string that is no longer on
    // the stack.
    lua_pop(L, 1);
    lua_pushstring(L, listing.GetString() ? listing.GetString() : "");
    return 1;
}

bool LuaTextObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                              int valueIndex) const
{
    if (!key) {
        return false;
    }
    TextObject& text = static_cast<TextObject&>(proxyable);
    // A key that can be read but is not in the write list, such as "baselineOffset", goes on to
    // the shape table.
    switch (TextWriteHash().Lookup(key)) {
    case 0: text.SetText(lua_tostring(L, valueIndex)); return true;
    case 1: text.SetSize((Real)lua_tonumber(L, valueIndex)); return true;
    case 2: {
        const MPlatform* platform = LuaContext::GetPlatform(L);
        // Without a platform the font stays as it is, yet the key still counts as handled and does
        // not reach the shape table.
        if (platform) {
            text.SetFont(LuaLibNative::FontFromArgument(L, *platform, valueIndex, text.GetSize()));
        }
        return true;
    }
    default: return LuaShapeObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

// ----------------------------------------------------------------------------
// Embossed text

const LuaEmbossedTextObjectProxyVTable& LuaEmbossedTextObjectProxyVTable::Instance()
{
    static const LuaEmbossedTextObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaEmbossedTextObjectProxyVTable::Parent() const
{
    return LuaTextObjectProxyVTable::Instance();
}

bool LuaEmbossedTextObjectProxyVTable::IsEmbossedText(const DisplayObject& object)
{
    return DerivesFrom(object.GetProxyVTable(), Instance());
}

EmbossedTextObject* LuaEmbossedTextObjectProxyVTable::CheckEmbossedText(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    if (object && !IsEmbossedText(*object)) {
        luaL_typerror(L, index, "EmbossedTextObject");
        return nullptr;
    }
    return static_cast<EmbossedTextObject*>(object);
}

// The const is cast away because reading setTextColor or setFillColor changes the object. A script
// that wants its own emboss colours must call setEmbossColor after it has fetched the colour
// setter; in the other order they are lost.
int LuaEmbossedTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                                  bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    EmbossedTextObject& text = const_cast<EmbossedTextObject&>(static_cast<const EmbossedTextObject&>(proxyable));
    switch (EmbossedHash().Lookup(key)) {
    // The closures carry no upvalues, so a method learns its object from argument 1 and a script
    // has to call it with a colon.
    case 0: lua_pushcclosure(L, EmbossedSetText, 0); return 1;
    case 1: lua_pushcclosure(L, EmbossedSetSize, 0); return 1;
    case 2: lua_pushcclosure(L, EmbossedSetEmbossColor, 0); return 1;
    case 3:
    case 4:
        if (!sListingEmbossed) {
            text.UseDefaultHighlightColor();
            text.UseDefaultShadowColor();
        }
        // The text table turns setTextColor into the shape's setFillColor and passes setFillColor
        // on unchanged, so both end at the same shape key.
        return LuaTextObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    default: break;
    }
    if (std::strcmp(key, "_properties") != 0) {
        return LuaTextObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    }
    // "{ %s%s%s }": the own listing is empty (every key is a method).
    const bool wasListing = sListingEmbossed;
    // Set only around the parent call. The former value comes back on either return below, so a
    // listing composed inside another does not clear the flag for the outer one.
    sListingEmbossed = true;
    struct Restore {
        bool value;
        ~Restore() { sListingEmbossed = value; }
    } restore{wasListing};
    const int result = LuaTextObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    if (result != 1) {
        return result;
    }
    String listing;
    listing.Append("{ ");
    listing.Append(lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    listing.Append(" }");
    lua_pop(L, 1);
    lua_pushstring(L, listing.GetString() ? listing.GetString() : "");
    return 1;
}

} // namespace Vex
