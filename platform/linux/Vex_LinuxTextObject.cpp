/*
 * Implements a single-line text field and a multi-line text box that paint themselves into an RGBA
 * image and are driven by Lua and by the keyboard. Text is stored in UTF-16, with the selection
 * counted in its units, and crosses to Lua as UTF-8. One object at most holds the focus, in a
 * static of this file, and the typing functions act on that object. User edits go through Replace,
 * which changes the text at once but queues the event; DispatchDueEvents has to be called to
 * deliver the queue. Changes that show ask for a redraw, and Compose paints the whole image when
 * UpdateImage finds it stale.
 */
#include "Vex_LinuxTextObject.h"

#include "Vex_Console.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_Event.h"
#include "Vex_ExternalEvents.h"
#include "Vex_LinuxDialogPainter.h"
#include "Vex_LinuxFont.h"
#include "Vex_LinuxICU.h"
#include "Vex_LinuxTextBitmap.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibNative.h"
#include "Vex_LuaPlatformObjectProxyVTable.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaProxy.h"
#include "Vex_MPlatform.h"
#include "Vex_StageObject.h"

#include "lua.h"
#include "lauxlib.h"

#include <SDL.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Vex {

// A snapshot of one edit. The texts are copied because further edits may follow before the event
// is sent, and each event must describe its own change. startPosition counts from 1.
struct LinuxTextObject::Pending {
    LinuxTextObject* object;
    int startPosition;
    int numDeleted;
    std::string newCharacters;
    std::string oldText;
    std::string text;  // right after the change
};

namespace {

// Not owned; the destructor clears it when the focused object goes away.
LinuxTextObject* sFocus = nullptr;
void (*sFocusTaken)(void*) = nullptr;
void* sFocusTakenContext = nullptr;
// Owns its entries. An entry is null once its object has been destroyed, so readers must test for
// that.
std::vector<LinuxTextObject::Pending*> sPending;
// The text last copied or pasted here. It makes copy and paste work while SDL video is not
// running.
std::string sClipboard;

// The position in these tables is the value stored in the object, and entry 0 is the default.
// SetValueForKey passes the table lengths as plain numbers, so a new entry needs its count changed
// there as well.
const char* const kKeyboardTypes[] = {"default", "UIKeyboardTypeASCIICapable", "UIKeyboardTypeNumbersAndPunctuation",
                                      "url", "number", "phone", "UIKeyboardTypeNamePhonePad", "email", "decimal",
                                      "UIKeyboardTypeTwitter", "UIKeyboardTypeWebSearch"};
const char* const kAutocorrection[] = {"UITextAutocorrectionTypeDefault", "UITextAutocorrectionTypeNo",
                                       "UITextAutocorrectionTypeYes"};
const char* const kSpellChecking[] = {"UITextSpellCheckingTypeDefault", "UITextSpellCheckingTypeNo",
                                      "UITextSpellCheckingTypeYes"};
const char* const kClearButton[] = {"UITextClearButtonModeNever", "UITextClearButtonModeWhileEditing",
                                    "UITextClearButtonModeUnlessEditing", "UITextClearButtonModeAlways"};

// The index of the string at index among names; 0 (the default) otherwise.
int IndexOfName(lua_State* L, int index, const char* const names[], int count)
{
    // The type is tested first because lua_tostring would turn a number into a string in place on
    // the stack. Among the keyboard types, "number" gives 4 and an unknown name gives 0.
    const char* name = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    for (int i = 0; name && i < count; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            return i;
        }
    }
    return 0;
}

int ReturnKeyFromString(const char* name)
{
    static const struct {
        const char* name;
        int value;
    } kKeys[] = {{"go", 1}, {"join", 3}, {"next", 4}, {"route", 5}, {"search", 6}, {"send", 7}, {"done", 9},
                 {"emergencycall", 10}};
    // Names match exactly, case included; a null or unknown name gives 0.
    for (const auto& k : kKeys) {
        if (name && std::strcmp(name, k.name) == 0) {
            return k.value;
        }
    }
    return 0;
}

// The codes 0, 1 and 2 are those stored in fAlign, and AlignmentToString turns them back into
// names. Anything unknown is left.
int AlignmentFromString(const char* name)
{
    if (name && std::strcmp(name, "center") == 0) {
        return 1;
    }
    return (name && std::strcmp(name, "right") == 0) ? 2 : 0;
}

const char* AlignmentToString(int align)
{
    return align == 1 ? "center" : align == 2 ? "right" : "left";
}

// A selection offset: NaN and infinities count as 0.
long ToOffset(lua_State* L, int index)
{
    const double v = lua_tonumber(L, index);
    if (!std::isfinite(v)) {
        return 0;
    }
    // Clamped before the cast, since converting a double outside the range of long is undefined. A
    // missing argument reads as 0.
    return (long)std::max(-1e9, std::min(1e9, v));
}

