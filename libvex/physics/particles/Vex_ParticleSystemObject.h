// The display object of a particle system (physics.newParticleSystem): owns
// the system in the physics world and draws every particle as a textured
// square, all in one draw call, rebuilt from the live particles each frame.
// The object's own transform applies to the drawing, not to the simulation.
// Once physics.stop() has freed its system the object draws nothing and its
// methods do nothing.
#pragma once

#include "Vex_DisplayObject.h"
#include "Vex_ParticleSystem.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_SharedPtr.h"

#include <string>

struct lua_State;

namespace Vex {

class Display;
class PhysicsWorld;
class Shader;
class TextureResource;

class ParticleSystemObject : public DisplayObject, public MUpdatable, public MParticleSystemOwner {
public:
    // What Initialize could not do; the caller raises the Lua error once the
    // object is released.
    enum InitResult { kOK = 0, kNoWorld, kBadFilename, kNoTexture };

    ParticleSystemObject();
    ~ParticleSystemObject() override;

    // Reads the params table at index 1 and creates the system and texture.
    InitResult Initialize(lua_State* L, PhysicsWorld* world, Display& display);
    const char* GetFilename() const { return fFilename.c_str(); }

    // The methods of the Lua object (argument 1 the object).
    void CreateParticle(lua_State* L);
    void CreateGroup(lua_State* L);
    int DestroyParticles(lua_State* L);
    void ApplyForce(lua_State* L);
    void ApplyLinearImpulse(lua_State* L);
    int RayCast(lua_State* L);
    int QueryRegion(lua_State* L);

    // Null once the world has gone.
    ParticleSystem* GetParticleSystem() const { return fSystem; }
    float GetPixelsPerMeter() const { return fPixelsPerMeter; }
    float GetImageRadius() const { return fImageRadiusX; }
    void SetImageRadius(float r) { fImageRadiusX = fImageRadiusY = r; }
    int GetParticleCount() const { return fSystem ? fSystem->GetParticleCount() : 0; }
    // Refused (false) unless positive and finite.
    bool SetParticleRadius(float contentUnits);
    bool SetParticleDensity(float density);
    // A negative count means no limit.
    void SetMaxCount(int count);
    const RenderData& GetRenderData() const { return fData; }

    // MUpdatable
    void QueueUpdate() override { fGeometryOutOfDate = true; }

    // MParticleSystemOwner
    void ParticleSystemDestroyed(ParticleSystem& system) override;

    // DisplayObject
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real contentX, Real contentY) override;
    bool CanCull() const override;
    const LuaProxyVTable& GetProxyVTable() const override;
    void DidSetMask(BitmapMask* mask, Uniform* uniform) override;

    // The property table (installed by the physics library).
    static void SetProxyVTable(const LuaProxyVTable* table);

private:
    void Release();
    bool EnsureCapacity();
    void UpdateGeometry();
    void FillGroupDef(lua_State* L, ParticleGroupDef& def);

    bool fGeometryOutOfDate;
    float fPixelsPerMeter;
    float fMetersPerPixel;
    float fImageRadiusX;
    float fImageRadiusY;
    PhysicsWorld* fPhysicsWorld;
    ParticleSystem* fSystem;
    Scene* fScene;
    SharedPtr<TextureResource> fTexture;
    RenderData fData;
    Shader* fShader;
    bool fPremultiplyColor;
    std::string fFilename;
};

} // namespace Vex
