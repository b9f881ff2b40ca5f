// Text fields and text boxes drawn by the engine: the view of each is an RGBA
// image composed from the platform's text bitmaps (rounded white background,
// text or grey placeholder, caret and selection) and painted over the frame
// at the object's place, after the scene. Typed text and editing keys reach
// the object holding the keyboard focus and become "userInput" events; an
// "editing" event is sent in the frame after its change.
#pragma once

#include "Vex_LinuxViewObject.h"

#include <string>
#include <vector>

namespace Vex {

class MPlatform;
class PlatformFont;

class LinuxTextObject : public LinuxViewObject {
public:
    LinuxTextObject(const Rect& bounds, bool isBox, const MPlatform& platform, float pointScale);
    ~LinuxTextObject() override;

    const LuaProxyVTable& GetProxyVTable() const override;

    int ValueForKey(lua_State* L, const char key[]) const override;
    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;

    bool IsBox() const { return fIsBox; }
    // The text in UTF-8.
    std::string GetText() const;

    // Keyboard focus (null clears it): "ended" to the object losing it,
    // "began" to the one taking it.
    static void SetFocus(LinuxTextObject* object);
    static LinuxTextObject* GetFocus();
    // callback(context) runs whenever an object takes the focus, before its
    // "began"; a null callback removes context's.
    static void SetFocusTakenCallback(void (*callback)(void* context), void* context);
    // Typed text for the focused object; false when nothing has the focus.
    static bool TypeText(const char* utf8);
    // An editing key for the focused object ("deleteBack", "deleteForward",
    // "left", "right", "up", "down", "home", "end", "enter", ctrl "a");
    // false when it is not one or nothing has the focus.
    static bool EditingKey(const char* name, bool shift, bool ctrl);
    // Sends the "editing" events that are due.
    static void DispatchDueEvents();

    // Text in code units of UTF-16, as positions count them.
    static std::u16string ToUTF16(const char* utf8);
    static std::string ToUTF8(const std::u16string& text);

    // A change whose "editing" event is due in the next frame.
    struct Pending;

protected:
    bool UpdateImage(std::vector<U8>& image, int width, int height, bool stale) override;
    // A press focuses the object.
    void Pressed(float x, float y) override;

private:
    static int SetTextColorMethod(lua_State* L);
    static int SetReturnKeyMethod(lua_State* L);
    static int SetSelectionMethod(lua_State* L);
    static int GetSelectionMethod(lua_State* L);
    static LinuxTextObject* MethodTarget(lua_State* L);

    void PushMethod(lua_State* L, int (*method)(lua_State*), bool isBox) const;
    Real ContentPerPoint() const;
    Real SizeToLua() const;
    void SetPointSize(float points);
    // Replaces [start, start + count) by text, sending "editing" next frame;
    // false when refused.
    bool Replace(size_t start, size_t count, const std::u16string& text);
    bool IsRejected(const std::u16string& text) const;
    void Dispatch(int phase);
    void Compose(std::vector<U8>& image, int width, int height);

    bool fIsBox;
    const MPlatform& fPlatform;
    float fPointScale;
    std::u16string fText;
    std::u16string fPlaceholder;
    bool fHasPlaceholder;
    PlatformFont* fFont;
    bool fIsFontSizeScaled;
    bool fIsSecure;
    bool fIsEditable;
    bool fNoEmoji;
    int fAlign;
    int fKeyboardType;
    int fReturnKey;
    int fAutocorrection, fSpellChecking, fClearButton;
    U32 fTextColor;
    size_t fSelStart, fSelEnd;
};

} // namespace Vex
