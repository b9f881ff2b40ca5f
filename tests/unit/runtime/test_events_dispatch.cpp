// Where events go in a running Runtime: keys and characters with their handled
// result, collisions and particle collisions offered to their objects before
// the Runtime, sprites, request listeners, native display objects, and the
// completion events of the audio bases.
#include "Vex_DeviceEvents.h"
#include "Vex_DisplayObject.h"
#include "Vex_ExternalEvents.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaResource.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_PlatformAudio.h"
#include "Vex_PlatformDisplayObject.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Rect.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"

namespace {

// A leaf that draws nothing, with fixed bounds.
class Box : public Vex::DisplayObject {
public:
    void Draw(Vex::Renderer&) const override {}
    void GetSelfBounds(Vex::Rect& rect) const override { rect = Vex::Rect(0, 0, 100, 50); }
};

// A native view that knows the property "known".
class NativeBox : public Vex::PlatformDisplayObject {
public:
    void Draw(Vex::Renderer&) const override {}
    // The screen-bounds check in the native object test relies on these numbers: it expects xMin
    // 10 and yMax 70 back.
    void GetSelfBounds(Vex::Rect& rect) const override { rect = Vex::Rect(10, 20, 110, 70); }
    bool Initialize() override { return true; }
    int ValueForKey(lua_State*, const char[]) const override { return 0; }
    bool SetValueForKey(lua_State*, const char[], int) override { return false; }
    // Follows the Lua C convention of returning the number of pushed results, so "known" gives 1.
    // Other keys go to the base class, which yields no result for "unknown", as the property test
    // below counts.
    int GetNativeProperty(lua_State* L, const char key[]) const override
    {
        if (std::strcmp(key, "known") == 0) {
            lua_pushinteger(L, 42);
            return 1;
        }
        return PlatformDisplayObject::GetNativeProperty(L, key);
    }
    bool SetNativeProperty(lua_State* L, const char key[], int valueIndex) override
    {
        if (std::strcmp(key, "known") == 0) {
            // lua_tostring gives null for a value that is neither a string nor a number, and a
            // std::string must not be assigned from null, hence the fallback to "".
            lastValue = lua_tostring(L, valueIndex) ? lua_tostring(L, valueIndex) : "";
            return true;
        }
        return PlatformDisplayObject::SetNativeProperty(L, key, valueIndex);
    }
    std::string lastValue;
};

// Gives each test a running Runtime with its own application directory. Listeners written in Lua
// report through record(), and the C++ side reads the result through Log(), which also empties the
// list, so an expectation covers just what happened since the previous Log().
class EventDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests running side by side do not share files.
        // Deleting before creating clears what an earlier run left there.
        fDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/events-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Vex_DeleteDirectory(fDir.c_str());
        Vex_MakeDirectory(fDir.c_str());
        // names() looks up the globals a and b when it is called, not when main.lua is loaded.
        // Tests that use it must therefore create their objects under exactly these names.
        const char* main =
            "log = {}\n"
            "function record(text) log[#log + 1] = text end\n"
            "function names(e) return tostring(e.object1 == a) .. ',' .. tostring(e.object2 == b) end\n";
        Vex_WriteFile((fDir + "/main.lua").c_str(), main, std::strlen(main));
        // The Runtime is constructed with a reference to the platform, so the platform has to
        // exist first and be deleted last.
        fPlatform = new Vex::LinuxPlatform(nullptr, fDir, fDir + "/data");
        fRuntime = new Vex::Runtime(*fPlatform);
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        // A fatal failure here leaves SetUp with L still null. GoogleTest then skips the test body
        // but still runs TearDown, which deletes what was created so far.
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        L = fRuntime->L();
    }
    void TearDown() override
    {
        // The display objects have proxies in the Runtime's Lua state, so they go first, then the
        // Runtime, then the platform it refers to. A test that deletes the Runtime itself must set
        // fRuntime to null, which makes the delete below do nothing.
        fObjects.clear();
        delete fRuntime;
        delete fPlatform;
    }

    // Runs Lua code; fails the test on an error.
    void Lua(const char* code)
    {
        // On failure luaL_dostring leaves the error message on the stack. Popping it keeps the
        // stack level that some tests compare. The failure is recorded without ending the test, so
        // the lines after the call still run.
        if (luaL_dostring(L, code) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    std::string Log()
    {
        // Joins the entries with spaces and starts a new list in one step: record('a') record('b')
        // reads as "a b", and an empty log reads as "". The text is copied before the pop because
        // Lua guarantees the pointer just while the value is on the stack.
        Lua("__text = table.concat(log, ' '); log = {}");
        lua_getglobal(L, "__text");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    // A display object whose Lua table is the global name.
    Vex::DisplayObject* Object(const char* name)
    {
        // The vector owns the object and Lua gets its proxy. The returned pointer stays valid when
        // the vector grows, since growing moves the unique_ptr and not the Box.
        fObjects.emplace_back(new Box());
        Vex::DisplayObject* object = fObjects.back().get();
        object->PushProxy(L);
        lua_setglobal(L, name);
        return object;
    }
    const Vex::LuaStateHolder& Holder() const { return fRuntime->VMContext().GetStateHolder(); }

    std::string fDir;
    // The Runtime is given this object's address, so it has to outlive the Runtime. As a fixture
    // member it is destroyed after TearDown has run.
    Vex::MRuntimeDelegate fDelegate;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
    lua_State* L = nullptr;
    std::vector<std::unique_ptr<Vex::DisplayObject>> fObjects;
};

// The listener's return value follows Lua truth: nil and false leave the event unhandled, while 1
// and {} count as handled just like true. The case without a listener comes first, before there is
// one to remove.
TEST_F(EventDispatch, KeyAndCharacterEventsReportWhetherAListenerHandledThem)
{
    struct Case {
        const char* listener;  // Lua expression of the value the listener returns; null: no listener
        bool handled;
    };
    const Case cases[] = {{nullptr, false}, {"nil", false}, {"false", false}, {"true", true}, {"1", true},
                          {"{}", true}};
    for (const Case& c : cases) {
        // Without this the listeners of earlier cases would stay registered and log as well, so a
        // later case would see repeated entries. In the first pass both globals are nil and
        // nothing is removed.
        Lua("if keyListener then Runtime:removeEventListener('key', keyListener) end "
            "if charListener then Runtime:removeEventListener('character', charListener) end");
        if (c.listener) {
            const std::string code = std::string("keyListener = function(e) record(e.keyName .. ':' .. e.phase) "
                                                 "return ") +
                                     c.listener + " end; Runtime:addEventListener('key', keyListener) " +
                                     "charListener = function(e) record(e.character) return " + c.listener +
                                     " end; Runtime:addEventListener('character', charListener)";
            Lua(code.c_str());
        }
        // Both events are built anew for each case because the handled result is read from the
        // event object itself.
        Vex::KeyEvent key(nullptr, Vex::KeyEvent::kDown, "a", 30, false, false, false, false);
        fRuntime->DispatchEvent(key);
        Vex::CharacterEvent character(nullptr, "a");
        fRuntime->DispatchEvent(character);
        EXPECT_EQ(c.handled, key.IsHandled()) << (c.listener ? c.listener : "no listener");
        EXPECT_EQ(c.handled, character.IsHandled()) << (c.listener ? c.listener : "no listener");
        EXPECT_EQ(c.listener ? "a:down a" : "", Log());
    }
}

// An object's listener that returns a true value ends the delivery. aHandles, bHandles and bFails
// are globals that do not exist at first, so they read as nil and the first event travels the
// whole way.
TEST_F(EventDispatch, CollisionsGoToTheFirstObjectThenTheSecondThenTheRuntime)
{
    Vex::DisplayObject* a = Object("a");
    Vex::DisplayObject* b = Object("b");
    // The fields depend on the receiver. The objects get other, selfElement and otherElement, and
    // the log shows object1 as nil for a; the Runtime gets object1, object2, element1 and
    // element2, and other is nil.
    Lua("a:addEventListener('collision', function(e) "
        "  record('a:' .. tostring(e.other == b) .. ':' .. e.selfElement .. ':' .. e.otherElement .. ':' .. "
        "         tostring(e.object1) .. ':' .. e.phase) return aHandles end) "
        "b:addEventListener('collision', function(e) "
        "  record('b:' .. tostring(e.other == a) .. ':' .. e.selfElement .. ':' .. e.otherElement) "
        "  if bFails then error('listener failed') end return bHandles end) "
        "Runtime:addEventListener('collision', function(e) "
        "  record('R:' .. names(e) .. ':' .. e.element1 .. ':' .. e.element2 .. ':' .. tostring(e.other) .. "
        "         ':' .. e.x .. ':' .. e.y) end)");

    // With element 1 on a and 2 on b, a logs 1:2 as self and other, b logs the swapped 2:1, and
    // the Runtime logs 1:2 again. 5.5 and -3 are exact as floats, so Lua prints them without
    // rounding digits.
    Vex::CollisionEvent event(a, b, 1, 2, 5.5f, -3.0f, "began");
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began b:true:2:1 R:true,true:1:2:nil:5.5:-3", Log());

    Lua("aHandles = true");
    // The same event object is dispatched again here and below. An outcome of the previous
    // dispatch must not carry over: delivery starts at object1 again.
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began", Log()) << "object1 handled it";

    Lua("aHandles = false; bHandles = true");
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began b:true:2:1", Log()) << "object2 handled it";

    // The listener of b calls record() before it raises the error, so its entry is in the log
    // although it returns nothing. The missing R entry shows that delivery stopped there.
    Lua("bHandles = false; bFails = true");
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began b:true:2:1", Log()) << "a failing listener counts as handled";

    // The contact's Lua wrapper comes along when there is one.
    Lua("bFails = false; Runtime:addEventListener('collision', function(e) record(type(e.contact)) end)");
    // The listener looks at nothing but the type of e.contact, so the address of a plain int is
    // enough to wrap. The first Runtime listener is still registered, which is why the R entry
    // comes before "userdata".
    int contactObject = 0;
    Vex::LuaUserdataWrapper contact(Holder(), &contactObject, "physics.contact");
    event.SetContact(&contact);
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began b:true:2:1 R:true,true:1:2:nil:5.5:-3 userdata", Log());
    event.SetContact(Vex::LuaUserdataWrapper::Invalid());
    fRuntime->DispatchEvent(event);
    EXPECT_EQ("a:true:1:2:nil:began b:true:2:1 R:true,true:1:2:nil:5.5:-3 nil", Log());
}

TEST_F(EventDispatch, PreAndPostCollisionsCarryTheirOwnFields)
{
    Vex::DisplayObject* a = Object("a");
    Vex::DisplayObject* b = Object("b");
    // tostring() guards the phase because a preCollision has none, and joining nil to a string
    // would raise an error. The postCollision values 2.5 and 0.25 are exact in binary and print
    // unchanged.
    Lua("Runtime:addEventListener('preCollision', function(e) record(e.name .. ':' .. names(e) .. ':' .. "
        "  tostring(e.phase)) end) "
        "Runtime:addEventListener('postCollision', function(e) record(e.name .. ':' .. e.force .. ':' .. "
        "  e.friction) end)");
    Vex::PreCollisionEvent pre(a, b, 1, 1, 0, 0);
    fRuntime->DispatchEvent(pre);
    Vex::PostCollisionEvent post(a, b, 1, 1, 0, 0, 2.5f, 0.25f);
    fRuntime->DispatchEvent(post);
    EXPECT_EQ("preCollision:true,true:nil postCollision:2.5:0.25", Log());
}

TEST_F(EventDispatch, ParticleCollisionsGoToTheBodyThenTheParticleSystemThenTheRuntime)
{
    Vex::DisplayObject* body = Object("body");
    Vex::DisplayObject* particles = Object("particles");
    // The normal goes through tostring and %s because ended events do not have it, and %g would
    // raise an error on nil. bodyHandles and systemHandles are unset at first, so the first two
    // events pass through to the Runtime.
    Lua("body:addEventListener('particleCollision', function(e) record('body:' .. e.phase .. ':' .. "
        "  tostring(e.object == body) .. ':' .. tostring(e.particleSystem == particles)) return bodyHandles end) "
        "particles:addEventListener('particleCollision', function(e) record('system') return systemHandles end) "
        "Runtime:addEventListener('particleCollision', function(e) record(string.format('R:%s:%d:%g:%g:%s:%s:"
        "%g:%g:%g:%g', e.phase, e.element, e.x, e.y, tostring(e.normalX), tostring(e.normalY), e.r, e.g, e.b, "
        "e.a)) end)");

    // The colour bytes reach Lua divided by 255: {255, 0, 51, 255} becomes 1, 0, 0.2, 1, since 51
    // / 255 = 0.2.
    Vex::ParticleCollisionInfo info = {body, 3, particles, 64.0f, 32.0f, 0.0f, -1.0f, {255, 0, 51, 255}};
    Vex::ParticleCollisionBeganEvent began(info);
    fRuntime->DispatchEvent(began);
    EXPECT_EQ("body:began:true:true system R:began:3:64:32:0:-1:1:0:0.2:1", Log());

    // Built from the same info, normal included, yet the expected text has nil:nil: the ended
    // event leaves the normal out by its class and not by its values.
    Vex::ParticleCollisionEndedEvent ended(info);
    fRuntime->DispatchEvent(ended);
    EXPECT_EQ("body:ended:true:true system R:ended:3:64:32:nil:nil:1:0:0.2:1", Log());

    Lua("systemHandles = true");
    fRuntime->DispatchEvent(ended);
    EXPECT_EQ("body:ended:true:true system", Log());

    // systemHandles is still true from the step before. The missing "system" entry therefore shows
    // that the body is asked first and ends the delivery.
    Lua("bodyHandles = true");
    fRuntime->DispatchEvent(ended);
    EXPECT_EQ("body:ended:true:true", Log());

    // Without objects the event goes straight to the Runtime, with nil tables.
    Vex::ParticleCollisionInfo loose = {nullptr, 1, nullptr, 0, 0, 0, 0, {0, 0, 0, 0}};
    Vex::ParticleCollisionEndedEvent orphan(loose);
    fRuntime->DispatchEvent(orphan);
    EXPECT_EQ("R:ended:1:0:0:nil:nil:0:0:0:0", Log());
}

TEST_F(EventDispatch, SpriteEventsGoToTheSpritesOwnListeners)
{
    Vex::DisplayObject* sprite = Object("sprite");
    // The Runtime listener is there to prove an absence: if sprite events were passed on,
    // "runtime" would appear in the log of the unhandled ones.
    Lua("sprite:addEventListener('sprite', function(e) record(tostring(e.phase) .. ':' .. tostring(e.target == sprite)) "
        "  return spriteHandles end) "
        "Runtime:addEventListener('sprite', function(e) record('runtime') end)");
    // The index is the number given to SpriteEvent: 0 is "began" and 4 is "ended".
    const char* phases[] = {"began", "next", "bounce", "loop", "ended"};
    for (int phase = 0; phase < 5; ++phase) {
        Vex::SpriteEvent event(sprite, phase);
        fRuntime->DispatchEvent(event);
        EXPECT_FALSE(event.IsHandled());
        EXPECT_EQ(std::string(phases[phase]) + ":true", Log());
    }
    Lua("spriteHandles = true");
    // A number outside the table still reaches the listener and can be handled; the event just has
    // no phase field.
    Vex::SpriteEvent event(sprite, 9);
    fRuntime->DispatchEvent(event);
    EXPECT_TRUE(event.IsHandled());
    EXPECT_EQ("nil:true", Log()) << "no phase above 4";

    // A sprite without a Lua table hears nothing.
    Box bare;
    // PushProxy was not called for bare, so there is no table to look for listeners in. The stack
    // level is compared because leaving early must not leave a value behind.
    Vex::SpriteEvent unheard(&bare, 0);
    const int top = lua_gettop(L);
    fRuntime->DispatchEvent(unheard);
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_FALSE(unheard.IsHandled());
    EXPECT_EQ("", Log());
}

TEST_F(EventDispatch, NetworkRequestEventsGoToTheRequestsListener)
{
    // Covers the forms a listener can take: a plain function, a table whose method is named after
    // the event and is called with the table as self, and a function that raises an error.
    Lua("function onRequest(e) record(e.url .. ':' .. e.response .. ':' .. tostring(e.status) .. ':' .. "
        "  tostring(e.isError)) end "
        "tableListener = { networkRequest = function(self, e) record('method:' .. tostring(self == "
        "  tableListener) .. ':' .. e.response) end } "
        "function failing(e) error('boom') end");
    const int top = lua_gettop(L);
    {
        // The resource is built from stack index -1, so the value must still be on top at that
        // moment and is popped afterwards. The block destroys the resource while the Lua state is
        // still open.
        lua_getglobal(L, "onRequest");
        Vex::LuaResource listener(Holder(), -1);
        lua_pop(L, 1);
        Vex::NetworkRequestEvent reply("http://h/", "body", 200, nullptr);
        Vex::NetworkRequestEvent::DispatchToListener(reply, listener);
        // The constructor with two arguments is the error form: its text arrives as the response,
        // status is nil and isError is true.
        Vex::NetworkRequestEvent failed("http://h/", "timed out");
        Vex::NetworkRequestEvent::DispatchToListener(failed, listener);
    }
    {
        lua_getglobal(L, "tableListener");
        Vex::LuaResource listener(Holder(), -1);
        lua_pop(L, 1);
        Vex::NetworkRequestEvent reply("http://h/", "ok", 201, nullptr);
        Vex::NetworkRequestEvent::DispatchToListener(reply, listener);
    }
    {
        lua_getglobal(L, "failing");
        Vex::LuaResource listener(Holder(), -1);
        lua_pop(L, 1);
        // The error 'boom' must stay inside the dispatch. It adds nothing to the log, and the
        // stack level checked below shows that its message was removed.
        Vex::NetworkRequestEvent reply("http://h/", "ok", 201, nullptr);
        Vex::NetworkRequestEvent::DispatchToListener(reply, listener);
    }
    EXPECT_EQ(top, lua_gettop(L)) << "results and error objects are not left behind";
    EXPECT_EQ("http://h/:body:200:false http://h/:timed out:nil:true method:true:ok", Log());
}

TEST_F(EventDispatch, NativeObjectsDeliverTheirEventsToThemselves)
{
    NativeBox box;
    box.PushProxy(L);
    lua_setglobal(L, "box");
    Lua("box:addEventListener('userInput', function(e) record(e.phase .. ':' .. tostring(e.target == box)) end)");

    // The listener is already registered in the box's table, but the box has not been given a Lua
    // state to deliver in. The return value is 0 both here and after a real delivery, so the log
    // is what tells them apart.
    Vex::UserInputEvent began(Vex::UserInputEvent::kBegan);
    EXPECT_EQ(0, box.DispatchEventWithTarget(began)) << "no Lua state yet";
    EXPECT_EQ("", Log());

    box.SetListener(fPlatform->GetAllocator(), Holder());
    EXPECT_EQ(L, box.GetLuaState());
    EXPECT_EQ(0, box.DispatchEventWithTarget(began));
    EXPECT_EQ("began:true", Log());

    EXPECT_FALSE(box.HitTest(50, 40)) << "native objects take no part in hit dispatch";

    // Off stage the screen bounds are the stage bounds times the scale (1).
    box.Invalidate(Vex::DisplayObject::DirtyStageBounds);
    Vex::Rect bounds;
    box.GetScreenBounds(bounds);
    EXPECT_FLOAT_EQ(10, bounds.xMin);
    EXPECT_FLOAT_EQ(70, bounds.yMax);
    // Both start at 1 so that the expected 0 proves the call wrote them.
    Vex::Real ox = 1, oy = 1;
    box.GetContentOffsets(ox, oy);
    EXPECT_EQ(0, ox);
    EXPECT_EQ(0, oy);

    // getNativeProperty / setNativeProperty, bound or as methods.
    box.PushNativePropertyFunction(L, false);
    lua_setglobal(L, "getBound");
    // The flag selects the function: false above pushed the getter, true pushes the setter.
    box.PushNativePropertyFunction(L, true);
    lua_setglobal(L, "setBound");
    // Both functions accept the key first or the box first, as in a method call. select('#')
    // counts results and so tells no value from nil: "unknown" and a missing key give 0 results.
    // An unknown property makes the setter return false, while setBound(5), a lone number without
    // a value, gives no result.
    Lua("box.getNativeProperty = getBound; box.setNativeProperty = setBound "
        "record(tostring(getBound('known'))) record(tostring(box:getNativeProperty('known'))) "
        "record(select('#', box:getNativeProperty('unknown'))) record(select('#', getBound())) "
        "record(tostring(box:setNativeProperty('known', 'v'))) record(tostring(setBound('unknown', 1))) "
        "record(select('#', setBound(5)))");
    EXPECT_EQ("42 42 0 0 true false 0", Log());
    EXPECT_EQ("v", box.lastValue);
}

TEST_F(EventDispatch, ANativeObjectWhoseLuaStateIsGoneDropsItsEvents)
{
    NativeBox box;
    box.SetListener(fPlatform->GetAllocator(), Holder());
    // The box keeps its listener set-up while the state goes away. From here on L is invalid, so
    // neither Lua() nor Log() may be called. Setting the pointer to null keeps TearDown from
    // deleting the Runtime twice.
    delete fRuntime;
    fRuntime = nullptr;
    EXPECT_EQ(nullptr, box.GetLuaState());
    Vex::VideoEvent ended(Vex::VideoEvent::kEnded);
    EXPECT_EQ(0, box.DispatchEventWithTarget(ended));
}

// ----------------------------------------------------------------------------
// Audio and data bases

int sSoundsAlive = 0;

class TestSound : public Vex::PlatformEventSound {
public:
    explicit TestSound(const Vex::LuaStateHolder& holder) : PlatformEventSound(holder) { ++sSoundsAlive; }
    ~TestSound() override { --sSoundsAlive; }
    bool Load(const char*) override { return true; }
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    void Pause() override {}
    void Resume() override {}
    void SetVolume(float volume) override { fVolume = volume; }
    float GetVolume() const override { return fVolume; }
    // An idle sound destroys itself at once; a playing one just sets the flag, and its completion
    // ends its life. It may be called just for sounds made with new, and the caller must not use
    // the pointer after releasing an idle one.
    void ReleaseOnComplete() override
    {
        if (!playing) {
            delete this;
        } else {
            SetReleaseOnComplete(true);
        }
    }
    // The platform's completion callback.
    void Finish(Vex_Allocator* allocator)
    {
        // Cleared before the notification because DidFinishPlaying may destroy this object, as it
        // does for a released sound without a listener. No member may be touched after that call.
        playing = false;
        DidFinishPlaying(allocator);
    }
    bool playing = false;
};

TEST_F(EventDispatch, ASoundReleasedWhilePlayingLivesUntilItsCompletionWasDelivered)
{
    sSoundsAlive = 0;
    TestSound* sound = new TestSound(Holder());
    Lua("function onComplete(e) record(e.name) end");
    lua_getglobal(L, "onComplete");
    // Takes the listener from the top of the stack, so the function must be pushed before and
    // popped after. This listener is what makes the finish below create an event instead of
    // destroying the sound directly.
    sound->SetListenerRef(-1);
    lua_pop(L, 1);
    sound->Play();
    sound->ReleaseOnComplete();
    EXPECT_EQ(1, sSoundsAlive);

    sound->Finish(fPlatform->GetAllocator());
    EXPECT_EQ(1, sSoundsAlive) << "alive until the event is delivered";
    (*fRuntime)();
    EXPECT_EQ("completion", Log());
    EXPECT_EQ(0, sSoundsAlive) << "destroyed with its event";
}

TEST_F(EventDispatch, ASoundWithoutAListenerIsDestroyedWhenItFinishes)
{
    sSoundsAlive = 0;
    TestSound* sound = new TestSound(Holder());
    sound->Play();
    sound->ReleaseOnComplete();
    // With no listener there is no event to wait for, so the released sound is gone when this call
    // returns, without a frame being run.
    sound->Finish(fPlatform->GetAllocator());
    EXPECT_EQ(0, sSoundsAlive);

    // Not released: it stays.
    TestSound kept(Holder());
    // This sound lives on the stack, so the finish must leave it alone; deleting it would destroy
    // it twice. Without a listener no completion event is created for it either.
    kept.Play();
    kept.Finish(fPlatform->GetAllocator());
    EXPECT_EQ(1, sSoundsAlive);
    EXPECT_EQ(nullptr, Vex::PlatformEventSound::CreateCompletionEvent(nullptr, &kept));
}

class TestPlayer : public Vex::PlatformAudioPlayer {
public:
    explicit TestPlayer(const Vex::LuaStateHolder& holder) : PlatformAudioPlayer(holder) {}
    bool Load(const char*) override { return true; }
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SetVolume(float volume) override { fVolume = volume; }
    float GetVolume() const override { return fVolume; }
};

class TestRecorder : public Vex::PlatformAudioRecorder {
public:
    TestRecorder(const Vex::LuaStateHolder& holder, Vex_Allocator* allocator, const char* path)
        : PlatformAudioRecorder(holder, allocator, path)
    {
    }
    void Start() override { fIsRecording = true; }
    void Stop() override { fIsRecording = false; }
};

TEST_F(EventDispatch, PlayersReportCompletionInTheNextFrameAndRecordersStartIdle)
{
    TestPlayer player(Holder());
    EXPECT_FLOAT_EQ(1.0f, player.GetVolume());
    EXPECT_FALSE(player.IsLooping());
    Lua("function onPlayed(e) record('played:' .. e.name) end");
    lua_getglobal(L, "onPlayed");
    player.SetListenerRef(-1);
    lua_pop(L, 1);
    // The callback just queues the completion: the log stays empty until the Runtime has run a
    // frame.
    player.NotificationCallback();
    EXPECT_EQ("", Log());
    (*fRuntime)();
    EXPECT_EQ("played:completion", Log());

    TestRecorder recorder(Holder(), fPlatform->GetAllocator(), "/tmp/x.aif");
    EXPECT_EQ(44100u, recorder.GetSampleRate());
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_STREQ("/tmp/x.aif", recorder.GetFilePath());
    TestRecorder unnamed(Holder(), fPlatform->GetAllocator(), nullptr);
    EXPECT_EQ(nullptr, unnamed.GetFilePath());

    // Two calls must give the same instance. It is shared by the whole process, so it is released
    // at the end, and session must not be used after that.
    Vex::PlatformAudioSessionManager* session = Vex::PlatformAudioSessionManager::GetInstance();
    ASSERT_NE(nullptr, session);
    EXPECT_EQ(session, Vex::PlatformAudioSessionManager::GetInstance());
    EXPECT_TRUE(session->SetAudioSessionActive(false));
    EXPECT_FALSE(session->SupportsBackgroundAudio());
    EXPECT_FALSE(session->IsInInterruption());
    Vex::PlatformAudioSessionManager::ReleaseInstance();
}

int sDataAlive = 0;

class TestData : public Vex::PlatformData {
public:
    explicit TestData(size_t size) : fBytes(size, 'x'), fAt(0) { ++sDataAlive; }
    ~TestData() override { --sDataAlive; }
    // Hands out at most maxLength bytes and moves on; at the end it returns null with length 0.
    // The pointer leads into fBytes, which does not change after construction, so it is valid as
    // long as the object. fAt must not exceed the size, because the subtraction is unsigned.
    const void* Read(size_t maxLength, size_t& length) override
    {
        length = std::min(maxLength, fBytes.size() - fAt);
        if (length == 0) {
            return nullptr;
        }
        const char* p = fBytes.data() + fAt;
        fAt += length;
        return p;
    }
    // Takes offset as counted from the start, whatever the origin. It has to lie between 0 and the
    // length for Read to work.
    void Seek(Origin, long offset) override { fAt = (size_t)offset; }
    size_t GetLength() const override { return fBytes.size(); }

private:
    std::string fBytes;
    size_t fAt;
};

TEST_F(EventDispatch, PlatformDataIsReleasedByCountAndReadInChunksFromLua)
{
    sDataAlive = 0;
    // The count starts at 0, not 1: three Retain calls and one Release leave 2. Of the next two
    // Release calls, the second finds the count at 1 and destroys the object, after which three is
    // dangling.
    TestData* three = new TestData(1);
    three->Retain();
    three->Retain();
    three->Retain();
    three->Release();
    EXPECT_EQ(2, three->GetRefCount());
    EXPECT_EQ(1, sDataAlive);
    three->Release();
    three->Release();
    EXPECT_EQ(0, sDataAlive) << "count 1 destroys";

    Vex::PlatformData::PushReader(L, new TestData(5000));
    lua_setglobal(L, "reader");
    // The reader asks for 2048 bytes at a time: 2048 + 2048 + 904 = 5000, and further calls return
    // nil. Clearing the global drops the last reference, without which the collection below could
    // not finalize the userdata.
    Lua("local sizes = {} for i = 1, 5 do local chunk = reader() "
        "sizes[i] = chunk and #chunk or 'none' end record(table.concat(sizes, ',')) reader = nil");
    EXPECT_EQ("2048,2048,904,none,none", Log());
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, sDataAlive) << "the userdata's __gc destroys the data";
}

} // namespace