// Draws a colour over a pixel whose colour is not premultiplied by its alpha, which is why the mix
// is divided by the resulting alpha. Black at 0.5 over opaque white gives alpha 1 and channels of
// 128; over an empty pixel the colour arrives unchanged with alpha a.
void BlendPixel(U8* p, float r, float g, float b, float a)
{
    if (a <= 0) {
        return;
    }
    const float da = p[3] / 255.0f;
    const float oa = a + da * (1 - a);
    if (oa <= 0) {
        return;
    }
    const float c[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        const float dc = p[i] / 255.0f;
        p[i] = (U8)std::lround(255.0f * (c[i] * a + dc * da * (1 - a)) / oa);
    }
    // Written after the colour channels; da above already holds the old alpha they are mixed with.
    p[3] = (U8)std::lround(255.0f * oa);
}

void FillRect(std::vector<U8>& image, int w, int h, float x0, float y0, float x1, float y1, float r, float g,
              float b, float a)
{
    // Pixels touched in part are filled whole: 3.2 to 5.1 covers columns 3, 4 and 5. Clamping to
    // the image makes a rectangle outside it an empty loop.
    const int ix0 = std::max(0, (int)std::floor(x0)), iy0 = std::max(0, (int)std::floor(y0));
    const int ix1 = std::min(w, (int)std::ceil(x1)), iy1 = std::min(h, (int)std::ceil(y1));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            BlendPixel(&image[((size_t)y * w + x) * 4], r, g, b, a);
        }
    }
}

// A rounded rectangle filling the image with a one-pixel border.
void RoundedBackground(std::vector<U8>& image, int w, int h, float radius, float border)
{
    // At most half the shorter side, otherwise the corner centres would cross and the clamps below
    // would have no valid range.
    radius = std::min(radius, std::min(w, h) / 2.0f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The nearest point of the rectangle shrunk by the radius; the distance to it rounds
            // the corners and leaves the sides straight. With radius 6, the middle of the left
            // side has d = -0.5 in column 0 and -1.5 in column 1.
            const float cx = std::max(radius, std::min(w - radius, px));
            const float cy = std::max(radius, std::min(h - radius, py));
            const float d = std::hypot(px - cx, py - cy) - radius;  // <= 0 inside
            // Fades over one pixel around the outline: full at d = -0.5, none at 0.5.
            const float coverage = std::max(0.0f, std::min(1.0f, 0.5f - d));
            if (coverage <= 0) {
                continue;
            }
            // With a border of 1, column 0 of that example (-0.5) is border and column 1 (-1.5) is
            // inside.
            const bool edge = d > -border;
            const float shade = edge ? 0.72f : 1.0f;
            BlendPixel(&image[((size_t)y * w + x) * 4], shade, shade, shade, coverage);
        }
    }
}

} // namespace

// ----------------------------------------------------------------------------

LinuxTextObject::LinuxTextObject(const Rect& bounds, bool isBox, const MPlatform& platform, float pointScale)
    : LinuxViewObject(bounds),
      fIsBox(isBox),
      fPlatform(platform),
      fPointScale(pointScale > 0 ? pointScale : 1.0f),
      fHasPlaceholder(false),
      fFont(nullptr),
      fIsFontSizeScaled(!isBox),
      fIsSecure(false),
      fIsEditable(false),
      fNoEmoji(false),
      fAlign(0),
      fKeyboardType(0),
      fReturnKey(0),
      fAutocorrection(0),
      fSpellChecking(0),
      fClearButton(0),
      fTextColor(DisplayDefaults::PackColor(0, 0, 0, 255)),
      fSelStart(0),
      fSelEnd(0)
{
    // The point scale is a divisor here and elsewhere, so the initialiser replaces zero, negative
    // values and NaN by 1. Fields start with scaled font sizes, boxes with sizes in points.
    fFont = platform.CreateFont(0, platform.GetStandardFontSize() / fPointScale);
    SetClassName(isBox ? "TextBox" : "TextField");
}

LinuxTextObject::~LinuxTextObject()
{
    // The focus is dropped without an ended event, as the object is already being destroyed.
    if (sFocus == this) {
        sFocus = nullptr;
    }
    // Queued edits of this object are discarded. Their slots become null instead of being erased,
    // which DispatchDueEvents expects.
    for (Pending*& p : sPending) {
        if (p && p->object == this) {
            delete p;
            p = nullptr;
        }
    }
    delete fFont;
}

const LuaProxyVTable& LinuxTextObject::GetProxyVTable() const
{
    if (fIsBox) {
        return LuaPlatformTextBoxObjectProxyVTable::Instance();
    }
    return LuaPlatformTextFieldObjectProxyVTable::Instance();
}

std::string LinuxTextObject::GetText() const
{
    return ToUTF8(fText);
}

// ----------------------------------------------------------------------------
// Font sizes: points on this platform are surface pixels divided by the point
// scale; Lua sizes are content units while isFontSizeScaled.

