/*
 * Simulates a particle effect on the CPU and draws it as one textured triangle list. Initialize
 * reads the settings from a Lua table, allocates a fixed particle array with six vertices per
 * particle and registers with the scene. QueueUpdate then marks a step as due, and Prepare runs it
 * through Update and Advance, which emit, move and retire particles and write their quads before
 * Draw submits them. Live particles fill the first fParticleCount slots of fParticles, and slot i
 * owns vertices 6i to 6i+5. The position mode decides whether a particle follows the emitter, an
 * ancestor group or neither.
 */
#include "Vex_EmitterObject.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_Geometry.h"
#include "Vex_GroupObject.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_LuaMap.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_StageObject.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "TavrinLua.h"

#include "lua.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Vex {

// Seconds simulated in place of a step longer than one second, so a 2.5 s stall moves the effect
// by a thirtieth of a second instead of making it jump.
const float EmitterObject::kLongFrameStep = 0.033333335f;
// Keeps the emission interval, 1 / rate, finite: at this floor it is about 8.4 million seconds, so
// in practice nothing is emitted.
const float EmitterObject::kMinEmissionRate = 1.1920929e-7f;
const float EmitterObject::kMinParticleLifespan = 0.05f;
// Checked before anything is allocated. At the limit the geometry has 6,000,000 vertices, which
// still fits the U32 count.
const int EmitterObject::kMaxParticleLimit = 1000000;

