// The remaining event classes: physics collisions, network and URL events, text
// input, sprite and video phases, popups, map results, finalisation, and the
// service events that other platform layers raise. Strings and objects are
// borrowed from the raiser for the length of the dispatch.
#pragma once

#include "Vex_Event.h"

namespace Vex {

class DisplayObject;
class LuaResource;
class LuaUserdataWrapper;

// ----------------------------------------------------------------------------
// Collisions

// Offered to object1 (with "other" = object2), unless handled to object2 (with
// "other" = object1), unless handled to the Runtime, which sees "object1" and
// "object2" instead.
class BaseCollisionEvent : public LuaEvent {
public:
    BaseCollisionEvent(DisplayObject* object1, DisplayObject* object2, S32 element1, S32 element2, float x,
                       float y);

    void SetContact(LuaUserdataWrapper* contact) { fContact = contact; }
    LuaUserdataWrapper* GetContact() const { return fContact; }

    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

private:
    DisplayObject* fObject1;
    DisplayObject* fObject2;
    float fX;
    float fY;
    S32 fElement1;
    S32 fElement2;
    mutable DisplayObject* fOther;
    LuaUserdataWrapper* fContact;
};

// "collision" with "phase" ("began" or "ended").
class CollisionEvent : public BaseCollisionEvent {
public:
    static const char kName[];

    CollisionEvent(DisplayObject* object1, DisplayObject* object2, S32 element1, S32 element2, float x, float y,
                   const char* phase)
        : BaseCollisionEvent(object1, object2, element1, element2, x, y), fPhase(phase)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const char* fPhase;
};

// "preCollision": the collision fields only.
class PreCollisionEvent : public BaseCollisionEvent {
public:
    static const char kName[];

    using BaseCollisionEvent::BaseCollisionEvent;

    const char* Name() const override { return kName; }
};

// "postCollision" with "force" and "friction".
class PostCollisionEvent : public BaseCollisionEvent {
public:
    static const char kName[];

    PostCollisionEvent(DisplayObject* object1, DisplayObject* object2, S32 element1, S32 element2, float x,
                       float y, float force, float friction)
        : BaseCollisionEvent(object1, object2, element1, element2, x, y), fForce(force), fFriction(friction)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    float fForce;
    float fFriction;
};

// What the physics layer reads from a particle contact for a "particleCollision".
struct ParticleCollisionInfo {
    DisplayObject* object;          // display object of the touched body, or null
    S32 element;                    // fixture index within the body
    DisplayObject* particleSystem;  // display object of the particle system, or null
    float x, y;                     // particle position in content units
    float normalX, normalY;         // contact normal ("began" only)
    U8 color[4];                    // particle colour bytes r, g, b, a
};

// "particleCollision": offered to the body's object, then to the particle
// system's object, then to the Runtime.
class ParticleCollisionEvent : public LuaEvent {
public:
    static const char kName[];

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

protected:
    ParticleCollisionEvent(const ParticleCollisionInfo& info, bool isBegan) : fInfo(info), fIsBegan(isBegan) {}

private:
    ParticleCollisionInfo fInfo;
    bool fIsBegan;
};

// Phase "began", with "normalX" and "normalY".
class ParticleCollisionBeganEvent : public ParticleCollisionEvent {
public:
    explicit ParticleCollisionBeganEvent(const ParticleCollisionInfo& info) : ParticleCollisionEvent(info, true) {}
};

// Phase "ended".
class ParticleCollisionEndedEvent : public ParticleCollisionEvent {
public:
    explicit ParticleCollisionEndedEvent(const ParticleCollisionInfo& info) : ParticleCollisionEvent(info, false) {}
};

// ----------------------------------------------------------------------------
// Network and URL

// "networkRequest": url, response ("" when none), status (only when above 0),
// header (only when set), isError.
class NetworkRequestEvent : public LuaEvent {
public:
    static const char kName[];

