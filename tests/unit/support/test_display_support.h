// Shared pieces of the display tests: a Runtime over the Linux platform whose
// screen surface has any pixel size (drawing into the GL test context), a
// drawn rectangle leaf, a property table that answers "_setHasListener", and
// Lua helpers that stand in for the display library's insert and remove.
#pragma once

#include "Vex_CPUResource.h"
#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_Event.h"
#include "Vex_FileUtils.h"
#include "Vex_Geometry.h"
#include "Vex_GroupObject.h"
#include "Vex_HitTestObject.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaProxy.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Renderer.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"
#include "Vex_Scene.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_ShaderResource.h"
#include "Vex_StageObject.h"
#include "gl_test_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"

namespace vexdisplaytest {

// Pixel size, point size and orientation of the test screen.
struct SurfaceSpec {
    int width = 64;
    int height = 64;
    int pointWidth = 0;  // 0: the pixel size
    int pointHeight = 0;
    int orientation = 1;
};

class TestSurface : public Vex::PlatformSurface {
public:
    explicit TestSurface(const SurfaceSpec& spec) : fSpec(spec) {}

    void SetCurrent() const override
    {
        if (vextest::GLTestContext* context = vextest::GLTestContext::Get()) {
            context->MakeCurrent();
        }
    }
    void Flush() const override { ++flushes; }
    S32 Width() const override { return fSpec.width; }
    S32 Height() const override { return fSpec.height; }
    S32 DeviceWidth() const override { return fSpec.pointWidth ? fSpec.pointWidth : fSpec.width; }
    S32 DeviceHeight() const override { return fSpec.pointHeight ? fSpec.pointHeight : fSpec.height; }
    S32 AdaptiveWidth() const override { return DeviceWidth(); }
    S32 AdaptiveHeight() const override { return DeviceHeight(); }
    S32 GetOrientation() const override { return fSpec.orientation; }

    mutable int flushes = 0;

private:
    SurfaceSpec fSpec;
};

class TestPlatform : public Vex::LinuxPlatform {
public:
    TestPlatform(const std::string& dir, const SurfaceSpec& spec)
        : Vex::LinuxPlatform(nullptr, dir, dir + "/data"), fSpec(spec)
    {
    }
    Vex::PlatformSurface* CreateScreenSurface() const override { return new TestSurface(fSpec); }

private:
    SurfaceSpec fSpec;
};

// Offers the proxy functions under `system` before the "init" chunk runs (so
// that the "DisplayObject" class is registered and proxies reach it).
class TestDelegate : public Vex::MRuntimeDelegate {
public:
    void DidInitLuaLibraries(const Vex::Runtime& sender) const override
    {
        lua_State* L = sender.L();
        const luaL_Reg functions[] = {
            {"__proxyindex", Vex::LuaProxy::ProxyIndex},
            {"__proxynewindex", Vex::LuaProxy::ProxyNewIndex},
            {"__proxyregister", Vex::LuaProxy::ProxyRegister},
            {nullptr, nullptr},
        };
        luaL_register(L, "system", functions);
        lua_pop(L, 1);
    }
};

// The display-object key the event dispatcher relies on: _setHasListener.
class TestProxyTable : public Vex::LuaProxyVTable {
public:
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable&, const char key[], bool) const override
    {
        if (key && strcmp(key, "_setHasListener") == 0) {
            lua_pushcfunction(L, SetHasListener);
            return 1;
        }
        return 0;
    }

    static int SetHasListener(lua_State* L)
    {
        auto* object = static_cast<Vex::DisplayObject*>(Vex::LuaProxy::GetProxyableObject(L, 1));
        const U8 mask = Vex::DisplayObject::ListenerMaskForName(lua_tostring(L, 2));
        if (object && mask) {
            object->SetHasListener(mask, lua_toboolean(L, 3) != 0);
        }
        return 0;
    }
};

// A filled rectangle centred on its position, drawn with the colour program.
class TestRect : public Vex::DisplayObject {
public:
    TestRect(Vex_Allocator* allocator, Vex::Program* program, float width, float height, U8 r = 255, U8 g = 255,
             U8 b = 255)
        : fProgram(program), fWidth(width), fHeight(height), fColor{r, g, b}
    {
        fGeometry = new Vex::Geometry(allocator, Vex::Geometry::kTriangleStrip, 4, 0, false);
        fGeometry->SetVerticesUsed(4);
        ++Live();
    }
    ~TestRect() override
    {
        // Drawn geometry outlives the frames that may still use it.
        QueueRelease(fGeometry);
        --Live();
    }

    static int& Live()
    {
        static int count = 0;
        return count;
    }

