// A particle emitter: simulates the particles described by a parameter table
// in the layout particle-design tools export (gravity and radial emitters)
// and draws them all in one batch, one textured quad per live particle in one
// geometry sized for maxParticles, with one texture and one blend mode. While
// it exists the scene redraws every frame and asks it to advance once.
#pragma once

#include "Vex_DisplayObject.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_SharedPtr.h"
#include "Vex_String.h"

struct lua_State;

namespace Vex {

class Display;
class Geometry;
class GroupObject;
class Shader;
class TextureResource;

class EmitterObject : public DisplayObject, public MUpdatable {
public:
    enum EmitterType { kGravity = 0, kRadial = 1 };
    enum State { kPlaying = 0, kStopped = 1, kPaused = 2 };
    // How a quad follows the transform under which it is drawn.
    enum Mapping {
        kLegacy = 0,
        kRescale,
        kRescaleX,
        kRescaleY,
        kRescaleMin,
        kRescaleMax,
        kRescaleMean,

        kNumMappings
    };
    // Where particles live once emitted: in display coordinates (absolute),
    // in the emitter's own (relative, they move with it) or in those of an
    // ancestor group.
    enum PositionMode { kAbsolute = 0, kRelative, kGroupRelative };

    // The 46 float parameters, in the order of the property table's keys
    // (ParameterKey gives each key).
    enum Parameter {
        kGravityX = 0,
        kGravityY,
        kStartColorRed,
        kStartColorGreen,
        kStartColorBlue,
        kStartColorAlpha,
        kStartColorVarianceRed,
        kStartColorVarianceGreen,
        kStartColorVarianceBlue,
        kStartColorVarianceAlpha,
        kFinishColorRed,
        kFinishColorGreen,
        kFinishColorBlue,
        kFinishColorAlpha,
        kFinishColorVarianceRed,
        kFinishColorVarianceGreen,
        kFinishColorVarianceBlue,
        kFinishColorVarianceAlpha,
        kStartParticleSize,
        kStartParticleSizeVariance,
        kFinishParticleSize,
        kFinishParticleSizeVariance,
        kMaxRadius,
        kMaxRadiusVariance,
        kMinRadius,
        kMinRadiusVariance,
        kRotatePerSecond,
        kRotatePerSecondVariance,
        kRotationStart,
        kRotationStartVariance,
        kRotationEnd,
        kRotationEndVariance,
        kSpeed,
        kSpeedVariance,
        kEmissionRate,
        kRadialAcceleration,
        kRadialAccelVariance,
        kTangentialAcceleration,
        kTangentialAccelVariance,
        kSourcePositionVarianceX,
        kSourcePositionVarianceY,
        kAngle,
        kAngleVariance,
        kParticleLifespan,
        kParticleLifespanVariance,
        kDuration,

        kNumParameters
    };

    // One particle; every field a 32-bit float.
    struct Particle {
        float emission[6];  // a, b, tx, c, d, ty of the matrix it was emitted under
        float x, y;
        float dirX, dirY;
        float color[4];
        float colorDelta[4];
        float rotation;
        float rotationDelta;
        float radialAcceleration;
        float tangentialAcceleration;
        float radius;
        float radiusDelta;
        float angle;             // radians
        float degreesPerSecond;  // radians per second
        float size;
        float sizeDelta;
        float timeToLive;
    };

    // A frame longer than a second advances by this step instead.
    static const float kLongFrameStep;
    static const float kMinEmissionRate;
    static const float kMinParticleLifespan;
    // Larger emitters are refused (their memory is allocated at creation).
    static const int kMaxParticleLimit;

    explicit EmitterObject(Vex_Allocator* allocator);
    ~EmitterObject() override;

    // Reads the parameter table at stack index 1 and an optional directory
    // constant at index 2; false (with the error logged) when the texture is
    // missing or cannot be loaded.
    bool Initialize(lua_State* L, Display& display);

    void Start();
    void Stop();
    void Pause();
    State GetState() const { return (State)fState; }

    // Advances the simulation by dt seconds and writes the quads (what a
    // frame's update does; a dt above one second counts as kLongFrameStep).
    void Advance(float dt);

    Real GetParameter(int which) const;
    // Rate and lifespan keep their floors; the others are stored as given.
    void SetParameter(int which, Real value);
    void SetEmissionRate(Real value);
    void SetParticleLifespan(Real value);

    int GetMaxParticles() const { return fMaxParticles; }
    int GetParticleCount() const { return fParticleCount; }
    const Particle& GetParticle(int index) const { return fParticles[index]; }
    float GetEmitCounter() const { return fEmitCounter; }
    float GetElapsedTime() const { return fElapsedTime; }
    int GetEmitterType() const { return fEmitterType; }
    int GetMapping() const { return fMapping; }
    void SetMapping(int mapping) { fMapping = mapping; }
    const Geometry* GetGeometry() const { return fData.fGeometry; }
    const RenderData& GetRenderData() const { return fData; }

    PositionMode GetPositionMode() const { return fPositionMode; }
    // The group of group mode (null otherwise).
    GroupObject* GetPositionGroup() const { return fPositionMode == kGroupRelative ? fGroup : nullptr; }
    void SetPositionMode(PositionMode mode);
    // Group mode when group is an ancestor of the emitter (true); otherwise
    // absolute mode (false).
    bool SetPositionGroup(GroupObject* group);
    // Keeps group mode only while the group is an ancestor (walking parents up
    // to a root); otherwise absolute mode and false. The group itself is
    // never dereferenced.
    bool ValidateAbsolutePosition();

    // Mapping names ("legacy" 0 ... "rescaleMean" 6); another name or null
    // gives defaultMapping.
    static int MappingForString(const char* name, int defaultMapping);
    static const char* StringForMapping(int mapping);
    static const char* StringForState(int state);
    // The property-table key of a parameter.
    static const char* ParameterKey(int which);

    // MUpdatable
    void QueueUpdate() override;
    void DidRemoveObject(const DisplayObject& object) override;

    // DisplayObject
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real contentX, Real contentY) override;
    bool CanCull() const override;
    const LuaProxyVTable& GetProxyVTable() const override;
    void DidSetMask(BitmapMask* mask, Uniform* uniform) override;

    // The emitter property table (installed by the Lua library).
    static void SetProxyVTable(const LuaProxyVTable* table);

private:
    void Update(const Display& display);
    void Emit(const float* emission);
    void AdvanceParticle(Particle& p, float dt) const;
    void WriteQuad(int slot, const Particle& p, const float* placement, U8 alpha, bool premultiply);
    void EmissionMatrix(float* out) const;
    void ReleaseResources();

    Scene* fScene;
    bool fPendingUpdate;
    PositionMode fPositionMode;
    GroupObject* fGroup;
    float fParameters[kNumParameters];
    int fEmitterType;
    int fMaxParticles;
    unsigned int fBlendSource;
    unsigned int fBlendDestination;
    float fEmitCounter;
    float fElapsedTime;
    String fTextureFileName;
    Particle* fParticles;
    int fParticleCount;
    int fMapping;
    int fState;
    SharedPtr<TextureResource> fTexture;
    RenderData fData;
    // The display's default shader (owned by its shader factory).
    Shader* fShader;
    bool fPremultiplyColor;
};

} // namespace Vex
