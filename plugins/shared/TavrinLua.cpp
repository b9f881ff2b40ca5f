// The exported Lua interface for plug-ins. Most members forward to Vex::Lua;
// logging and the JSON dump of a property have bodies of their own.
#include "TavrinLua.h"
#include "TavrinThread.h"

#include "Vex_Console.h"
#include "Vex_Lua.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A stack index that stays valid while values are pushed (pseudo-indices
// such as the registry or the globals are kept as they are).
int AbsoluteIndex(lua_State* L, int index)
{
    // With five values on the stack, -1 becomes 5 and -5 becomes 1. Positive indices and anything
    // at or below LUA_REGISTRYINDEX pass through unchanged.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

Vex::Lua::Ref* ToRef(TavrinLuaRef ref)
{
    // The opaque handle is the Ref pointer itself under another type, so nothing is looked up or
    // copied and a null handle stays a null Ref.
    return reinterpret_cast<Vex::Lua::Ref*>(ref);
}

// ----------------------------------------------------------------------------
// JSON text

// Room for the escaped copy of one string value (terminator included); longer
// strings are cut at a character boundary.
const int kDumpBufferSize = 10240;
// Shared scratch space for TavrinLuaPropertyToJSON. Each string value is escaped here and copied
// out by the writer before the next one is handled, so the contents never have to outlast a single
// member.
char sDumpBuffer[kDumpBufferSize];

// Length of the well-formed UTF-8 sequence at s (n bytes available), or 0.
size_t Utf8SequenceLength(const unsigned char* s, size_t n)
{
    // The caller guarantees at least one byte; the others are read only after n has been compared
    // with the length that this lead byte announces.
    const unsigned char c = s[0];
    size_t length;
    unsigned char lo = 0x80, hi = 0xbf;  // range of the second byte
    // 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms.
    // Continuation bytes 0x80 to 0xbf are no lead bytes either and end in the final else.
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0) {
            lo = 0xa0;  // no overlong forms
        } else if (c == 0xed) {
            hi = 0x9f;  // no surrogates
        }
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) {
            // A second byte below 0x90 would encode a value under U+10000, which has a shorter
            // form.
            lo = 0x90;
        } else if (c == 0xf4) {
            hi = 0x8f;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // The length test must come first, as it keeps s[1] from being read past the end. For example
    // e2 82 ac passes and gives 3, while e0 80 80 fails because 0x80 is below 0xa0.
    if (n < length || s[1] < lo || s[1] > hi) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        // From the third byte on, the full continuation range applies, so testing the top two bits
        // for 10 is enough.
        if ((s[i] & 0xc0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Copies s (n bytes) into out as the body of a JSON string: quote, backslash
// and control characters escaped, malformed UTF-8 bytes written as \u00XX.
// Stops before a character whose text (and the terminator) would not fit.
// Returns the length written; out is terminated when room > 0. complete (when
// given) tells whether all of s was copied.
int EscapeJSON(char* out, int room, const char* s, size_t n, bool* complete = nullptr)
{
    // An empty input counts as complete from the start, since the loop that would set the flag
    // never runs for it.
    if (complete) {
        *complete = n == 0;
    }
    // Without room not even the terminator can be written, so out stays untouched.
    if (room <= 0) {
        return 0;
    }
    // A null s is accepted only together with n == 0; the loop trusts n and does not look for a
    // terminator, so zero bytes inside a Lua string are escaped like other control characters.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s ? s : "");
    int length = 0;
    char escape[8];
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        const char* text = escape;
        size_t textLength = 1;
        size_t consumed = 1;
        switch (c) {
        case '"':
            text = "\\\"";
            textLength = 2;
            break;
        case '\\':
            text = "\\\\";
            textLength = 2;
            break;
        case '\b':
            text = "\\b";
            textLength = 2;
            break;
        case '\f':
            text = "\\f";
            textLength = 2;
            break;
        case '\n':
            text = "\\n";
            textLength = 2;
            break;
        case '\r':
            text = "\\r";
            textLength = 2;
            break;
        case '\t':
            text = "\\t";
            textLength = 2;
            break;
        default:
            if (c < 0x20) {
                textLength = (size_t)std::snprintf(escape, sizeof escape, "\\u%04x", c);
            } else if (c < 0x80) {
                // No terminator is needed here, because the copy below goes by textLength, which
                // is still 1.
                escape[0] = (char)c;
            } else if (const size_t sequence = Utf8SequenceLength(p + i, n - i)) {
                // A well-formed sequence is copied straight from the input as one unit, so a cut
                // can never fall inside it.
                text = reinterpret_cast<const char*>(p + i);
                textLength = sequence;
                consumed = sequence;
            } else {
                textLength = (size_t)std::snprintf(escape, sizeof escape, "\\u%04x", c);
            }
            break;
        }
        // The extra 1 keeps space for the terminator. With room 6 and 4 characters written, a
        // two-character escape needs 7 and ends the copy, leaving the flag for complete at false.
        if ((size_t)length + textLength + 1 > (size_t)room) {
            break;
        }
        std::memcpy(out + length, text, textLength);
        length += (int)textLength;
        i += consumed;
        if (complete && i >= n) {
            *complete = true;
        }
    }
    out[length] = '\0';
    return length;
}

// Appends to out (room bytes, terminator included) without ever passing its
// end. Once something does not fit the writer is spent and the caller drops
// the whole member.
class JsonWriter {
public:
    // A writer without room starts out full, so each later append fails before it touches the
    // buffer.
    JsonWriter(char* out, int room) : fOut(out), fRoom(room), fLength(0), fFull(room <= 0)
    {
        if (room > 0) {
            out[0] = '\0';
        }
    }

    bool Append(const char* text, size_t n)
    {
        // The full state is sticky: once a piece is refused, a shorter one that would still fit is
        // refused too, otherwise the member could come out with a hole in it.
        if (fFull || (size_t)fLength + n + 1 > (size_t)fRoom) {
            fFull = true;
            return false;
        }
        std::memcpy(fOut + fLength, text, n);
        fLength += (int)n;
        fOut[fLength] = '\0';
        return true;
    }
    bool Append(const char* text) { return Append(text, std::strlen(text)); }

    // A JSON string: quotes around the escaped text; all of it or nothing.
    bool AppendString(const char* text, size_t n)
    {
        // After the opening quote succeeds there is still at least one byte left for the
        // terminator, so EscapeJSON below has a room of 1 or more.
        if (fFull || !Append("\"", 1)) {
            return false;
        }
        bool complete = false;
        const int written = EscapeJSON(fOut + fLength, fRoom - fLength, text, n, &complete);
        if (!complete) {
            // EscapeJSON may have written part of the text. Ending the buffer at fLength hides
            // that part; the opening quote before it goes when Finish abandons the member.
            fOut[fLength] = '\0';
            fFull = true;
            return false;
        }
        fLength += written;
        return Append("\"", 1);
    }
    bool AppendString(const char* text) { return AppendString(text ? text : "", text ? std::strlen(text) : 0); }

    // `"name": `
    bool AppendName(const char* name) { return AppendString(name) && Append(": ", 2); }

    bool IsFull() const { return fFull; }
    int Length() const { return fLength; }
    // Drops everything written.
    int Abandon()
    {
        // A writer with no room owns no byte of the buffer, not even the one for the terminator.
        if (fRoom > 0) {
            fOut[0] = '\0';
        }
        fLength = 0;
        return 0;
    }
    // Turns any earlier refusal into an empty text and the result 0, which is why callers can
    // chain appends and ignore their results.
    int Finish() { return fFull ? Abandon() : fLength; }

private:
    char* fOut;
    int fRoom;
    int fLength;
    bool fFull;
};

// Runs under lua_pcall with the userdata as its only argument. The field read may call a
// metamethod that raises an error, and the protected call keeps that error from leaving the JSON
// dump.
int GetPropertiesField(lua_State* L)
{
    lua_getfield(L, 1, "_properties");
    return 1;
}

bool IsShapeProxyName(const char* name)
{
    return std::strcmp(name, "path") == 0 || std::strcmp(name, "fill") == 0 || std::strcmp(name, "stroke") == 0;
}

// Writes a table as `"name": { member, member }` by calling TavrinLuaPropertyToJSON for each
// entry. index must be absolute, because the traversal pushes values. Members that cannot be
// written are skipped and the rest still go out; size counts from position, terminator included.
int TableToJSON(lua_State* L, int index, const char* name, char* buffer, int size, int position)
{
    char* out = buffer + position;
    JsonWriter writer(out, size);
    // Room for the closing " }" stays reserved while the members are written.
    const int kClose = 2;
    // Besides the opening text, the closing brace and the terminator must fit, or the table is
    // dropped as a whole.
    if (!writer.AppendName(name) || !writer.Append("{ ", 2) || writer.Length() + kClose + 1 > size) {
        return writer.Abandon();
    }
    int length = writer.Length();
    int members = 0;
    // The traversal needs slots for the key, its value and the copy of a numeric key.
    lua_checkstack(L, 4);
    lua_pushnil(L);
    // lua_next pops the previous key and pushes the next key and value, so every pass has to end
    // with exactly the key on the top.
    while (lua_next(L, index) != 0) {
        const int valueIndex = lua_gettop(L);
        const char* keyText = nullptr;
        switch (lua_type(L, -2)) {
        case LUA_TSTRING:
            // The key is already a string, so lua_tostring does not alter it in place and the
            // traversal stays intact.
            keyText = lua_tostring(L, -2);
            break;
        case LUA_TNUMBER:
            // Converted on a copy so that lua_next still sees a number.
            lua_pushvalue(L, -2);
            // The copy stays on the stack while keyText is in use, which keeps the text alive. Key
            // 1 and key "1" both give the name "1", so a table holding both yields two members of
            // that name.
            keyText = lua_tostring(L, -1);
            break;
        case LUA_TBOOLEAN:
            keyText = lua_toboolean(L, -2) ? "true" : "false";
            break;
        // Keys of other types have no text form here, and their entries are skipped.
        default:
            break;
        }
        if (keyText) {
            const int separator = members > 0 ? 2 : 0;
            // With size 20 and the name "t", the opening `"t": { ` takes 7, which leaves 20 - 7 -
            // 0 - 2 = 11 for the first member. `"a": 1` takes 6, so the next gets 20 - 13 - 2 - 2
            // = 3 and a further `"b": 2` is left out.
            const int room = size - length - separator - kClose;
            const int written =
                room > 0 ? TavrinLuaPropertyToJSON(L, valueIndex, keyText, buffer, room, position + length + separator)
                         : 0;
            if (written > 0) {
                // The member was written two bytes further on, leaving a gap. The comma goes into
                // it only now, so a refused member leaves no dangling separator.
                if (separator) {
                    std::memcpy(out + length, ", ", 2);
                }
                length += separator + written;
                ++members;
            }
            // Ends the text after the last accepted member, whatever a refused one left behind.
            out[length] = '\0';
        }
        // Drops the value and any copy of the key, leaving the key for lua_next.
        lua_settop(L, valueIndex - 1);
    }
    // An empty table, or one whose members were all refused, counts as not written, and its
    // opening text is taken back.
    if (members == 0) {
        out[0] = '\0';
        return 0;
    }
    // The three bytes are the space, the brace and the terminator. They fit because every member's
    // room was reduced by kClose.
    std::memcpy(out + length, " }", 3);
    return length + kClose;
}

} // namespace

// ----------------------------------------------------------------------------
// States, indices, context

lua_State* TavrinLuaGetTavrinThread(lua_State* L)
{
    // The second macro argument follows the return type of the function: a null pointer, 0, or
    // nothing at all in the void functions.
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Vex::Lua::GetMainThread(L);
}

lua_State* TavrinLuaNew(unsigned int flags)
{
    lua_State* L = Vex::Lua::New((int)flags);
    // A null state is not adopted and goes back to the caller as it is.
    if (L) {
        Tavrin::AdoptState(L);
    }
    return L;
}

void TavrinLuaDelete(lua_State* L)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::Delete(L);
    Tavrin::ForgetState(L);
}