Real LinuxTextObject::ContentPerPoint() const
{
    // Off the stage there is no content scale, so 1 stands in and sizes depend on the point scale
    // alone.
    const StageObject* stage = GetStage();
    const Real sx = stage ? stage->GetDisplay().GetSx() : 1.0f;
    return sx * fPointScale;
}

Real LinuxTextObject::SizeToLua() const
{
    const float points = fFont ? fFont->Size() : 0.0f;
    // 16 points with a content scale of 0.5 and a point scale of 3 read as 24 in Lua; the setter
    // divides by the same factor.
    return fIsFontSizeScaled ? points * ContentPerPoint() : points;
}

void LinuxTextObject::SetPointSize(float points)
{
    // Written as a negation so that NaN also falls back to the standard size, like anything below
    // 1.
    if (!(points >= 1.0f)) {
        points = fPlatform.GetStandardFontSize() / fPointScale;
    }
    // An unchanged size returns early and causes no redraw.
    if (!(points > 0) || !fFont || fFont->Size() == points) {
        return;
    }
    fFont->SetSize(points);
    Redraw();
}

// ----------------------------------------------------------------------------
// Keys

void LinuxTextObject::PushMethod(lua_State* L, int (*method)(lua_State*), bool isBox) const
{
    // The kind of object travels with the function as its upvalue, and MethodTarget compares it
    // with the object the method is called on.
    lua_pushboolean(L, isBox);
    lua_pushcclosure(L, method, 1);
}

int LinuxTextObject::ValueForKey(lua_State* L, const char key[]) const
{
    if (!key) {
        return 0;
    }
    // Keys of the base class win; the ones below are reached when it returns nothing.
    if (const int count = LinuxViewObject::ValueForKey(L, key)) {
        return count;
    }
    if (std::strcmp(key, "text") == 0) {
        lua_pushstring(L, GetText().c_str());
    } else if (std::strcmp(key, "size") == 0) {
        lua_pushnumber(L, SizeToLua());
    } else if (std::strcmp(key, "font") == 0) {
        if (!fFont) {
            return 0;
        }
        // Lua gets a copy, so changing it does not affect this object. Its size is converted to
        // Lua units, which the "font" setter converts back.
        PlatformFont* copy = fFont->CloneUsing(LuaContext::GetAllocator(L));
        if (copy) {
            copy->SetSize((float)SizeToLua());
        }
        LuaLibNative::PushFont(L, copy);
        return copy ? 1 : 0;
    } else if (std::strcmp(key, "isFontSizeScaled") == 0) {
        lua_pushboolean(L, fIsFontSizeScaled);
    } else if (std::strcmp(key, "placeholder") == 0) {
        if (fHasPlaceholder) {
            lua_pushstring(L, ToUTF8(fPlaceholder).c_str());
        } else {
            lua_pushnil(L);
        }
    } else if (std::strcmp(key, "align") == 0) {
        lua_pushstring(L, AlignmentToString(fAlign));
    } else if (std::strcmp(key, "setTextColor") == 0) {
        PushMethod(L, SetTextColorMethod, fIsBox);
    } else if (std::strcmp(key, "setReturnKey") == 0) {
        PushMethod(L, SetReturnKeyMethod, fIsBox);
    } else if (std::strcmp(key, "setSelection") == 0) {
        PushMethod(L, SetSelectionMethod, fIsBox);
    } else if (std::strcmp(key, "getSelection") == 0) {
        PushMethod(L, GetSelectionMethod, fIsBox);
    } else if (fIsBox && std::strcmp(key, "isEditable") == 0) {
        lua_pushboolean(L, fIsEditable);
    } else if (fIsBox) {
        // Boxes stop here: the keys further down exist for fields alone. A key meant for both has
        // to be placed above this branch.
        return 0;
    } else if (std::strcmp(key, "isSecure") == 0) {
        lua_pushboolean(L, fIsSecure);
    } else if (std::strcmp(key, "inputType") == 0) {
        // The no-emoji mode is a flag of its own, not an entry in the table, and hides the stored
        // keyboard type.
        lua_pushstring(L, fNoEmoji ? "no-emoji" : kKeyboardTypes[fKeyboardType]);
    } else if (std::strcmp(key, "autocorrectionType") == 0) {
        lua_pushstring(L, kAutocorrection[fAutocorrection]);
    } else if (std::strcmp(key, "spellCheckingType") == 0) {
        lua_pushstring(L, kSpellChecking[fSpellChecking]);
    } else if (std::strcmp(key, "clearButtonMode") == 0) {
        lua_pushstring(L, kClearButton[fClearButton]);
    } else if (std::strcmp(key, "margin") == 0) {
        // The 4 points that Compose leaves around the text, expressed in content units.
        lua_pushnumber(L, 4 * ContentPerPoint());
    } else {
        return 0;
    }
    return 1;
}