    // isError when status is 0 or less.
    NetworkRequestEvent(const char* url, const char* response, int status, const char* header);
    // The message becomes "response"; status -1.
    NetworkRequestEvent(const char* url, const char* errorMessage);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

    // Calls the request's listener with the event (no results), bracketed by
    // the platform's runtime section when the state has a Runtime.
    static void DispatchToListener(const NetworkRequestEvent& event, const LuaResource& listener);

    bool IsError() const { return fIsError; }
    int GetStatus() const { return fStatus; }

private:
    const char* fUrl;
    const char* fResponse;
    S32 fStatus;
    const char* fHeader;
    U8 fIsError;
};

// "urlRequest": url, "type" for 0 to 6, the error fields with a message.
class UrlRequestEvent : public LuaEvent {
public:
    enum Type {
        kUnknown = -1,
        kLink = 0,
        kForm,
        kHistory,
        kReload,
        kFormResubmit,
        kOther,
        kLoaded,
        kNumTypes
    };
    static const char kName[];
    // The name of a type, null outside 0..6.
    static const char* StringForType(int type);

    UrlRequestEvent(const char* url, int type) : fUrl(url), fType(type), fErrorMessage(nullptr), fErrorCode(0) {}
    UrlRequestEvent(const char* url, const char* errorMessage, int errorCode)
        : fUrl(url), fType(kUnknown), fErrorMessage(errorMessage), fErrorCode(errorCode)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const char* fUrl;
    S32 fType;
    const char* fErrorMessage;
    S32 fErrorCode;
};

// ----------------------------------------------------------------------------
// Text, sprite, video, popup

// "userInput": the phase, and in phase "editing" the edit itself.
class UserInputEvent : public LuaEvent {
public:
    enum Phase { kBegan = 0, kEditing, kSubmitted, kEnded, kNumPhases };
    static const char kName[];
    static const char* StringForPhase(int phase);

    explicit UserInputEvent(int phase);
    // Phase editing.
    UserInputEvent(int startPosition, int numDeleted, const char* newCharacters, const char* oldText,
                   const char* text);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    S32 fPhase;
    S32 fStartPosition;
    S32 fNumDeleted;
    const char* fNewCharacters;
    const char* fOldText;
    const char* fText;
};

// "sprite": phase and target; offered to the sprite's own listeners.
class SpriteEvent : public LuaEvent {
public:
    enum Phase { kBegan = 0, kNext, kBounce, kLoop, kEnded, kNumPhases };
    static const char kName[];
    static const char* StringForPhase(int phase);

    SpriteEvent(DisplayObject* target, int phase) : fTarget(target), fPhase((U8)phase) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    // The result of the last Dispatch: whether a listener handled it.
    bool IsHandled() const { return fHandled; }

private:
    DisplayObject* fTarget;
    U8 fPhase;
    mutable bool fHandled = false;
};

// "video": "ready", "ended", "failed"; no phase above 2.
class VideoEvent : public LuaEvent {
public:
    enum Phase { kReady = 0, kEnded, kFailed, kNumPhases };
    static const char kName[];
    static const char* StringForPhase(int phase);

    explicit VideoEvent(int phase) : fPhase(phase) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    S32 fPhase;
};

// "popupClosed": the popup's name as "type", and "cancelled".
class PopupClosedEvent : public LuaEvent {
public:
    static const char kName[];

    PopupClosedEvent(const char* type, bool cancelled) : fType(type), fCancelled(cancelled) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const char* fType;
    U8 fCancelled;
};

// ----------------------------------------------------------------------------
// Maps

// "mapAddress": the nine address strings unless an error; isError.
class MapAddressEvent : public ErrorEvent {
public:
    static const char kName[];