int TavrinLuaNormalize(lua_State* L, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::Normalize(L, index);
}

void TavrinLuaInitializeContext(lua_State* L, void* context, const char* metatableName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::InitializeContext(L, context, metatableName);
}

void* TavrinLuaGetContext(lua_State* L)
{
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Vex::Lua::GetContext(L);
}

// ----------------------------------------------------------------------------
// References, events, listeners

TavrinLuaRef TavrinLuaNewRef(lua_State* L, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // The handle is the engine's own Ref pointer, so it has to go back through TavrinLuaDeleteRef
    // and not through luaL_unref or free.
    return reinterpret_cast<TavrinLuaRef>(Vex::Lua::NewRef(L, index));
}

void TavrinLuaDeleteRef(lua_State* L, TavrinLuaRef ref)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::DeleteRef(L, ToRef(ref));
}

int TavrinLuaEqualRef(lua_State* L, TavrinLuaRef ref, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::EqualRef(L, ToRef(ref), index) ? 1 : 0;
}

void TavrinLuaNewEvent(lua_State* L, const char* eventName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::NewEvent(L, eventName);
}

void TavrinLuaDispatchEvent(lua_State* L, TavrinLuaRef listener, int nresults)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::DispatchEvent(L, ToRef(listener), nresults);
}