bool LinuxTextObject::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (!key) {
        return false;
    }
    if (LinuxViewObject::SetValueForKey(L, key, valueIndex)) {
        return true;
    }
    bool handled = true;
    if (std::strcmp(key, "text") == 0) {
        const int t = lua_type(L, valueIndex);
        // Other types leave the text alone, though the key still counts as handled. Text set from
        // Lua queues no input event, and the caret moves to its end.
        if (t == LUA_TSTRING || t == LUA_TNUMBER) {
            fText = ToUTF16(lua_tostring(L, valueIndex));
            fSelStart = fSelEnd = fText.size();
        }
    } else if (std::strcmp(key, "size") == 0) {
        // Left at 0 for a value that is not a number, which makes SetPointSize choose the standard
        // size.
        float points = 0;
        if (lua_type(L, valueIndex) == LUA_TNUMBER) {
            const double value = lua_tonumber(L, valueIndex);
            points = (float)(fIsFontSizeScaled ? value / ContentPerPoint() : value);
        }
        SetPointSize(points);
    } else if (std::strcmp(key, "font") == 0) {
        PlatformFont* font = LuaLibNative::ToFont(L, valueIndex);
        // The font is cloned so that the caller's object and this one stay independent. The old
        // font is deleted after the clone exists, so a failed clone keeps it.
        PlatformFont* copy = font ? font->CloneUsing(LuaContext::GetAllocator(L)) : nullptr;
        if (copy) {
            const float size = font->Size();
            float points = fPlatform.GetStandardFontSize() / fPointScale;
            if (size >= 1.0f) {
                // A size of 24 with 1.5 content units per point is stored as 16 points.
                points = fIsFontSizeScaled ? (float)(size / ContentPerPoint()) : size;
            }
            copy->SetSize(points);
            delete fFont;
            fFont = copy;
        }
    } else if (std::strcmp(key, "isFontSizeScaled") == 0) {
        if (lua_type(L, valueIndex) == LUA_TBOOLEAN) {
            // The stored point size stays the same; what changes is the unit in which "size" and
            // "font" are read and set.
            fIsFontSizeScaled = lua_toboolean(L, valueIndex);
        }
    } else if (std::strcmp(key, "placeholder") == 0) {
        // An empty string still counts as a placeholder; nil or another type removes it.
        fHasPlaceholder = lua_type(L, valueIndex) == LUA_TSTRING || lua_type(L, valueIndex) == LUA_TNUMBER;
        fPlaceholder = fHasPlaceholder ? ToUTF16(lua_tostring(L, valueIndex)) : std::u16string();
    } else if (std::strcmp(key, "align") == 0) {
        fAlign = AlignmentFromString(lua_type(L, valueIndex) == LUA_TSTRING ? lua_tostring(L, valueIndex) : nullptr);
    } else if (fIsBox && std::strcmp(key, "isEditable") == 0) {
        fIsEditable = lua_toboolean(L, valueIndex);
        // A box that can no longer be edited gives up the focus, which also sends its ended event.
        if (!fIsEditable && sFocus == this) {
            SetFocus(nullptr);
        }
    } else if (fIsBox) {
        handled = false;
    } else if (std::strcmp(key, "isSecure") == 0) {
        fIsSecure = lua_toboolean(L, valueIndex);
    } else if (std::strcmp(key, "inputType") == 0) {
        const char* name = lua_type(L, valueIndex) == LUA_TSTRING ? lua_tostring(L, valueIndex) : "";
        // A later type ends the no-emoji mode.
        fNoEmoji = std::strcmp(name, "no-emoji") == 0;
        // "no-emoji" is not in the table, so that mode resets the keyboard type to the default.
        fKeyboardType = IndexOfName(L, valueIndex, kKeyboardTypes, 11);
    } else if (std::strcmp(key, "autocorrectionType") == 0) {
        fAutocorrection = IndexOfName(L, valueIndex, kAutocorrection, 3);
    } else if (std::strcmp(key, "spellCheckingType") == 0) {
        fSpellChecking = IndexOfName(L, valueIndex, kSpellChecking, 3);
    } else if (std::strcmp(key, "clearButtonMode") == 0) {
        fClearButton = IndexOfName(L, valueIndex, kClearButton, 4);
    } else if (std::strcmp(key, "margin") == 0) {
        // Read only: taken here so that nothing is stored.
    } else {
        handled = false;
    }
    if (handled) {
        Redraw();
    }
    return handled;
}

// ----------------------------------------------------------------------------
// Methods

LinuxTextObject* LinuxTextObject::MethodTarget(lua_State* L)
{
    // Methods are called with a colon, so the object's table comes first. Null is returned when
    // there is no table, when its object is of another class, or when a field's method is applied
    // to a box or the reverse; the callers then do nothing.
    if (!lua_istable(L, 1)) {
        return nullptr;
    }
    LinuxTextObject* object = dynamic_cast<LinuxTextObject*>(LuaProxy::GetProxyableObject(L, 1));
    if (!object || object->fIsBox != (bool)lua_toboolean(L, lua_upvalueindex(1))) {
        return nullptr;
    }
    return object;
}