    void Prepare(const Vex::Display& display) override
    {
        Vex::DisplayObject::Prepare(display);
        ++prepares;
        Vex::Vertex2 corners[4] = {{-fWidth / 2, -fHeight / 2},
                                   {-fWidth / 2, fHeight / 2},
                                   {fWidth / 2, -fHeight / 2},
                                   {fWidth / 2, fHeight / 2}};
        Vex::Geometry::Vertex* v = fGeometry->GetVertexData();
        for (int i = 0; i < 4; ++i) {
            Vex::Vertex2 p = corners[i];
            GetSrcToDstMatrix().Apply(p);
            v[i].Zero();
            v[i].x = p.x;
            v[i].y = p.y;
            v[i].q = 1.0f;
            const U32 a = GetAlphaCumulative();
            v[i].rs = U8(fColor[0] * a / 255);
            v[i].gs = U8(fColor[1] * a / 255);
            v[i].bs = U8(fColor[2] * a / 255);
            v[i].as = U8(a);
        }
        ClearDirty(0xff7f);
    }
    void Draw(Vex::Renderer& renderer) const override
    {
        ++draws;
        Vex::RenderData data;
        data.fGeometry = fGeometry;
        data.fProgram = fProgram;
        renderer.Insert(&data);
    }
    void GetSelfBounds(Vex::Rect& rect) const override { rect.SetHalfSize(fWidth / 2, fHeight / 2); }
    bool HitTest(Vex::Real x, Vex::Real y) override { return GetStageBounds().HitTest(x, y); }
    void WillMoveOffscreen() override { ++offscreens; }
    void WillMoveOnscreen() override { ++onscreens; }

    mutable int draws = 0;
    int prepares = 0;
    int offscreens = 0;
    int onscreens = 0;

private:
    Vex::Program* fProgram;
    Vex::Geometry* fGeometry;
    float fWidth;
    float fHeight;
    U8 fColor[3];
};

// A Runtime over TestPlatform running a game folder written from strings.
class DisplayRuntime {
public:
    // config is the body of config.lua (may be empty); orientation the launch one.
    DisplayRuntime(const std::string& name, const std::string& config, const SurfaceSpec& spec = SurfaceSpec(),
                   int orientation = 1)
    {
        // One folder per test and name: ctest runs tests in parallel processes.
        std::string unique = name;
        if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
            unique = std::string(info->test_suite_name()) + "." + info->name() + "." + name;
            for (char& c : unique) {
                c = (c == '/') ? '_' : c;
            }
        }
        fDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/display-tmp/" + unique;
        Vex_DeleteDirectory(fDir.c_str());
        Vex_MakeDirectory((std::string(PLAYSHELL_BINARY_DIR) + "/tests/display-tmp").c_str());
        Vex_MakeDirectory(fDir.c_str());
        if (!config.empty()) {
            WriteFile("config.lua", config);
        }
        WriteFile("main.lua", "");
        context = vextest::GLTestContext::Get();
        if (!context) {
            return;
        }
        platform.reset(new TestPlatform(fDir, spec));
        runtime.reset(new Vex::Runtime(*platform));
        runtime->SetDelegate(&fDelegate);
        runtime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        runtime->SetProperty(Vex::Runtime::kDeferFirstFrame, true);
        Vex::Runtime::LoadParameters parameters;
        parameters.launchFlags = 0;
        parameters.orientation = orientation;
        loadStatus = runtime->LoadApplication(parameters);
        runtime->BeginRunLoop();
        L = runtime->L();
        fSavedTable = &Vex::DisplayObject::GetRegisteredProxyVTable(Vex::DisplayObject::kDisplayObjectProxy);
        Vex::DisplayObject::SetProxyVTable(Vex::DisplayObject::kDisplayObjectProxy, &fTable);
    }
    ~DisplayRuntime()
    {
        runtime.reset();
        platform.reset();
        if (fSavedTable) {
            Vex::DisplayObject::SetProxyVTable(Vex::DisplayObject::kDisplayObjectProxy, fSavedTable);
        }
    }

    bool IsReady() const { return runtime && loadStatus == 0; }
    void WriteFile(const std::string& file, const std::string& text)
    {
        Vex_WriteFile((fDir + "/" + file).c_str(), text.data(), text.size());
    }
    const std::string& Dir() const { return fDir; }

    Vex::Display& Display() const { return runtime->GetDisplay(); }
    Vex::Scene& Scene() const { return Display().GetScene(); }
    Vex::StageObject& Stage() const { return *Display().GetStage(); }
    Vex_Allocator* Allocator() const { return runtime->GetAllocator(); }
    // The display's colour program (the factory's "filter.color").
    Vex::Program* ColorProgram() const
    {
        return runtime->GetDisplay().GetShaderFactory().GetColorShader()->GetResource()->GetProgram(
            Vex::ShaderResource::kDefault);
    }

    // One frame of the Runtime.
    void Frame() { (*runtime)(); }

    // A new rectangle appended to parent (the stage when null), with a proxy
    // table stored in the global name (when given).
    TestRect* NewRect(float w, float h, float x, float y, Vex::GroupObject* parent = nullptr, const char* name = nullptr,
                      U8 r = 255, U8 g = 255, U8 b = 255)
    {
        auto* rect = new TestRect(Allocator(), ColorProgram(), w, h, r, g, b);
        (parent ? parent : &Stage())->Insert(-1, rect, false);
        rect->Translate(x, y);
        Name(rect, name);
        return rect;
    }
    Vex::GroupObject* NewGroup(Vex::GroupObject* parent = nullptr, const char* name = nullptr)
    {
        auto* group = new Vex::GroupObject(Allocator(), nullptr);
        (parent ? parent : &Stage())->Insert(-1, group, false);
        Name(group, name);
        return group;
    }
    void Name(Vex::DisplayObject* object, const char* name)
    {
        if (name) {
            object->PushProxy(L);
            lua_setglobal(L, name);
        }
    }

    // Runs Lua code; "" on success, else the error message.
    std::string Run(const std::string& code)
    {
        std::string message;
        if (luaL_dostring(L, code.c_str()) != 0) {
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error)";
        }
        lua_settop(L, 0);
        return message;
    }
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        std::string result = s ? s : "nil";
        lua_pop(L, 1);
        return result;
    }

    vextest::GLTestContext* context = nullptr;
    std::unique_ptr<TestPlatform> platform;
    std::unique_ptr<Vex::Runtime> runtime;
    lua_State* L = nullptr;
    int loadStatus = -1;

