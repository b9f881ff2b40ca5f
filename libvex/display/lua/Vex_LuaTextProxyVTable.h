// Property tables of text and embossed text. Text answers "text", "size",
// "baselineOffset" and the hidden "setTextColor" (the shape's setFillColor)
// and hides the display objects' setMask; writing "text", "size" or "font"
// renders the text again. Embossed text adds methods (new function values
// on every read): setText, setSize (in screen pixels), setEmbossColor, and
// setTextColor / setFillColor, whose reading returns the emboss colours to
// their defaults.
#pragma once

#include "Vex_LuaShapeProxyVTable.h"

struct lua_State;

namespace Vex {

class DisplayObject;
class EmbossedTextObject;
class TextObject;

class LuaTextObjectProxyVTable : public LuaShapeObjectProxyVTable {
public:
    static const LuaTextObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // True for text and embossed text.
    static bool IsText(const DisplayObject& object);
    // The text object of a method's argument index: the "table expected"
    // error for a non-table, the standard argument error for another kind,
    // null for a proxy whose object is gone.
    static TextObject* CheckText(lua_State* L, int index);

protected:
    LuaTextObjectProxyVTable() = default;
};

class LuaEmbossedTextObjectProxyVTable : public LuaTextObjectProxyVTable {
public:
    static const LuaEmbossedTextObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    const LuaProxyVTable& Parent() const override;

    static bool IsEmbossedText(const DisplayObject& object);
    static EmbossedTextObject* CheckEmbossedText(lua_State* L, int index);

protected:
    LuaEmbossedTextObjectProxyVTable() = default;
};

} // namespace Vex