namespace {

const float kEpsilon = 1.1920929e-7f;
const double kDegreesToRadians = 3.141592653589793 / 180.0;

// Indexed by the parameter enum, so the order here must match it. Initialize skips the emission
// rate entry, because that value is computed from two others.
const char* const kParameterKeys[EmitterObject::kNumParameters] = {
    "gravityx",
    "gravityy",
    "startColorRed",
    "startColorGreen",
    "startColorBlue",
    "startColorAlpha",
    "startColorVarianceRed",
    "startColorVarianceGreen",
    "startColorVarianceBlue",
    "startColorVarianceAlpha",
    "finishColorRed",
    "finishColorGreen",
    "finishColorBlue",
    "finishColorAlpha",
    "finishColorVarianceRed",
    "finishColorVarianceGreen",
    "finishColorVarianceBlue",
    "finishColorVarianceAlpha",
    "startParticleSize",
    "startParticleSizeVariance",
    "finishParticleSize",
    "finishParticleSizeVariance",
    "maxRadius",
    "maxRadiusVariance",
    "minRadius",
    "minRadiusVariance",
    "rotatePerSecond",
    "rotatePerSecondVariance",
    "rotationStart",
    "rotationStartVariance",
    "rotationEnd",
    "rotationEndVariance",
    "speed",
    "speedVariance",
    "emissionRateInParticlesPerSeconds",
    "radialAcceleration",
    "radialAccelVariance",
    "tangentialAcceleration",
    "tangentialAccelVariance",
    "sourcePositionVariancex",
    "sourcePositionVariancey",
    "angle",
    "angleVariance",
    "particleLifespan",
    "particleLifespanVariance",
    "duration",
};

// The index of a name is its mapping value. Entry 0 is also the answer of StringForMapping for a
// value out of range.
const char* const kMappingNames[EmitterObject::kNumMappings] = {
    "legacy", "rescale", "rescaleX", "rescaleY", "rescaleMin", "rescaleMax", "rescaleMean",
};

const LuaProxyVTable* sProxyVTable = nullptr;

// r in [-1, 1) from the C library's rand (shared with math.random).
inline float Random()
{
    return float(rand()) * 9.31322574615478515625e-10f - 1.0f;
}

// Spreads a value evenly on both sides of its base: base 10 with variance 3 gives values from 7 to
// 13. Each call uses up one random number.
inline float Vary(float base, float variance)
{
    return base + variance * Random();
}

inline float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

inline U8 ColorByte(float x)
{
    // Adding 0.5 rounds to nearest instead of down: 0.5 becomes 128, and 1.0 gives 255.5, which is
    // cut to 255. Clamping first keeps the conversion within a byte.
    return U8(Clamp01(x) * 255.0f + 0.5f);
}

// A Vex::Matrix as six plain floats (the identity marker expanded).
void Expand(const Matrix& m, float* out)
{
    if (m.IsIdentity()) {
        out[0] = 1.0f, out[1] = 0.0f, out[2] = 0.0f;
        out[3] = 0.0f, out[4] = 1.0f, out[5] = 0.0f;
    } else {
        out[0] = m.a, out[1] = m.b, out[2] = m.tx;
        out[3] = m.c, out[4] = m.d, out[5] = m.ty;
    }
}

// out = m x n (n applies first).
void Multiply(const float* m, const float* n, float* out)
{
    // Built in a local array so that out may be the same array as m or n; EmissionMatrix passes
    // one matrix as both n and out.
    float r[6];
    r[0] = m[0] * n[0] + m[1] * n[3];
    r[1] = m[0] * n[1] + m[1] * n[4];
    r[2] = m[0] * n[2] + m[1] * n[5] + m[2];
    r[3] = m[3] * n[0] + m[4] * n[3];
    r[4] = m[3] * n[1] + m[4] * n[4];
    r[5] = m[3] * n[2] + m[4] * n[5] + m[5];
    memcpy(out, r, sizeof r);
}

void Invert(const float* m, float* out)
{
    const float det = m[0] * m[4] - m[1] * m[3];
    // A matrix that flattens space has no inverse. The zero matrix keeps later results finite, and
    // each point it is applied to lands on the origin.
    if (det == 0.0f) {
        memset(out, 0, 6 * sizeof(float));
        return;
    }
    const float k = 1.0f / det;
    float r[6];
    r[0] = m[4] * k;
    r[1] = -m[1] * k;
    r[3] = -m[3] * k;
    r[4] = m[0] * k;
    // The translation is undone after the linear part. For scale 2 and offset 10, r[0] is 0.5 and
    // r[2] is -5, so the point 3, moved to 16, comes back as 8 - 5 = 3.
    r[2] = -(r[0] * m[2] + r[1] * m[5]);
    r[5] = -(r[3] * m[2] + r[4] * m[5]);
    memcpy(out, r, sizeof r);
}

inline void Apply(const float* m, float x, float y, float& ox, float& oy)
{
    ox = m[0] * x + m[1] * y + m[2];
    oy = m[3] * x + m[4] * y + m[5];
}

inline float Length(float x, float y)
{
    return sqrtf(x * x + y * y);
}

// A number under key: numbers as they are, numeric strings converted,
// anything else (or nothing) 0.
double Number(const LuaMap& map, const char* key)
{
    const LuaMapValue* value = map.GetValue(key);
    if (!value) {
        return 0.0;
    }
    switch (value->GetKind()) {
    case LuaMapValue::kNumber: return static_cast<const LuaMapNumber*>(value)->GetNumber();
    case LuaMapValue::kString: {
        const std::string text = static_cast<const LuaMapString*>(value)->GetString();
        char* end = nullptr;
        const double x = strtod(text.c_str(), &end);
        // The text has to be a number up to its last character: "12" gives 12, while "12px" and an
        // empty string give 0.
        return (end && end != text.c_str() && *end == '\0') ? x : 0.0;
    }
    case LuaMapValue::kBoolean: return static_cast<const LuaMapBoolean*>(value)->GetBoolean() ? 1.0 : 0.0;
    default: return 0.0;
    }
}

// An integer from a number, saturated to the int range (NaN gives 0).
int Integer(double x)
{
    if (!(x == x)) {
        return 0;
    }
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    if (x >= 2147483647.0) {
        return 2147483647;
    }
    if (x <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return (int)x;
}

} // namespace

// ----------------------------------------------------------------------------

EmitterObject::EmitterObject(Vex_Allocator* allocator)
    : DisplayObject(),
      fScene(nullptr),
      fPendingUpdate(false),
      fPositionMode(kAbsolute),
      fGroup(nullptr),
      fEmitterType(kGravity),
      fMaxParticles(0),
      fBlendSource(0),
      fBlendDestination(0),
      fEmitCounter(0.0f),
      fElapsedTime(0.0f),
      fTextureFileName(allocator),
      fParticles(nullptr),
      fParticleCount(0),
      fMapping(kLegacy),
      fState(kPlaying),
      fData(),
      fShader(nullptr),
      fPremultiplyColor(false)
{
    SetClassName("EmitterObject");
    memset(fParameters, 0, sizeof fParameters);
}

EmitterObject::~EmitterObject()
{
    ReleaseResources();
}

// Used by the destructor and by each failure path of Initialize, so it copes with a half-built
// emitter. Fields are reset as they are released, which makes a second call harmless.
void EmitterObject::ReleaseResources()
{
    if (fScene) {
        fScene->RemoveUpdatable(this);
        fScene = nullptr;
    }
    free(fParticles);
    fParticles = nullptr;
    fParticleCount = 0;
    if (fData.fGeometry) {
        // With a stage, the geometry is handed to the scene for deferred release; without one it
        // is deleted at once. Either way this object must not touch it again.
        QueueRelease(fData.fGeometry);
        fData.fGeometry = nullptr;
    }
    fData.fFillTexture0 = nullptr;
    fData.fProgram = nullptr;
    fTexture.Reset();
    fShader = nullptr;
    fTextureFileName.Set(nullptr);
}

// Expects the settings table at stack index 1 and optionally a directory userdata at index 2. On
// failure it releases what was acquired and returns false. Joining the scene comes last, so an
// emitter that failed to initialize is never registered.
bool EmitterObject::Initialize(lua_State* L, Display& display)
{
    const LuaMap map(L, 1);

    // Nothing but an explicit boolean false selects relative mode; a missing key or another type
    // means absolute. Group mode can't come from the table, it is set through SetPositionGroup.
    const LuaMapValue* absolute = map.GetValue("absolutePosition");
    fPositionMode = kAbsolute;
    if (absolute && absolute->GetKind() == LuaMapValue::kBoolean
        && !static_cast<const LuaMapBoolean*>(absolute)->GetBoolean()) {
        fPositionMode = kRelative;
    }

    for (int i = 0; i < kNumParameters; ++i) {
        if (i != kEmissionRate) {
            fParameters[i] = (float)Number(map, kParameterKeys[i]);
        }
    }
    fEmitterType = Integer(Number(map, "emitterType"));
    fMaxParticles = Integer(Number(map, "maxParticles"));
    fBlendSource = (unsigned int)Integer(Number(map, "blendFuncSource"));
    fBlendDestination = (unsigned int)Integer(Number(map, "blendFuncDestination"));

    if (fMaxParticles <= 0) {
        // A negative count is corrected like 0.
        fMaxParticles = 1;
        TavrinLuaWarning(L, "Invalid Particle Designer file - \"maxParticles\" MUST be non-zero. We'll set this to 1 "
                            "for now. Please adjust this value in Particle Designer and re-export the effect\n");
    }
    // The rate computed below divides by the lifespan, so zero has to be replaced first.
    if (fParameters[kParticleLifespan] == 0.0f) {
        fParameters[kParticleLifespan] = kMinParticleLifespan;
        TavrinLuaWarning(L, "Invalid Particle Designer file - \"particleLifespan\" MUST be non-zero. We'll set this "
                            "to %g for now. Please adjust this value in Particle Designer and re-export the effect\n",
                         (double)kMinParticleLifespan);
    }
    if (fMaxParticles > kMaxParticleLimit) {
        TavrinLuaError(L, "emitter initialization: maxParticles (%d) is above the limit of %d\n", fMaxParticles,
                       kMaxParticleLimit);
        ReleaseResources();
        return false;
    }
    // Emits just fast enough to keep the array about full: 200 particles living 4 s give 50 per
    // second. A later change of lifespan does not recompute the rate.
    fParameters[kEmissionRate] = float(fMaxParticles) / fParameters[kParticleLifespan];
    fEmitCounter = 0.0f;

    // An unknown name and a plain true both mean rescale. With the key missing, false or of
    // another type, the display's default applies.
    const LuaMapValue* mapping = map.GetValue("emitterMapping");
    if (mapping && mapping->GetKind() == LuaMapValue::kString) {
        fMapping = MappingForString(static_cast<const LuaMapString*>(mapping)->GetString().c_str(), kRescale);
    } else if (mapping && mapping->GetKind() == LuaMapValue::kBoolean
               && static_cast<const LuaMapBoolean*>(mapping)->GetBoolean()) {
        fMapping = kRescale;
    } else {
        fMapping = display.GetDefaults().GetEmitterMapping();
    }

    const LuaMapValue* name = map.GetValue("textureFileName");
    const std::string textureName =
        (name && name->GetKind() == LuaMapValue::kString) ? static_cast<const LuaMapString*>(name)->GetString() : "";
    if (textureName.empty()) {
        ReleaseResources();
        TavrinLuaError(L, "emitter initialization: textureFileName hasn't been specified\n");
        return false;
    }
    fTextureFileName.Set(textureName.c_str());

    MPlatform::Directory directory = MPlatform::kResourceDir;
    if (lua_type(L, 2) == LUA_TLIGHTUSERDATA) {
        directory = LuaLibSystem::ToDirectory(L, 2, MPlatform::kResourceDir);
    }
    fTexture = display.GetTextureFactory().FindOrCreate(
        textureName.c_str(), directory, TextureFactory::kFullResolutionFlag | TextureFactory::kDynamicSelectionFlag,
        false);
    if (fTexture.IsNull()) {
        ReleaseResources();
        TavrinLuaError(L, "emitter initialization: can't find texture name: %s\n", textureName.c_str());
        return false;
    }
    const PlatformBitmap* bitmap = fTexture->GetBitmap();
    // For such a bitmap WriteQuad scales the colour channels by the object's alpha as well as the
    // alpha channel, so fading the emitter dims the colours too.
    fPremultiplyColor = bitmap && bitmap->IsProperty(PlatformBitmap::kPropertyPassThrough);

    fParticles = static_cast<Particle*>(calloc((size_t)fMaxParticles, sizeof(Particle)));
    // The non-throwing form turns a failed allocation into a null pointer, which the check below
    // reports as a Lua error.
    Geometry* geometry = fParticles ? new (std::nothrow) Geometry(display.GetAllocator(), Geometry::kTriangles,
                                                                   U32(fMaxParticles) * 6, 0, false)
                                    : nullptr;
    if (!geometry || !geometry->GetVertexData()) {
        // fData does not hold the geometry yet, so ReleaseResources would miss it. The particle
        // array is already a member and is freed there.
        delete geometry;
        ReleaseResources();
        TavrinLuaError(L, "emitter initialization: no memory for %d particles\n", fMaxParticles);
        return false;
    }
    // Same corner order as kOrder in WriteQuad, and the two must change together. Texture
    // coordinates are the same for each slot, so they are written once here, and the simulation
    // rewrites just positions and colours.
    static const float kTexCoords[6][2] = {{0, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Geometry::Vertex* v = geometry->GetVertexData();
    for (int i = 0; i < fMaxParticles; ++i) {
        for (int k = 0; k < 6; ++k, ++v) {
            v->Zero();
            v->u = kTexCoords[k][0];
            v->v = kTexCoords[k][1];
            v->q = 1.0f;
        }
    }
    geometry->SetVerticesUsed(0);
    // Each quad's triangles are (bottom-left, top-right, top-left) and
    // (bottom-left, bottom-right, top-right).
    geometry->SetQuadList(true);

    fData.fGeometry = geometry;
    fData.fFillTexture0 = &fTexture->GetTexture();
    fShader = display.GetShaderFactory().GetDefaultShader();
    if (fShader) {
        fShader->UpdateUniforms(fData);
    }
    const BlendMode::Param source = BlendMode::ParamForGLenum(fBlendSource);
    const BlendMode::Param destination = BlendMode::ParamForGLenum(fBlendDestination);
    // The same pair of factors is used for colour and for alpha.
    fData.fBlendMode = BlendMode(source, destination, source, destination);

    fScene = &display.GetScene();
    fScene->AddUpdatable(this);
    return true;
}

// ----------------------------------------------------------------------------
// States and parameters

void EmitterObject::Start()
{
    // Restarting after a stop begins afresh: a time to live of 0 makes the next Advance retire the
    // old particles, and both clocks return to zero. From the paused state nothing is reset and
    // the effect continues where it froze.
    if (fState == kStopped) {
        for (int i = 0; i < fParticleCount; ++i) {
            fParticles[i].timeToLive = 0.0f;
        }
        fEmitCounter = 0.0f;
        fElapsedTime = 0.0f;
    }
    fState = kPlaying;
}

// Ends emission only. Particles already alive keep moving until they expire, whereas Pause freezes
// them in place.
void EmitterObject::Stop()
{
    fState = kStopped;
}

void EmitterObject::Pause()
{
    fState = kPaused;
}

Real EmitterObject::GetParameter(int which) const
{
    return (which >= 0 && which < kNumParameters) ? fParameters[which] : 0.0f;
}

// The emission rate and the lifespan go through their own setters because both have a lower limit.
// An index out of range is ignored.
void EmitterObject::SetParameter(int which, Real value)
{
    switch (which) {
    case kEmissionRate: SetEmissionRate(value); break;
    case kParticleLifespan: SetParticleLifespan(value); break;
    default:
        if (which >= 0 && which < kNumParameters) {
            fParameters[which] = value;
        }
        break;
    }
}

void EmitterObject::SetEmissionRate(Real value)
{
    // NaN fails the comparison and takes the floor too.
    fParameters[kEmissionRate] = value > kMinEmissionRate ? value : kMinEmissionRate;
}

void EmitterObject::SetParticleLifespan(Real value)
{
    fParameters[kParticleLifespan] = value > kMinParticleLifespan ? value : kMinParticleLifespan;
}

void EmitterObject::SetPositionMode(PositionMode mode)
{
    // Group mode needs a group to read a matrix from, so asking for it here gives absolute mode;
    // SetPositionGroup is the way in.
    fPositionMode = mode == kGroupRelative ? kAbsolute : mode;
    fGroup = nullptr;
}

// Returns false and falls back to absolute mode when the group is not an ancestor of the emitter,
// which includes a null group. The emitter must therefore already be in the tree below the group.
bool EmitterObject::SetPositionGroup(GroupObject* group)
{
    fPositionMode = kGroupRelative;
    fGroup = group;
    return ValidateAbsolutePosition();
}

// Keeps the rule that group mode implies a live ancestor group. fGroup is compared by address and
// never dereferenced here, so the check works even if the group has been freed. A root may itself
// be the group, but the search goes no higher.
bool EmitterObject::ValidateAbsolutePosition()
{
    if (fPositionMode != kGroupRelative) {
        return true;
    }
    for (const GroupObject* p = GetParent(); p; p = p->GetParent()) {
        if (p == fGroup) {
            return true;
        }
        if (p->IsRoot()) {
            break;
        }
    }
    fPositionMode = kAbsolute;
    fGroup = nullptr;
    return false;
}

void EmitterObject::DidRemoveObject(const DisplayObject& object)
{
    // The group, or a group holding it, left the tree: it may be freed with
    // the orphanage, so it is forgotten now. Once validated the group is an
    // ancestor of this live emitter, hence alive itself.
    if (ValidateAbsolutePosition() && fPositionMode == kGroupRelative
        && (static_cast<const DisplayObject*>(fGroup) == &object || object.IsAncestorOf(*fGroup))) {
        fPositionMode = kAbsolute;
        fGroup = nullptr;
    }
}

int EmitterObject::MappingForString(const char* name, int defaultMapping)
{
    // A null name skips the loop and yields the default.
    for (int i = 0; name && i < kNumMappings; ++i) {
        if (strcmp(name, kMappingNames[i]) == 0) {
            return i;
        }
    }
    return defaultMapping;
}

const char* EmitterObject::StringForMapping(int mapping)
{
    return (mapping >= 0 && mapping < kNumMappings) ? kMappingNames[mapping] : kMappingNames[0];
}

const char* EmitterObject::StringForState(int state)
{
    switch (state) {
    case kPlaying: return "playing";
    case kStopped: return "stopped";
    case kPaused: return "paused";
    default: return "UNKNOWN";
    }
}

const char* EmitterObject::ParameterKey(int which)
{
    return (which >= 0 && which < kNumParameters) ? kParameterKeys[which] : nullptr;
}

// ----------------------------------------------------------------------------
// Simulation

void EmitterObject::QueueUpdate()
{
    fPendingUpdate = true;
}

// Gives the matrix stored in a newborn particle: emitter to stage, or emitter to group in group
// mode. With the group at x = 100 and the emitter at x = 130 on stage, the stored offset is 30; if
// the group moves to 200, WriteQuad places the particle at 230. Group mode must have been
// validated first.
void EmitterObject::EmissionMatrix(float* out) const
{
    Expand(GetSrcToDstMatrix(), out);
    if (fPositionMode == kGroupRelative) {
        float group[6];
        float inverse[6];
        Expand(fGroup->GetSrcToDstMatrix(), group);
        Invert(group, inverse);
        Multiply(inverse, out, out);
    }
}

// The caller guarantees a free slot; there is no check here. The order of the random draws decides
// which number each property receives, so reordering them changes the look of an effect under a
// fixed seed.
void EmitterObject::Emit(const float* emission)
{
    Particle& p = fParticles[fParticleCount];
    const float* k = fParameters;
    // Each particle keeps the matrix of its birth, so in absolute mode it stays on its course when
    // the emitter moves away.
    memcpy(p.emission, emission, sizeof p.emission);
    p.x = k[kSourcePositionVarianceX] * Random();
    p.y = k[kSourcePositionVarianceY] * Random();
    const float a = float(Vary(k[kAngle], k[kAngleVariance]) * kDegreesToRadians);
    float s = Vary(k[kSpeed], k[kSpeedVariance]);
    s = s > 0.0f ? s : 0.0f;
    p.dirX = cosf(a) * s;
    p.dirY = sinf(a) * s;
    float t = Vary(k[kParticleLifespan], k[kParticleLifespanVariance]);
    t = t > 0.0f ? t : 0.0f;
    p.timeToLive = t;
    // A particle born dead leaves at the next step; its deltas stay finite.
    const float perSecond = t > 0.0f ? 1.0f / t : 0.0f;
    float radius = Vary(k[kMaxRadius], k[kMaxRadiusVariance]);
    p.radius = radius > 0.0f ? radius : 0.0f;
    float minRadius = Vary(k[kMinRadius], k[kMinRadiusVariance]);
    minRadius = minRadius > 0.0f ? minRadius : 0.0f;
    // Change per second that carries the radius from its start to its end over the lifetime: from
    // 100 to 20 in 4 s is -20. The size, colour and rotation deltas work the same way.
    p.radiusDelta = (minRadius - p.radius) * perSecond;
    // A second draw, independent of the one that set the direction above. It is the starting angle
    // of the orbit in radial mode.
    p.angle = float(Vary(k[kAngle], k[kAngleVariance]) * kDegreesToRadians);
    // Despite its name the field holds radians per second, since AdvanceParticle adds it straight
    // to p.angle.
    p.degreesPerSecond = float(Vary(k[kRotatePerSecond], k[kRotatePerSecondVariance]) * kDegreesToRadians);
    p.radialAcceleration = Vary(k[kRadialAcceleration], k[kRadialAccelVariance]);
    p.tangentialAcceleration = Vary(k[kTangentialAcceleration], k[kTangentialAccelVariance]);
    float size = Vary(k[kStartParticleSize], k[kStartParticleSizeVariance]);
    p.size = size > 0.0f ? size : 0.0f;
    float finishSize = Vary(k[kFinishParticleSize], k[kFinishParticleSizeVariance]);
    finishSize = finishSize > 0.0f ? finishSize : 0.0f;
    p.sizeDelta = (finishSize - p.size) * perSecond;
    for (int c = 0; c < 4; ++c) {
        // Relies on the red, green, blue and alpha parameters being consecutive in the enum, for
        // the values and their variances alike.
        p.color[c] = Clamp01(Vary(k[kStartColorRed + c], k[kStartColorVarianceRed + c]));
    }
    for (int c = 0; c < 4; ++c) {
        const float finish = Clamp01(Vary(k[kFinishColorRed + c], k[kFinishColorVarianceRed + c]));
        p.colorDelta[c] = (finish - p.color[c]) * perSecond;
    }
    p.rotation = Vary(k[kRotationStart], k[kRotationStartVariance]);
    p.rotationDelta = (Vary(k[kRotationEnd], k[kRotationEndVariance]) - p.rotation) * perSecond;

    ++fParticleCount;
    // The new slot now counts as drawable but still has old vertices. Advance writes them later in
    // the same call, so emission has to come before its particle loop.
    fData.fGeometry->SetVerticesUsed(U32(fParticleCount) * 6);
}

void EmitterObject::AdvanceParticle(Particle& p, float dt) const
{
    p.timeToLive -= dt;
    // An expired particle is left half-updated, which does no harm because Advance then drops it.
    if (p.timeToLive <= 0.0f) {
        return;
    }
    if (fEmitterType == kRadial) {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.radiusDelta * dt;
        // The position is computed from angle and radius alone, so the source offset and velocity
        // chosen at birth play no part. The minus signs put angle 0 with radius 50 at (-50, 0).
        p.x = -cosf(p.angle) * p.radius;
        p.y = -sinf(p.angle) * p.radius;
    } else {
        float nx = p.x;
        float ny = p.y;
        const float length = Length(nx, ny);
        // Close to the origin there is no usable direction, and dividing by the length would blow
        // up. Radial and tangential pull then stay near zero while gravity still acts.
        if (length >= kEpsilon) {
            nx /= length;
            ny /= length;
        }
        // Radial pull acts along the unit vector from the origin, tangential pull along that
        // vector turned by 90 degrees. At (3, 4) a radial value of 10 adds (6, 8) and a tangential
        // value of 10 adds (-8, 6).
        const float ax = nx * p.radialAcceleration - ny * p.tangentialAcceleration + fParameters[kGravityX];
        const float ay = ny * p.radialAcceleration + nx * p.tangentialAcceleration + fParameters[kGravityY];
        p.dirX += ax * dt;
        p.dirY += ay * dt;
        p.x += p.dirX * dt;
        p.y += p.dirY * dt;
    }
    for (int c = 0; c < 4; ++c) {
        // May drift slightly outside 0 to 1 through rounding; ColorByte clamps when the quad is
        // written.
        p.color[c] += p.colorDelta[c] * dt;
    }
    const float size = p.size + p.sizeDelta * dt;
    p.size = size > 0.0f ? size : 0.0f;
    p.rotation += p.rotationDelta * dt;
}

// Writes the six vertices of one slot in stage coordinates. placement is the emitter's matrix in
// relative mode and the group's in group mode; absolute mode ignores it and uses the matrix of the
// particle's birth.
void EmitterObject::WriteQuad(int slot, const Particle& p, const float* placement, U8 alpha, bool premultiply)
{
    float m[6];
    switch (fPositionMode) {
    case kRelative: memcpy(m, placement, sizeof m); break;
    case kGroupRelative: Multiply(placement, p.emission, m); break;
    default: memcpy(m, p.emission, sizeof m); break;
    }

    float px, py;
    Apply(m, p.x, p.y, px, py);
    const float h = p.size * 0.5f;
    float cs = 1.0f;
    float sn = 0.0f;
    if (p.rotation != 0.0f) {
        const float radians = float(p.rotation * kDegreesToRadians);
        cs = cosf(radians);
        sn = sinf(radians);
    }

    // Half axes of the quad in stage coordinates.
    float xx, xy, yx, yy;
    // Legacy mapping transforms the centre but not the quad, so the size is taken in stage units
    // and scaling or turning the emitter leaves it unchanged. Plain rescale uses both axes as they
    // are, stretching and shearing the quad with the matrix.
    if (fMapping == kLegacy) {
        xx = h * cs, xy = h * sn;
        yx = -h * sn, yy = h * cs;
    } else {
        // The transformed unit axes.
        float ax = m[0], ay = m[3];
        float bx = m[1], by = m[4];
        const float la = Length(ax, ay);
        const float lb = Length(bx, by);
        int mapping = fMapping;
        // Gives both axes the average length and keeps their directions: lengths 2 and 4 both
        // become 3. A vanishing axis can't be stretched, so that case uses the longer axis
        // instead.
        if (mapping == kRescaleMean) {
            if (la < kEpsilon || lb < kEpsilon) {
                mapping = kRescaleMax;
            } else {
                const float mean = (la + lb) * 0.5f;
                ax *= mean / la, ay *= mean / la;
                bx *= mean / lb, by *= mean / lb;
            }
        }
        // Min and max reduce to one of the single-axis cases below. With lengths 2 and 4, min
        // picks X and max picks Y.
        if (mapping == kRescaleMin) {
            mapping = la <= lb ? kRescaleX : kRescaleY;
        } else if (mapping == kRescaleMax) {
            mapping = la >= lb ? kRescaleX : kRescaleY;
        }
        // The other axis is replaced by the chosen one turned by 90 degrees, which keeps the quad
        // square: an x axis of (2, 0) gives a y axis of (0, 2).
        if (mapping == kRescaleX) {
            bx = -ay, by = ax;
        } else if (mapping == kRescaleY) {
            ax = by, ay = -bx;
        }
        // Both axes turned by the particle's rotation, then halved.
        xx = h * (ax * cs - ay * sn), xy = h * (ax * sn + ay * cs);
        yx = h * (bx * cs - by * sn), yy = h * (bx * sn + by * cs);
    }

    // Top-left, top-right, bottom-left, bottom-right.
    const float corners[4][2] = {
        {px - xx - yx, py - xy - yy},
        {px + xx - yx, py + xy - yy},
        {px - xx + yx, py - xy + yy},
        {px + xx + yx, py + xy + yy},
    };
    static const int kOrder[6] = {2, 1, 0, 2, 3, 1};

    // The cumulative alpha is applied on top of the particle's own: 128 with a particle alpha of
    // 0.5 stores 64.
    const float f = float(alpha) / 255.0f;
    const float k = premultiply ? f : 1.0f;
    const U8 r = ColorByte(p.color[0] * k);
    const U8 g = ColorByte(p.color[1] * k);
    const U8 b = ColorByte(p.color[2] * k);
    const U8 a = ColorByte(p.color[3] * f);

    Geometry::Vertex* v = fData.fGeometry->GetVertexData() + size_t(slot) * 6;
    for (int i = 0; i < 6; ++i, ++v) {
        v->x = corners[kOrder[i]][0];
        v->y = corners[kOrder[i]][1];
        v->rs = r;
        v->gs = g;
        v->bs = b;
        v->as = a;
    }
}

// Runs one simulation step in a fixed order: check the group, emit, then move, write or retire
// each particle. Particles born in this step are also moved by the whole of dt.
void EmitterObject::Advance(float dt)
{
    if (!fParticles || fState == kPaused) {
        return;
    }
    if (dt > 1.0f) {
        dt = kLongFrameStep;
    }
    // Must precede the uses of fGroup below, which read its matrix without checking it.
    ValidateAbsolutePosition();

    if (fState == kPlaying) {
        // The counter stands still while the array is full; otherwise the waiting time would pile
        // up and be released as a burst once slots become free.
        if (fParticleCount < fMaxParticles) {
            const float interval = 1.0f / fParameters[kEmissionRate];
            fEmitCounter += dt;
            if (fEmitCounter > interval) {
                float emission[6];
                EmissionMatrix(emission);
                // Emits as many particles as the elapsed time covers and carries the rest over. At
                // 50 per second the interval is 0.02 s, so a 0.05 s step emits two and leaves
                // about 0.01 s. They share one emission matrix.
                do {
                    Emit(emission);
                    fEmitCounter -= interval;
                } while (fParticleCount < fMaxParticles && fEmitCounter > interval);
            }
        }
        fElapsedTime += dt;
        // A duration of -1 means endless. The test follows emission, so the step that passes the
        // limit still emits.
        if (fParameters[kDuration] != -1.0f && fParameters[kDuration] < fElapsedTime) {
            fState = kStopped;
        }
    }

    // Relative mode: the emitter's matrix; group mode: the group's.
    float placement[6] = {1, 0, 0, 0, 1, 0};
    if (fPositionMode == kRelative) {
        Expand(GetSrcToDstMatrix(), placement);
    } else if (fPositionMode == kGroupRelative) {
        Expand(fGroup->GetSrcToDstMatrix(), placement);
    }
    const U8 alpha = GetAlphaCumulative();
    for (int i = 0; i < fParticleCount;) {
        Particle& p = fParticles[i];
        AdvanceParticle(p, dt);
        if (p.timeToLive > 0.0f) {
            WriteQuad(i, p, placement, alpha, fPremultiplyColor);
            ++i;
        } else {
            // The last live particle fills the gap, which keeps the array dense without shifting
            // it. i stays put because the moved particle has not been advanced yet and takes its
            // turn in this slot. Drawing order may change as a result.
            --fParticleCount;
            if (i != fParticleCount) {
                p = fParticles[fParticleCount];
            }
            fData.fGeometry->SetVerticesUsed(U32(fParticleCount) * 6);
        }
    }
}

void EmitterObject::Update(const Display& display)
{
    if (!fPendingUpdate) {
        return;
    }
    fPendingUpdate = false;
    Advance(display.GetDeltaTime());
}

// ----------------------------------------------------------------------------
// Display object

void EmitterObject::Prepare(const Display& display)
{
    // A skipped emitter keeps its pending update and dirty bits, so its simulation stands still
    // while it is hidden and resumes with a single step.
    if (!ShouldPrepare()) {
        return;
    }
    Update(display);
    DisplayObject::Prepare(display);
    if (fShader) {
        fShader->Prepare(fData, 0, 0, 0);
    }
    ClearDirty(DirtyGeometry | DirtyPaint | DirtyColor | DirtyProgram | 0x20);
}

void EmitterObject::Draw(Renderer& renderer) const
{
    // Of the named dirty bits, this mask lets DirtyStageBounds and DirtyPlacement pass; any other
    // one holds the draw back. PropForceDraw overrides this test but not the need for a shader,
    // geometry and at least one live particle.
    const bool drawable = (GetDirtyFlags() & 0x17f) == 0 && IsVisible() && GetAlpha() != 0;
    if ((!drawable && !IsProperty(PropForceDraw)) || !fShader || !fData.fGeometry || fParticleCount == 0) {
        return;
    }
    fShader->Draw(renderer, fData);
}

// A small fixed box that says nothing about how far the particles have spread.
void EmitterObject::GetSelfBounds(Rect& rect) const
{
    rect.SetHalfSize(0.5f, 0.5f);
}

bool EmitterObject::HitTest(Real, Real)
{
    return false;
}

// Culling by the fixed self bounds could hide an emitter whose particles are still on screen, so
// it opts out.
bool EmitterObject::CanCull() const
{
    return false;
}

const LuaProxyVTable& EmitterObject::GetProxyVTable() const
{
    return sProxyVTable ? *sProxyVTable : DisplayObject::GetProxyVTable();
}

void EmitterObject::DidSetMask(BitmapMask* mask, Uniform* uniform)
{
    const MaskHooks* hooks = GetMaskHooks();
    // The mask texture comes from the installed hooks. A null mask clears both fields, so the next
    // draw is unmasked.
    fData.fMaskTexture = (mask && hooks) ? hooks->texture(*mask) : nullptr;
    fData.fMaskUniform = mask ? uniform : nullptr;
}

// Shared by all emitters and kept as a pointer, so the table must outlive them. Null brings back
// the base class table.
void EmitterObject::SetProxyVTable(const LuaProxyVTable* table)
{
    sProxyVTable = table;
}

} // namespace Vex