int LinuxTextObject::SetTextColorMethod(lua_State* L)
{
    if (LinuxTextObject* object = MethodTarget(L)) {
        const bool v1 = object->IsProperty(PropV1Compatibility);
        object->fTextColor = LuaLibDisplay::ToColor(L, 2, v1);
        object->Redraw();
    }
    return 0;
}

int LinuxTextObject::SetReturnKeyMethod(lua_State* L)
{
    if (LinuxTextObject* object = MethodTarget(L)) {
        // The last argument is the one read. No redraw follows, since the return key is not part
        // of the image.
        const int last = lua_gettop(L);
        object->fReturnKey = ReturnKeyFromString(lua_type(L, last) == LUA_TSTRING ? lua_tostring(L, last) : nullptr);
    }
    return 0;
}

int LinuxTextObject::SetSelectionMethod(lua_State* L)
{
    LinuxTextObject* object = MethodTarget(L);
    if (!object) {
        return 0;
    }
    const long n = (long)object->fText.size();
    long start = ToOffset(L, 2);
    long end = ToOffset(L, 3);
    // For a text of 5 units, (3, 99) selects 3 to 5, (9, 2) puts the caret at 5, and (4, 2) puts
    // it at 2, because a start beyond the end is pulled back to it.
    if (start > n) {
        start = end = n;
    } else {
        end = std::min(end, n);
    }
    start = std::max(start, 0L);
    end = std::max(end, 0L);
    start = std::min(start, end);
    object->fSelStart = (size_t)start;
    object->fSelEnd = (size_t)end;
    object->Redraw();
    return 0;
}

int LinuxTextObject::GetSelectionMethod(lua_State* L)
{
    LinuxTextObject* object = MethodTarget(L);
    if (!object) {
        return 0;
    }
    // Offsets are in UTF-16 units and count from 0; equal values mean a caret.
    lua_pushnumber(L, (lua_Number)object->fSelStart);
    lua_pushnumber(L, (lua_Number)object->fSelEnd);
    return 2;
}

// ----------------------------------------------------------------------------
// Focus and editing

void LinuxTextObject::Dispatch(int phase)
{
    UserInputEvent event(phase);
    DispatchEventWithTarget(event);
}

LinuxTextObject* LinuxTextObject::GetFocus()
{
    return sFocus;
}

void LinuxTextObject::SetFocusTakenCallback(void (*callback)(void* context), void* context)
{
    if (callback) {
        sFocusTaken = callback;
        sFocusTakenContext = context;
    } else if (sFocusTakenContext == context) {
        sFocusTaken = nullptr;
        sFocusTakenContext = nullptr;
    }
}

void LinuxTextObject::SetFocus(LinuxTextObject* object)
{
    // A box that is not editable cannot hold the focus; asking for it takes the focus away from
    // whoever has it.
    if (object && object->fIsBox && !object->fIsEditable) {
        object = nullptr;
    }
    // Prevents a second began event when the focused object is pressed again.
    if (object == sFocus) {
        return;
    }
    LinuxTextObject* old = sFocus;
    // Switched before any event goes out, so a listener of the ended event already sees the new
    // focus and may call SetFocus itself.
    sFocus = object;
    if (old) {
        old->Redraw();
        old->Dispatch(UserInputEvent::kEnded);
    }
    // The listener above or this callback may have moved the focus, so it is compared with object
    // again before each step; a superseded request sends no began event.
    if (object && sFocus == object && sFocusTaken) {
        sFocusTaken(sFocusTakenContext);
    }
    if (object && sFocus == object) {
        object->Redraw();
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_StartTextInput();
        }
        object->Dispatch(UserInputEvent::kBegan);
    } else if (!sFocus && SDL_WasInit(SDL_INIT_VIDEO)) {
        // Reached when nothing holds the focus any more. When another object has taken it, text
        // input stays on.
        SDL_StopTextInput();
    }
}

bool LinuxTextObject::IsRejected(const std::u16string& text) const
{
    // The filter belongs to fields in no-emoji mode; boxes accept everything.
    if (fIsBox || !fNoEmoji) {
        return false;
    }
    const LinuxICU* icu = LinuxICU::Get();
    // Without ICU nothing is rejected. U16_NEXT advances i past one code point, two units for a
    // surrogate pair, so the loop has no step of its own.
    for (size_t i = 0; icu && i < text.size();) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        if (icu->charType(c) == U_OTHER_SYMBOL) {
            return true;
        }
    }
    return false;
}

