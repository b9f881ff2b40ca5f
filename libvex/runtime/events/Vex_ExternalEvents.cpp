/*
 * Turns collisions, network and URL requests, text input, sprite and video phases, map replies and
 * similar happenings into Lua event tables, and routes some of them to particular receivers. Each
 * Push here first lets its base class create the table, then adds fields to the table on top of
 * the stack, and passes the base's count on. Collision events are offered to the display objects
 * involved before falling back to the Runtime; sprite events go to their target alone, and network
 * results can go straight to a listener. Optional strings that are null simply leave their field
 * out.
 */
#include "Vex_ExternalEvents.h"

#include "Vex_DisplayObject.h"
#include "Vex_EventFields.h"

#include "Vex_LuaContext.h"
#include "Vex_LuaResource.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_MPlatform.h"
#include "Vex_Runtime.h"

#include "lua.h"

namespace Vex {

namespace {

using namespace EventFields;

// The object's table (made when it has none), or nil.
void SetObject(lua_State* L, const char* key, DisplayObject* object)
{
    if (object) {
        object->PushProxy(L);
    } else {
        // Storing nil leaves the field absent, but a value must still be pushed because
        // lua_setfield pops one.
        lua_pushnil(L);
    }
    lua_setfield(L, -2, key);
}

// Offers the event to the object's own listeners; true when one handled it.
bool OfferTo(lua_State* L, DisplayObject* object, const MEvent& event)
{
    // A null object counts as not handling the event, so callers move on to their next receiver.
    return object && object->DispatchEventHandled(L, event);
}

} // namespace

// ----------------------------------------------------------------------------

BaseCollisionEvent::BaseCollisionEvent(DisplayObject* object1, DisplayObject* object2, S32 element1, S32 element2,
                                       float x, float y)
    : fObject1(object1), fObject2(object2), fX(x), fY(y), fElement1(element1), fElement2(element2), fOther(nullptr),
      fContact(nullptr)
{
}

// Produces two table shapes, chosen by fOther. While Dispatch offers the event to one object, the
// table is relative to that object (other, selfElement, otherElement); with fOther null it names
// both sides as object1 and object2. If the base pushed no table, setting fields would write into
// whatever lies on top of the stack, hence the early return.
int BaseCollisionEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n < 1) {
        return n;
    }
    if (fOther) {
        // The receiver is the side that is not fOther. With element1 = 1 and element2 = 3, object1
        // sees selfElement 1 and otherElement 3, while object2 sees 3 and 1.
        const bool selfIsObject1 = (fOther == fObject2);
        SetObject(L, "other", fOther);
        SetInteger(L, "selfElement", selfIsObject1 ? fElement1 : fElement2);
        SetInteger(L, "otherElement", selfIsObject1 ? fElement2 : fElement1);
    }
    SetNumber(L, "x", fX);
    SetNumber(L, "y", fY);
    if (!fOther) {
        SetObject(L, "object1", fObject1);
        SetObject(L, "object2", fObject2);
        SetInteger(L, "element1", fElement1);
        SetInteger(L, "element2", fElement2);
    }
    // The wrapper pushes onto its own state: only the event's state will do.
    if (fContact && fContact != LuaUserdataWrapper::Invalid() && fContact->GetLuaState() == L &&
        fContact->Push()) {
        lua_setfield(L, -2, "contact");
    }
    return n;
}

// Offers the event to object1, then to object2 if unhandled, and last to the Runtime. Push runs
// anew for each receiver and reads fOther, so fOther has to be set before each offer.
void BaseCollisionEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    fOther = fObject2;
    bool handled = OfferTo(L, fObject1, *this);
    if (!handled) {
        fOther = fObject1;
        handled = OfferTo(L, fObject2, *this);
    }
    // Clearing this before the Runtime dispatch makes Push build the object1/object2 form, and
    // leaves no receiver's view behind in the event.
    fOther = nullptr;
    if (!handled) {
        LuaEvent::Dispatch(L, runtime);
    }
}

const char CollisionEvent::kName[] = "collision";

int CollisionEvent::Push(lua_State* L) const
{
    const int n = BaseCollisionEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", fPhase);
    }
    return n;
}

const char PreCollisionEvent::kName[] = "preCollision";

const char PostCollisionEvent::kName[] = "postCollision";