private:
    std::string fDir;
    TestDelegate fDelegate;
    TestProxyTable fTable;
    const Vex::LuaProxyVTable* fSavedTable = nullptr;
};

// The removal the display library performs (group:remove / display.remove):
// out of the parent, into the hit-test orphanage while a dispatch holds the
// object, else into the orphanage.
inline int LuaRemove(lua_State* L)
{
    auto* object = static_cast<Vex::DisplayObject*>(Vex::LuaProxy::GetProxyableObject(L, 1));
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (!object || !runtime || !object->GetParent()) {
        return 0;
    }
    Vex::GroupObject* parent = object->GetParent();
    Vex::Display& display = runtime->GetDisplay();
    if (Vex::StageObject* stage = parent->GetStage()) {
        stage->DropFocus(object);
    }
    parent->Remove(parent->Find(object));
    Vex::GroupObject* orphanage = object->IsProperty(Vex::DisplayObject::PropInHitTest) ? display.HitTestOrphanage()
                                                                                       : display.Orphanage();
    orphanage->Insert(-1, object, false);
    return 0;
}

// display._collectOrphans(): releases the orphanage directly (no display guard).
inline int LuaCollectOrphans(lua_State* L)
{
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (runtime) {
        Vex::GroupObject::ReleaseChildren(L, runtime->GetDisplay().GetScene(), *runtime->GetDisplay().Orphanage());
    }
    return 0;
}

// isLive(object): the proxy table still leads to a display object.
inline int LuaIsLive(lua_State* L)
{
    lua_pushboolean(L, lua_istable(L, 1) && Vex::LuaProxy::GetProxyableObject(L, 1) != nullptr);
    return 1;
}

inline void RegisterHelpers(lua_State* L)
{
    lua_register(L, "isLive", LuaIsLive);
    lua_register(L, "removeObject", LuaRemove);
    lua_register(L, "collectOrphans", LuaCollectOrphans);
}

// A pointer event at a content point: {name, x, y}, offered to objects whose
// listener mask shares a bit with mask.
class TestHitEvent : public Vex::LuaEvent {
public:
    TestHitEvent(const char* name, float x, float y, U8 mask) : fName(name), fX(x), fY(y), fMask(mask) {}
    const char* Name() const override { return fName; }
    int Push(lua_State* L) const override
    {
        Vex::LuaEvent::Push(L);
        lua_pushnumber(L, fX);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, fY);
        lua_setfield(L, -2, "y");
        return 1;
    }
    // The hit dispatch as the event classes run it.
    void Dispatch(lua_State* L, Vex::Runtime& runtime) const override
    {
        Vex::Display& display = runtime.GetDisplay();
        if (!Vex::HitTestObject::DispatchHit(L, display, *this, fMask, fX, fY)) {
            Vex::LuaEvent::Dispatch(L, runtime);
        }
        display.MoveHitTestOrphans();
    }

private:
    const char* fName;
    float fX;
    float fY;
    U8 fMask;
};

} // namespace vexdisplaytest