bool LinuxTextObject::Replace(size_t start, size_t count, const std::u16string& inserted)
{
    std::u16string text = inserted;
    if (!fIsBox) {
        // A field has a single line, so pasted line breaks are removed and the rest is kept.
        text.erase(std::remove(text.begin(), text.end(), u'\n'), text.end());
    }
    // The count is limited after start, because it depends on the corrected start.
    start = std::min(start, fText.size());
    count = std::min(count, fText.size() - start);
    // With nothing to delete and nothing to insert there is no event, for instance when a lone
    // line break was stripped above.
    if ((count == 0 && text.empty()) || IsRejected(text)) {
        return false;
    }
    // Built before the text changes, as it records the old text. Replacing 1 unit at offset 1 of
    // "abc" with "XY" records position 2, 1 deleted, "XY" and "abc"; the text becomes "aXYc" and
    // the caret stands at 3.
    Pending* p = new Pending{this, (int)start + 1, (int)count, ToUTF8(text), GetText(), std::string()};
    fText.replace(start, count, text);
    p->text = GetText();
    fSelStart = fSelEnd = start + text.size();
    Redraw();
    // Queued rather than sent, so that listeners do not run in the middle of an edit.
    sPending.push_back(p);
    return true;
}

bool LinuxTextObject::TypeText(const char* utf8)
{
    LinuxTextObject* o = sFocus;
    if (!o || !utf8) {
        return false;
    }
    o->Replace(o->fSelStart, o->fSelEnd - o->fSelStart, ToUTF16(utf8));
    // True means that a focused object received the text, even if Replace refused it.
    return true;
}

bool LinuxTextObject::EditingKey(const char* name, bool shift, bool ctrl)
{
    LinuxTextObject* o = sFocus;
    if (!o || !name) {
        return false;
    }
    const size_t n = o->fText.size();
    // References into the object: Replace moves them, so values needed afterwards must be taken
    // before it is called.
    size_t& s = o->fSelStart;
    size_t& e = o->fSelEnd;
    auto is = [name](const char* k) { return std::strcmp(name, k) == 0; };
    // Units taken by the character before or after a position. A surrogate pair counts as 2, so
    // that moving and deleting do not split it.
    auto width = [o](size_t at, bool back) -> size_t {
        const std::u16string& t = o->fText;
        if (back) {
            return (at >= 2 && U16_IS_TRAIL(t[at - 1]) && U16_IS_LEAD(t[at - 2])) ? 2 : 1;
        }
        return (at + 1 < t.size() && U16_IS_LEAD(t[at]) && U16_IS_TRAIL(t[at + 1])) ? 2 : 1;
    };
    if (ctrl) {
        if (is("a")) {
            s = 0;
            e = n;
        } else if (is("c") || is("x")) {
            sClipboard = ToUTF8(o->fText.substr(s, e - s));
            if (SDL_WasInit(SDL_INIT_VIDEO)) {
                SDL_SetClipboardText(sClipboard.c_str());
            }
            if (is("x") && e > s) {
                // Copied first, since Replace collapses the selection.
                o->Replace(s, e - s, u"");
            }
        } else if (is("v")) {
            // The system clipboard takes precedence when it holds text; otherwise the last text
            // copied here is pasted. The string from SDL is owned by this code and released with
            // SDL_free.
            if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
                char* text = SDL_GetClipboardText();
                sClipboard = text ? text : "";
                SDL_free(text);
            }
            o->Replace(s, e - s, ToUTF16(sClipboard.c_str()));
        } else {
            return false;
        }
    } else if (is("deleteBack")) {
        // A selection is deleted as a whole; the neighbouring character goes when there is none.
        if (e > s) {
            o->Replace(s, e - s, u"");
        } else if (s > 0) {
            const size_t w = width(s, true);
            o->Replace(s - w, w, u"");
        }
    } else if (is("deleteForward")) {
        if (e > s) {
            o->Replace(s, e - s, u"");
        } else if (s < n) {
            o->Replace(s, width(s, false), u"");
        }
    } else if (is("left") || is("up") || is("home")) {
        // "up" and "home" go to the start of the whole text, not of a line. With shift the start
        // of the selection moves and its end stays.
        const size_t to = is("left") ? (s > 0 ? s - width(s, true) : 0) : 0;
        if (shift) {
            s = to;
        } else {
            // Left without shift collapses a selection to its start: 1 to 3 becomes a caret at 1,
            // not at 0.
            s = e = (is("left") && e > s) ? s : to;
        }
    } else if (is("right") || is("down") || is("end")) {
        // The mirror image: shift moves the end, and right without shift collapses a selection to
        // its end.
        const size_t to = is("right") ? (e < n ? e + width(e, false) : n) : n;
        if (shift) {
            e = to;
        } else {
            s = e = (is("right") && e > s) ? e : to;
        }
    } else if (is("enter")) {
        if (o->fIsBox) {
            o->Replace(s, e - s, u"\n");
        } else {
            // In a field Enter leaves the text unchanged and reports a submission.
            o->Dispatch(UserInputEvent::kSubmitted);
        }
    } else {
        return false;
    }
    // Read again instead of using o, because a listener of the submitted event may have moved or
    // cleared the focus.
    if (sFocus) {
        sFocus->Redraw();
    }
    return true;
}