void TavrinLuaDispatchRuntimeEvent(lua_State* L, int nresults)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::DispatchRuntimeEvent(L, nresults);
}

int TavrinLuaIsListener(lua_State* L, int index, const char* eventName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::IsListener(L, index, eventName) ? 1 : 0;
}

void TavrinLuaPushRuntime(lua_State* L)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::PushRuntime(L);
}

void TavrinLuaRuntimeDispatchEvent(lua_State* L, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    // A value that is no table is reported on the console and nothing is dispatched; no Lua error
    // is raised.
    if (lua_istable(L, index)) {
        Vex::Lua::RuntimeDispatchEvent(L, index, 0);
    } else {
        Vex_Printf("[ERROR] Lua::RuntimeDispatchEvent() expected the 'event' at index (%d) to be a Lua table.\n",
                   index);
    }
}

// ----------------------------------------------------------------------------
// Metatables and pointer boxes

void TavrinLuaNewGCMetatable(lua_State* L, const char* name, lua_CFunction gc)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::NewGCMetatable(L, name, gc);
}

void TavrinLuaNewMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::NewMetatable(L, name, functions);
}

void TavrinLuaInitializeGCMetatable(lua_State* L, const char* name, lua_CFunction gc)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::InitializeGCMetatable(L, name, gc);
}

void TavrinLuaInitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::InitializeMetatable(L, name, functions);
}

void TavrinLuaPushUserdata(lua_State* L, void* ptr, const char* metatableName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::PushUserdata(L, ptr, metatableName);
}

void* TavrinLuaToUserdata(lua_State* L, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Vex::Lua::ToUserdata(L, index);
}

void* TavrinLuaCheckUserdata(lua_State* L, int index, const char* metatableName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Vex::Lua::CheckUserdata(L, index, metatableName);
}

// ----------------------------------------------------------------------------
// Modules and calls

void TavrinLuaRegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::RegisterModuleLoader(L, name, loader, nupvalues);
}

void TavrinLuaRegisterModuleLoaders(lua_State* L, const luaL_Reg loaders[], int nupvalues)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::RegisterModuleLoaders(L, loaders, nupvalues);
}

int TavrinLuaOpenModule(lua_State* L, lua_CFunction loader)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::OpenModule(L, loader);
}

void TavrinLuaInsertPackageLoader(lua_State* L, lua_CFunction loader, int index)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    Vex::Lua::InsertPackageLoader(L, loader, index, nullptr);
}

lua_CFunction TavrinLuaGetErrorHandler(void)
{
    // The error handler getter and setter take no Lua state, so they have no owning thread to
    // check against.
    return Vex::Lua::GetErrorHandler(nullptr);
}

void TavrinLuaSetErrorHandler(lua_CFunction handler)
{
    Vex::Lua::SetErrorHandler(handler);
}

int TavrinLuaDoCall(lua_State* L, int nargs, int nresults)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::DoCall(L, nargs, nresults);
}

int TavrinLuaDoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pusher)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::DoBuffer(L, loader, pusher);
}

int TavrinLuaDoFile(lua_State* L, const char* path, int nargs, int clear)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::DoFile(L, path, nargs, clear != 0);
}

int TavrinLuaPushModule(lua_State* L, const char* name)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    return Vex::Lua::PushModule(L, name) ? 1 : 0;
}

// ----------------------------------------------------------------------------
// Logging

void TavrinLuaLogPrefixV(lua_State* L, const char* prefix, const char* format, va_list arguments)
{
    // Stays empty when there is no state or the caller is on another thread; the message is then
    // printed without a position.
    std::string where;
    // From another thread the message goes out without the Lua position.
    if (L && Tavrin::OwnsState(L)) {
        // Level 1 is the function that called the running C function. luaL_where pushes text such
        // as "main.lua:12: ", or an empty string when no line is known.
        luaL_where(L, 1);
        if (const char* text = lua_tostring(L, -1)) {
            where = text;
        }
        // The text has been copied into where by now; once popped, the Lua string may be
        // collected.
        lua_pop(L, 1);
    }
    char* message = nullptr;
    // After a failure the pointer cannot be relied on, so it is reset. The prefix and position are
    // still printed, and free accepts the null.
    if (Vex_VAsprintf(&message, format ? format : "", arguments) < 0) {
        message = nullptr;
    }
    // One message: the prefix and position are data, not formats.
    Vex_Printf("%s%s%s", prefix ? prefix : "", where.c_str(), message ? message : "");
    std::free(message);
}

void TavrinLuaLogPrefix(lua_State* L, const char* prefix, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TavrinLuaLogPrefixV(L, prefix, format, arguments);
    va_end(arguments);
}