int PostCollisionEvent::Push(lua_State* L) const
{
    // The shared collision fields come first, so force and friction are added to whichever table
    // shape the base chose.
    const int n = BaseCollisionEvent::Push(L);
    if (n > 0) {
        SetNumber(L, "force", fForce);
        SetNumber(L, "friction", fFriction);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char ParticleCollisionEvent::kName[] = "particleCollision";

// The table does not depend on who receives it, unlike that of a collision between two objects, so
// the same fields reach the object, the particle system and the Runtime.
int ParticleCollisionEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n < 1) {
        return n;
    }
    lua_pushstring(L, fIsBegan ? "began" : "ended");
    lua_setfield(L, -2, "phase");
    SetObject(L, "object", fInfo.object);
    SetInteger(L, "element", fInfo.element);
    SetObject(L, "particleSystem", fInfo.particleSystem);
    SetNumber(L, "x", fInfo.x);
    SetNumber(L, "y", fInfo.y);
    // The contact normal is given for "began" only; listeners of "ended" find normalX and normalY
    // nil.
    if (fIsBegan) {
        SetNumber(L, "normalX", fInfo.normalX);
        SetNumber(L, "normalY", fInfo.normalY);
    }
    // Dividing by the double 255.0 avoids integer truncation: a component of 51 becomes 0.2 and
    // 255 becomes 1.
    SetNumber(L, "r", fInfo.color[0] / 255.0);
    SetNumber(L, "g", fInfo.color[1] / 255.0);
    SetNumber(L, "b", fInfo.color[2] / 255.0);
    SetNumber(L, "a", fInfo.color[3] / 255.0);
    return n;
}

// Stops at the first receiver that handles the event: the object hit, then the particle system,
// then the Runtime.
void ParticleCollisionEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    if (OfferTo(L, fInfo.object, *this)) {
        return;
    }
    if (OfferTo(L, fInfo.particleSystem, *this)) {
        return;
    }
    LuaEvent::Dispatch(L, runtime);
}

// ----------------------------------------------------------------------------

const char NetworkRequestEvent::kName[] = "networkRequest";

// Only a status of zero or below counts as an error. A reply with status 404 therefore has isError
// false, and the listener must look at the status field.
NetworkRequestEvent::NetworkRequestEvent(const char* url, const char* response, int status, const char* header)
    : fUrl(url), fResponse(response), fStatus(status), fHeader(header), fIsError(status <= 0)
{
}

// The error text takes the place of the response body, so listeners read it from "response"; the
// status of -1 keeps Push from setting "status".
NetworkRequestEvent::NetworkRequestEvent(const char* url, const char* errorMessage)
    : fUrl(url), fResponse(errorMessage), fStatus(-1), fHeader(nullptr), fIsError(true)
{
}

int NetworkRequestEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "url", fUrl);
        // Unlike the other strings, a null response becomes an empty string, so the field is
        // present in every table built here.
        lua_pushstring(L, fResponse ? fResponse : "");
        lua_setfield(L, -2, "response");
        if (fStatus > 0) {
            SetInteger(L, "status", fStatus);
        }
        SetString(L, "header", fHeader);
        SetBoolean(L, "isError", fIsError);
    }
    return n;
}

// Calls one listener directly instead of going through Runtime:dispatchEvent. The listener's own
// Lua state is used, and without a state or anything to call the event is dropped.
void NetworkRequestEvent::DispatchToListener(const NetworkRequestEvent& event, const LuaResource& listener)
{
    lua_State* L = listener.GetLuaState();
    if (!L) {
        return;
    }
    // The count goes to DoCall unchanged; there is no added self argument as in
    // LuaEvent::Dispatch.
    const int nargs = listener.PushListener(event);
    if (nargs <= 0) {
        return;
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    // BeginRuntime and EndRuntime must stay paired around the call. A failing listener still
    // reaches EndRuntime, because its error is only popped and not passed on.
    if (runtime) {
        runtime->Platform().BeginRuntime(*runtime);
    }
    if (LuaContext::DoCall(L, nargs, 0) != 0) {
        lua_pop(L, 1);
    }
    if (runtime) {
        runtime->Platform().EndRuntime(*runtime);
    }
}

// ----------------------------------------------------------------------------

const char UrlRequestEvent::kName[] = "urlRequest";

// The names are indexed by the type's enum value, so their order must follow the enum. An
// out-of-range type gives null, and Push then leaves "type" out.
const char* UrlRequestEvent::StringForType(int type)
{
    static const char* const kNames[kNumTypes] = {"link", "form", "history", "reload", "formResubmit", "other",
                                                  "loaded"};
    return (type >= 0 && type < kNumTypes) ? kNames[type] : nullptr;
}

int UrlRequestEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "url", fUrl);
        SetString(L, "type", StringForType(fType));
        // The code travels only with a message; an error code set without one does not reach Lua.
        if (fErrorMessage) {
            SetString(L, "errorMessage", fErrorMessage);
            SetInteger(L, "errorCode", fErrorCode);
        }
    }
    return n;
}