    MapAddressEvent(const char* street, const char* streetDetail, const char* city, const char* cityDetail,
                    const char* region, const char* regionDetail, const char* postalCode, const char* country,
                    const char* countryCode);
    MapAddressEvent(const char* errorMessage, int errorCode);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const char* fStreet;
    const char* fStreetDetail;
    const char* fCity;
    const char* fCityDetail;
    const char* fRegion;
    const char* fRegionDetail;
    const char* fPostalCode;
    const char* fCountry;
    const char* fCountryCode;
    U8 fIsError;
};

// "mapLocation": coordinates unless an error; type "request" or "ui"; the
// request text for type request; isError.
class MapLocationEvent : public ErrorEvent {
public:
    enum Type { kRequestType = 0, kUIType = 1 };
    static const char kName[];

    // A tap on the map: type ui.
    MapLocationEvent(double latitude, double longitude);
    // The answer to a request: type request.
    MapLocationEvent(const char* request, double latitude, double longitude);
    MapLocationEvent(const char* errorMessage, int errorCode, const char* request, int type);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    double fLatitude;
    double fLongitude;
    U8 fIsError;
    const char* fRequest;
    U8 fType;
};

// "mapMarker": type "mapMarker", markerId, latitude, longitude.
class MapMarkerEvent : public ErrorEvent {
public:
    static const char kName[];

    MapMarkerEvent(int markerId, double latitude, double longitude)
        : fMarkerId(markerId), fLatitude(latitude), fLongitude(longitude)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    S32 fMarkerId;
    double fLatitude;
    double fLongitude;
};

// ----------------------------------------------------------------------------
// Others

// "finalize": no fields; offered to the finalised object's own listeners.
class FinalizeEvent : public LuaEvent {
public:
    static const char kName[];
    const char* Name() const override { return kName; }
};

// "fbconnect" of type "session", "request" or "dialog": isError, response.
class FBConnectRequestEvent : public LuaEvent {
public:
    enum Type { kSessionType = 0, kRequestType, kDialogType, kNumTypes };
    static const char kName[];
    static const char* StringForType(int type);

    FBConnectRequestEvent(const char* response, bool isError) : FBConnectRequestEvent(response, isError, kRequestType)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

protected:
    FBConnectRequestEvent(const char* response, bool isError, int type)
        : fResponse(response), fIsError(isError), fType((U8)type)
    {
    }

private:
    const char* fResponse;
    U8 fIsError;
    U8 fType;
};

// Type "session": phase, and token and expiration when there is a token.
class FBConnectSessionEvent : public FBConnectRequestEvent {
public:
    enum Phase { kLogin = 0, kLoginFailed, kLoginCancelled, kLogout, kNumPhases };
    static const char* StringForPhase(int phase);

    FBConnectSessionEvent(int phase, const char* token, double expiration)
        : FBConnectRequestEvent(nullptr, false, kSessionType), fPhase((U8)phase), fToken(token),
          fExpiration(expiration)
    {
    }
    // A failed session change: the message is the response.
    FBConnectSessionEvent(int phase, const char* errorMessage)
        : FBConnectRequestEvent(errorMessage, true, kSessionType), fPhase((U8)phase), fToken(nullptr),
          fExpiration(0)
    {
    }

    int Push(lua_State* L) const override;

private:
    U8 fPhase;
    const char* fToken;
    double fExpiration;
};

// Type "dialog": didComplete.
class FBConnectDialogEvent : public FBConnectRequestEvent {
public:
    FBConnectDialogEvent(const char* response, bool isError, bool didComplete)
        : FBConnectRequestEvent(response, isError, kDialogType), fDidComplete(didComplete)
    {
    }

    int Push(lua_State* L) const override;

private:
    U8 fDidComplete;
};

// "adsRequest": provider, isError.
class AdsRequestEvent : public LuaEvent {
public:
    static const char kName[];

    AdsRequestEvent(const char* provider, bool isError) : fProvider(provider), fIsError(isError) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const char* fProvider;
    U8 fIsError;
};

} // namespace Vex