void LinuxTextObject::DispatchDueEvents()
{
    std::vector<Pending*> due;
    // Taking the whole queue first keeps the iteration valid while listeners run; edits they cause
    // land in the emptied queue and wait for the next call.
    due.swap(sPending);
    for (Pending* p : due) {
        // A change whose object has since been removed sends nothing.
        if (p && p->object->GetStage()) {
            // The event gets pointers into the record, so the record is deleted after the
            // dispatch.
            UserInputEvent event(p->startPosition, p->numDeleted, p->newCharacters.c_str(), p->oldText.c_str(),
                                 p->text.c_str());
            p->object->DispatchEventWithTarget(event);
        }
        delete p;
    }
}

void LinuxTextObject::Pressed(float, float)
{
    // The position is not used: a press takes the focus and leaves the caret where it was.
    SetFocus(this);
}

// ----------------------------------------------------------------------------
// Drawing

bool LinuxTextObject::UpdateImage(std::vector<U8>& image, int width, int height, bool stale)
{
    if (stale) {
        Compose(image, width, height);
    }
    return true;
}

void LinuxTextObject::Compose(std::vector<U8>& image, int w, int h)
{
    // Drawing blends onto what is there, so the previous picture has to be cleared first.
    std::fill(image.begin(), image.end(), 0);
    const float u = fPointScale;
    if (HasBackground()) {
        RoundedBackground(image, w, h, (fIsBox ? 4.0f : 6.0f) * u, std::max(1.0f, u));
    }
    LinuxFont* base = dynamic_cast<LinuxFont*>(fFont);
    // With a font of another class the background is all that is drawn.
    if (!base) {
        return;
    }
    // A local copy is scaled to surface pixels, 12 points at a scale of 2 becoming 24, while fFont
    // stays in points.
    LinuxFont font(*base);
    font.SetSize(base->Size() * u);

    const bool focused = sFocus == this;
    // An empty box hides its placeholder while it has the focus; an empty field goes on showing
    // it.
    const bool placeholder = fText.empty() && fHasPlaceholder && !(fIsBox && focused);
    std::u16string shown = placeholder ? fPlaceholder : fText;
    if (fIsSecure && !fIsBox && !placeholder) {
        // One bullet per UTF-16 unit keeps the selection offsets valid for the shown text; a
        // surrogate pair shows as two.
        shown.assign(fText.size(), u'\u2022');
    }
    const float margin = 4.0f * u;
    // At least 1 for a box, since 0 would mean no wrapping to the layout. A field passes 0 for a
    // single line.
    const float wrap = fIsBox ? std::max(1.0f, w - 2 * margin) : 0.0f;
    const std::string text = ToUTF8(shown);

    // Width in pixels of the first count units of the shown text (a marker
    // is appended so that trailing spaces count).
    auto advance = [&](size_t count) -> float {
        if (count == 0) {
            return 0.0f;
        }
        const std::vector<U32> marked = LinuxTextBitmap::DecodeUTF8((ToUTF8(shown.substr(0, count)) + "x").c_str());
        const std::vector<U32> marker = LinuxTextBitmap::DecodeUTF8("x");
        const auto a = LinuxTextBitmap::Layout(font, marked, wrap, fIsBox);
        const auto b = LinuxTextBitmap::Layout(font, marker, 0, false);
        // For a box this is the width on the last line of the measured part, which is where the
        // caret stands.
        return a.empty() ? 0.0f : (float)(a.back().width - (b.empty() ? 0 : b.back().width));
    };
    auto lineOf = [&](size_t count) -> int {
        if (!fIsBox || count == 0) {
            return 0;
        }
        const std::vector<U32> marked = LinuxTextBitmap::DecodeUTF8((ToUTF8(shown.substr(0, count)) + "x").c_str());
        return std::max(0, (int)LinuxTextBitmap::Layout(font, marked, wrap, true).size() - 1);
    };

    float bw = 0, bh = font.GetMetrics().lineHeight;
    std::unique_ptr<LinuxTextBitmap> bitmap;
    if (!text.empty()) {
        // The height of 0 asks for the measured height, which the vertical scrolling below relies
        // on.
        bitmap.reset(new LinuxTextBitmap(text.c_str(), font, AlignmentToString(fAlign), wrap, 0));
        bw = (float)bitmap->GetExactWidth();
        bh = (float)bitmap->GetExactHeight();
    }
    const float lineHeight = font.GetMetrics().lineHeight;
    const float inner = w - 2 * margin;
    float x0 = margin, y0 = margin;
    if (!fIsBox) {
        const float textWidth = text.empty() ? 0 : advance(shown.size());
        // In a field 100 pixels wide with a margin of 4, a text of 120 starts at 100 - 4 - 120 =
        // -24 while focused, so that its end meets the right margin.
        if (textWidth > inner) {
            x0 = focused ? w - margin - textWidth : margin;  // scrolled to the caret at the end
        } else if (fAlign == 1) {
            x0 = margin + (inner - textWidth) / 2;
        } else if (fAlign == 2) {
            x0 = w - margin - textWidth;
        }
        y0 = (h - lineHeight) / 2;
    } else if (bh > h - 2 * margin && focused) {
        // The same for a box: a height of 100, a margin of 4 and a text of 150 give -54.
        y0 = h - margin - bh;  // scrolled to the end
    }
    const U8 cr = DisplayDefaults::ColorChannel(fTextColor, 0), cg = DisplayDefaults::ColorChannel(fTextColor, 1),
             cb = DisplayDefaults::ColorChannel(fTextColor, 2), ca = DisplayDefaults::ColorChannel(fTextColor, 3);

    // Selection behind the text.
    if (focused && fSelEnd > fSelStart && !placeholder && !fIsBox) {
        // Painted before the glyphs so that they lie on top. A box shows no selection.
        FillRect(image, w, h, x0 + advance(fSelStart), y0, x0 + advance(fSelEnd), y0 + lineHeight, 0.6f, 0.8f, 1.0f,
                 1.0f);
    }
    if (bitmap) {
        const U8* bits = static_cast<const U8*>(bitmap->Bits(nullptr));
        const int bwPixels = (int)bitmap->Width(), bhPixels = (int)bitmap->Height();
        // Left aligned in its own bitmap; a box aligns lines inside the wrap width.
        const float r = placeholder ? 0.7f : cr / 255.0f, g = placeholder ? 0.7f : cg / 255.0f,
                    b = placeholder ? 0.7f : cb / 255.0f, a = placeholder ? 1.0f : ca / 255.0f;
        // A box's bitmap is as wide as the wrap width and its lines are already aligned inside it,
        // so it goes to the margin; a field's bitmap is placed at x0.
        const int ox = (int)std::lround(fIsBox ? margin : x0), oy = (int)std::lround(y0);
        // Keeps scrolled or oversized text off the border of the background.
        const int clip = (int)std::floor(HasBackground() ? std::max(1.0f, u) : 0);
        for (int y = 0; bits && y < bhPixels; ++y) {
            const int ty = oy + y;
            if (ty < clip || ty >= h - clip) {
                continue;
            }
            for (int x = 0; x < bwPixels; ++x) {
                const int tx = ox + x;
                const U8 c = bits[(size_t)y * bwPixels + x];
                if (c && tx >= clip && tx < w - clip) {
                    // The coverage scales the colour's alpha, which smooths the glyph edges.
                    BlendPixel(&image[((size_t)ty * w + tx) * 4], r, g, b, a * c / 255.0f);
                }
            }
        }
        // The mask is needed for this one pass; bits must not be read after this.
        bitmap->FreeBits();
    }
    (void)bw;
    // The caret.
    if (focused && fSelEnd == fSelStart) {
        float cx = x0 + advance(fSelStart);
        float cy = y0 + lineOf(fSelStart) * lineHeight;
        if (fIsBox && fAlign != 0) {
            cx = margin;  // aligned boxes keep the caret at the line start
        }
        // Without text the caret stands where the alignment would start typing: the middle, the
        // right margin or the left one. Coming last, this also overrides the rule for aligned
        // boxes.
        if (placeholder || fText.empty()) {
            cx = fAlign == 1 ? w / 2.0f : fAlign == 2 ? w - margin : margin;
            cy = y0;
        }
        const float cw = std::max(2.0f, 2.0f * u);
        FillRect(image, w, h, cx, cy, cx + cw, cy + lineHeight, 0.0f, 0.48f, 1.0f, 1.0f);
    }
}

// ----------------------------------------------------------------------------
// UTF-16

std::u16string LinuxTextObject::ToUTF16(const char* utf8)
{
    std::u16string out;
    for (U32 c : LinuxTextBitmap::DecodeUTF8(utf8 ? utf8 : "")) {
        // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
        // bits give D83D and lower ten bits DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back((char16_t)(0xD800 + (c >> 10)));
            out.push_back((char16_t)(0xDC00 + (c & 0x3FF)));
        } else {
            // Fits one unit and is not a surrogate, as DecodeUTF8 has replaced those.
            out.push_back((char16_t)c);
        }
    }
    return out;
}

std::string LinuxTextObject::ToUTF8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        U32 c = text[i];
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            // Joins the pair again; the increment inside the expression consumes the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (U16_IS_SURROGATE(c)) {
            // Half a pair, as when a selection offset falls inside a character, has no valid UTF-8
            // form and becomes the replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back((char)c);
        } else if (c < 0x800) {
            out.push_back((char)(0xC0 | (c >> 6)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+2022 becomes E2 80 A2.
            out.push_back((char)(0xE0 | (c >> 12)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        } else {
            out.push_back((char)(0xF0 | (c >> 18)));
            out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace Vex