void TavrinLuaLogV(lua_State* L, const char* format, va_list arguments)
{
    // A null prefix prints as nothing, so the line starts with the Lua position.
    TavrinLuaLogPrefixV(L, nullptr, format, arguments);
}

void TavrinLuaLog(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TavrinLuaLogPrefixV(L, nullptr, format, arguments);
    va_end(arguments);
}

void TavrinLuaWarning(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The prefix comes before the position, giving for example "WARNING: main.lua:12: " and then
    // the formatted text.
    TavrinLuaLogPrefixV(L, "WARNING: ", format, arguments);
    va_end(arguments);
}

void TavrinLuaError(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TavrinLuaLogPrefixV(L, "ERROR: ", format, arguments);
    va_end(arguments);
}

// ----------------------------------------------------------------------------
// Property to JSON

int TavrinLuaPropertyToJSON(lua_State* L, int index, const char* name, char* buffer, int size, int position)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // Here nothing is written at all, not even a terminator, since there is no usable room.
    if (!L || !buffer || size <= 0 || position < 0) {
        return 0;
    }
    // A null name gives a member with the empty name, `"": value`.
    if (!name) {
        name = "";
    }
    // Needed before anything is pushed: the table and userdata cases both grow the stack, and a
    // relative index would then point at another value.
    index = AbsoluteIndex(L, index);
    char* out = buffer + position;
    JsonWriter writer(out, size);

    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        // lua_isnumber also accepts strings that convert to a number, so the string "42" is
        // written as 42 without quotes and "007" as 7.
        if (lua_isnumber(L, index)) {
            const double value = lua_tonumber(L, index);
            char number[64];
            // %g keeps six significant digits: 0.5 stays 0.5, but 1234567 becomes 1.23457e+06.
            std::snprintf(number, sizeof number, "%g", value);
            if (std::isfinite(value)) {
                writer.AppendName(name) && writer.Append(number);
            } else {
                // JSON has no infinities or NaN: their text goes as a string.
                writer.AppendName(name) && writer.AppendString(number);
            }
        } else {
            size_t length = 0;
            // The explicit length carries strings with zero bytes inside through to EscapeJSON
            // whole.
            const char* text = lua_tolstring(L, index, &length);
            // The value is cut to the dump buffer's room, at a character boundary.
            const int escaped = EscapeJSON(sDumpBuffer, kDumpBufferSize, text, length);
            // The buffer already holds escaped text, so it goes in through Append between
            // hand-written quotes. AppendString would escape its backslashes a second time.
            writer.AppendName(name) && writer.Append("\"", 1) && writer.Append(sDumpBuffer, (size_t)escaped) &&
                writer.Append("\"", 1);
        }
        return writer.Finish();
    case LUA_TBOOLEAN:
        // Booleans go out as the strings "true" and "false", not as JSON literals; nil is likewise
        // written as a string.
        writer.AppendName(name) && writer.Append(lua_toboolean(L, index) ? "\"true\"" : "\"false\"");
        return writer.Finish();
    case LUA_TNIL:
        writer.AppendName(name) && writer.Append("\"nil\"");
        return writer.Finish();
    // TableToJSON passes its members a position past its own opening text, so it is never 0 for
    // them. Nested tables therefore write nothing, which also ends the recursion for a table that
    // contains itself. A caller dumping a table must pass position 0.
    case LUA_TTABLE:
        // Only the outermost table is expanded.
        return position == 0 ? TableToJSON(L, index, name, buffer, size, position) : 0;
    case LUA_TUSERDATA: {
        // Userdata is expanded only under the names path, fill and stroke; under other names it
        // writes nothing.
        if (!IsShapeProxyName(name)) {
            return 0;
        }
        const int top = lua_gettop(L);
        lua_pushcfunction(L, GetPropertiesField);
        lua_pushvalue(L, index);
        int written = 0;
        // An error in the field read, or a result that is not a string, leaves written at 0.
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* listing = lua_tolstring(L, -1, &length);
            // The listing is inserted between the braces unescaped, so _properties has to hold
            // finished JSON members already. An empty listing drops the member.
            if (length > 0 && writer.AppendName(name) && writer.Append("{ ", 2) && writer.Append(listing, length)) {
                writer.Append(" }", 2);
            }
            written = writer.Finish();
        }
        // Removes the field value or the error message; this has to wait until listing, which
        // points into that string, has been copied.
        lua_settop(L, top);
        return written;
    }
    default:
        // Functions, light userdata and threads write nothing.
        return 0;
    }
}