// ----------------------------------------------------------------------------

const char UserInputEvent::kName[] = "userInput";

// Indexed by phase, so a new enum value needs its name at the same position; null for other values
// makes Push omit "phase".
const char* UserInputEvent::StringForPhase(int phase)
{
    static const char* const kNames[kNumPhases] = {"began", "editing", "submitted", "ended"};
    return (phase >= 0 && phase < kNumPhases) ? kNames[phase] : nullptr;
}

// For phases without edit details; Push ignores the -1 and null placeholders unless the phase is
// kEditing.
UserInputEvent::UserInputEvent(int phase)
    : fPhase(phase), fStartPosition(-1), fNumDeleted(-1), fNewCharacters(nullptr), fOldText(nullptr), fText(nullptr)
{
}

UserInputEvent::UserInputEvent(int startPosition, int numDeleted, const char* newCharacters, const char* oldText,
                               const char* text)
    : fPhase(kEditing), fStartPosition(startPosition), fNumDeleted(numDeleted), fNewCharacters(newCharacters),
      fOldText(oldText), fText(text)
{
}

int UserInputEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", StringForPhase(fPhase));
        // Only "editing" describes a text change, so the position, the deletion count and the
        // strings are left out of the other phases.
        if (fPhase == kEditing) {
            SetInteger(L, "startPosition", fStartPosition);
            SetInteger(L, "numDeleted", fNumDeleted);
            SetString(L, "newCharacters", fNewCharacters);
            SetString(L, "oldText", fOldText);
            SetString(L, "text", fText);
        }
    }
    return n;
}

// ----------------------------------------------------------------------------

const char SpriteEvent::kName[] = "sprite";

const char* SpriteEvent::StringForPhase(int phase)
{
    static const char* const kNames[kNumPhases] = {"began", "next", "bounce", "loop", "ended"};
    return (phase >= 0 && phase < kNumPhases) ? kNames[phase] : nullptr;
}

int SpriteEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", StringForPhase(fPhase));
        SetObject(L, "target", fTarget);
    }
    return n;
}

// Never falls back to the Runtime: a sprite event nobody handles on its target, or one with a null
// target, ends here with fHandled false.
void SpriteEvent::Dispatch(lua_State* L, Runtime&) const
{
    fHandled = OfferTo(L, fTarget, *this);
}

// ----------------------------------------------------------------------------

const char VideoEvent::kName[] = "video";

const char* VideoEvent::StringForPhase(int phase)
{
    static const char* const kNames[kNumPhases] = {"ready", "ended", "failed"};
    return (phase >= 0 && phase < kNumPhases) ? kNames[phase] : nullptr;
}

int VideoEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", StringForPhase(fPhase));
    }
    return n;
}

// ----------------------------------------------------------------------------

const char PopupClosedEvent::kName[] = "popupClosed";

int PopupClosedEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "type", fType);
        SetBoolean(L, "cancelled", fCancelled);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char MapAddressEvent::kName[] = "mapAddress";

MapAddressEvent::MapAddressEvent(const char* street, const char* streetDetail, const char* city,
                                 const char* cityDetail, const char* region, const char* regionDetail,
                                 const char* postalCode, const char* country, const char* countryCode)
    : fStreet(street), fStreetDetail(streetDetail), fCity(city), fCityDetail(cityDetail), fRegion(region),
      fRegionDetail(regionDetail), fPostalCode(postalCode), fCountry(country), fCountryCode(countryCode),
      fIsError(false)
{
}

// fIsError is kept apart from the message, so with a null errorMessage the table still says
// isError = true although ErrorEvent::Push adds neither errorMessage nor errorCode.
MapAddressEvent::MapAddressEvent(const char* errorMessage, int errorCode)
    : fStreet(nullptr), fStreetDetail(nullptr), fCity(nullptr), fCityDetail(nullptr), fRegion(nullptr),
      fRegionDetail(nullptr), fPostalCode(nullptr), fCountry(nullptr), fCountryCode(nullptr), fIsError(true)
{
    SetError(errorMessage, errorCode);
}

int MapAddressEvent::Push(lua_State* L) const
{
    const int n = ErrorEvent::Push(L);
    if (n > 0) {
        if (!fIsError) {
            SetString(L, "street", fStreet);
            SetString(L, "streetDetail", fStreetDetail);
            SetString(L, "city", fCity);
            SetString(L, "cityDetail", fCityDetail);
            SetString(L, "region", fRegion);
            SetString(L, "regionDetail", fRegionDetail);
            SetString(L, "postalCode", fPostalCode);
            SetString(L, "country", fCountry);
            SetString(L, "countryCode", fCountryCode);
        }
        SetBoolean(L, "isError", fIsError);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char MapLocationEvent::kName[] = "mapLocation";

MapLocationEvent::MapLocationEvent(double latitude, double longitude)
    : fLatitude(latitude), fLongitude(longitude), fIsError(false), fRequest(nullptr), fType(kUIType)
{
}

MapLocationEvent::MapLocationEvent(const char* request, double latitude, double longitude)
    : fLatitude(latitude), fLongitude(longitude), fIsError(false), fRequest(request), fType(kRequestType)
{
}

// The zero coordinates are placeholders that Push withholds on error, so listeners cannot mistake
// them for a real position at 0, 0.
MapLocationEvent::MapLocationEvent(const char* errorMessage, int errorCode, const char* request, int type)
    : fLatitude(0), fLongitude(0), fIsError(true), fRequest(request), fType((U8)type)
{
    SetError(errorMessage, errorCode);
}

int MapLocationEvent::Push(lua_State* L) const
{
    const int n = ErrorEvent::Push(L);
    if (n > 0) {
        if (!fIsError) {
            SetNumber(L, "latitude", fLatitude);
            SetNumber(L, "longitude", fLongitude);
        }
        // Any type other than kRequestType is reported as "ui", and such events carry no "request"
        // even if one was given.
        SetString(L, "type", fType == kRequestType ? "request" : "ui");
        if (fType == kRequestType) {
            SetString(L, "request", fRequest);
        }
        SetBoolean(L, "isError", fIsError);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char MapMarkerEvent::kName[] = "mapMarker";

// The marker id and coordinates are set whether or not an error is present; "type" repeats the
// event name.
int MapMarkerEvent::Push(lua_State* L) const
{
    const int n = ErrorEvent::Push(L);
    if (n > 0) {
        SetString(L, "type", kName);
        SetInteger(L, "markerId", fMarkerId);
        SetNumber(L, "latitude", fLatitude);
        SetNumber(L, "longitude", fLongitude);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char FinalizeEvent::kName[] = "finalize";

// ----------------------------------------------------------------------------

const char FBConnectRequestEvent::kName[] = "fbconnect";

const char* FBConnectRequestEvent::StringForType(int type)
{
    static const char* const kNames[kNumTypes] = {"session", "request", "dialog"};
    return (type >= 0 && type < kNumTypes) ? kNames[type] : nullptr;
}

// Also the base step for the session and dialog events, which add their fields to this table
// afterwards.
int FBConnectRequestEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "type", StringForType(fType));
        SetBoolean(L, "isError", fIsError);
        lua_pushstring(L, fResponse ? fResponse : "");
        lua_setfield(L, -2, "response");
    }
    return n;
}

const char* FBConnectSessionEvent::StringForPhase(int phase)
{
    static const char* const kNames[kNumPhases] = {"login", "loginFailed", "loginCancelled", "logout"};
    return (phase >= 0 && phase < kNumPhases) ? kNames[phase] : nullptr;
}

int FBConnectSessionEvent::Push(lua_State* L) const
{
    const int n = FBConnectRequestEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", StringForPhase(fPhase));
        // The expiration has meaning only beside a token, so both are set or neither is.
        if (fToken) {
            SetString(L, "token", fToken);
            SetNumber(L, "expiration", fExpiration);
        }
    }
    return n;
}

int FBConnectDialogEvent::Push(lua_State* L) const
{
    const int n = FBConnectRequestEvent::Push(L);
    if (n > 0) {
        SetBoolean(L, "didComplete", fDidComplete);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char AdsRequestEvent::kName[] = "adsRequest";

// A null provider leaves "provider" out, while isError is set in every table.
int AdsRequestEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetString(L, "provider", fProvider);
        SetBoolean(L, "isError", fIsError);
    }
    return n;
}

} // namespace Vex
