/*
 * Puts a particle system on the display as one mesh, two triangles with the same image for each
 * particle, and carries Lua calls to it. Initialize reads the settings, has the world's set make
 * the system, loads the image and joins the scene's update list; Release undoes this. Lua gives
 * lengths in content units and the system works in metres, so positions and velocities are scaled
 * on the way in and back on the way out. Calls that add, remove or move particles set
 * fGeometryOutOfDate, and Prepare then rebuilds the vertices before Draw uses them. The world may
 * destroy the system first, which leaves fSystem null, so the methods test it before use.
 */
#include "Vex_ParticleSystemObject.h"

#include "Vex_Console.h"
#include "Vex_Display.h"
#include "Vex_Geometry.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_PhysicsOutline.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "TavrinLua.h"

#include "box2d/b2_circle_shape.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"

#include "lua.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Vex {

namespace {

// Shared by all instances. While it is null, GetProxyVTable answers with the base class's table.
const LuaProxyVTable* sProxyVTable = nullptr;

// In metres, applied after the conversion from content units. At 32 pixels a metre a circle of
// radius 1 would be 0.03125 m and is raised to 0.0625 m, as are zero and negative radii.
const float kMinShapeRadius = 0.0625f;
const double kDegreesToRadians = 3.141592653589793 / 180.0;

// Tables of these end with a null name, which is what stops the search in FlagBit, so new entries
// go before it.
struct FlagName {
    const char* name;
    uint32_t bit;
};

const FlagName kParticleFlags[] = {
    {"water", kWaterParticle},
    {"zombie", kZombieParticle},
    {"wall", kWallParticle},
    {"spring", kSpringParticle},
    {"elastic", kElasticParticle},
    {"viscous", kViscousParticle},
    {"powder", kPowderParticle},
    {"tensile", kTensileParticle},
    {"colorMixing", kColorMixingParticle},
    {"destructionListener", kDestructionListenerParticle},
    {"barrier", kBarrierParticle},
    {"staticPressure", kStaticPressureParticle},
    {"reactive", kReactiveParticle},
    {"repulsive", kRepulsiveParticle},
    {"fixtureContactListener", kFixtureContactListenerParticle},
    {"particleContactListener", kParticleContactListenerParticle},
    {"fixtureContactFilter", kFixtureContactFilterParticle},
    {"particleContactFilter", kParticleContactFilterParticle},
    {nullptr, 0},
};

const FlagName kGroupFlags[] = {
    {"solid", kSolidParticleGroup},
    {"rigid", kRigidParticleGroup},
    {"canBeEmpty", kParticleGroupCanBeEmpty},
    {"willBeDestroyed", kParticleGroupWillBeDestroyed},
    {"needsUpdateDepth", kParticleGroupNeedsUpdateDepth},
    {"internalMask", kParticleGroupWillBeDestroyed | kParticleGroupNeedsUpdateDepth},
    {nullptr, 0},
};

// The match is exact, including case. An unknown name gives 0, which adds nothing when or-ed into
// a set and on its own equals plain water.
uint32_t FlagBit(const FlagName* names, const char* name)
{
    for (const FlagName* f = names; f->name; ++f) {
        if (strcmp(f->name, name) == 0) {
            return f->bit;
        }
    }
    return 0;
}

// A name or an array of names at the field key of the table at index.
uint32_t ReadFlags(lua_State* L, int index, const char* key, const FlagName* names, uint32_t fallback)
{
    lua_getfield(L, index, key);
    // The fallback survives only when the field is neither a string nor a table. A number is not
    // taken as a bit mask, and an unknown string gives 0, not the fallback.
    uint32_t flags = fallback;
    if (lua_type(L, -1) == LUA_TSTRING) {
        flags = FlagBit(names, lua_tostring(L, -1));
    } else if (lua_istable(L, -1)) {
        // An array replaces the fallback, so an empty one means no flags. {"powder", "tensile"}
        // gives 0x40 | 0x80 = 0xC0.
        flags = 0;
        const int n = (int)lua_objlen(L, -1);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TSTRING) {
                flags |= FlagBit(names, lua_tostring(L, -1));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return flags;
}

// Leaves out untouched unless the field is a real number, so a caller can pass in a variable that
// already holds its default. The type test is strict: the string "5" does not count as a number.
bool ReadNumber(lua_State* L, int index, const char* key, float& out)
{
    lua_getfield(L, index, key);
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) {
        out = (float)lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
    return ok;
}

float NumberOr(lua_State* L, int index, const char* key, float fallback)
{
    float v = fallback;
    ReadNumber(L, index, key, v);
    return v;
}

// Tells whether a key was given, which NumberOr cannot, since an absent key and one equal to the
// fallback look the same there. The choice of shape rests on this.
bool IsNumberField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    return ok;
}

void ReadBoolean(lua_State* L, int index, const char* key, bool& out)
{
    lua_getfield(L, index, key);
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        out = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
}

// "color": an array read from transparent black; opaque white when absent.
ParticleColor ReadColor(lua_State* L, int index)
{
    lua_getfield(L, index, "color");
    U32 packed = 0xffffffffu;
    if (lua_istable(L, -1)) {
        packed = 0;
        // The absolute index from lua_gettop keeps pointing at the colour table even if the callee
        // pushes values of its own.
        LuaLibDisplay::ArrayToColor(L, lua_gettop(L), packed, false);
    }
    lua_pop(L, 1);
    // Red is in the lowest byte and alpha in the highest: 0xff0000ff unpacks to r 255, g 0, b 0, a
    // 255.
    return {U8(packed), U8(packed >> 8), U8(packed >> 16), U8(packed >> 24)};
}

// The points of the flat list under key (at most max), divided by scale.
std::vector<b2Vec2> ReadPoints(lua_State* L, int index, const char* key, float metersPerPixel, size_t max)
{
    std::vector<b2Vec2> points;
    lua_getfield(L, index, key);
    if (lua_istable(L, -1)) {
        // Two numbers make a point and a leftover one is dropped, so 7 numbers give 3 points.
        const int n = (int)lua_objlen(L, -1) / 2;
        for (int i = 0; i < n && points.size() < max; ++i) {
            lua_rawgeti(L, -1, 2 * i + 1);
            // The x value now lies on top of the list, so the list itself has moved from -1 to -2.
            lua_rawgeti(L, -2, 2 * i + 2);
            // Coordinates are multiplied by metersPerPixel; passing 1 keeps them in content units.
            // An entry that is not a number is read as 0.
            points.push_back(b2Vec2((float)lua_tonumber(L, -2) * metersPerPixel,
                                    (float)lua_tonumber(L, -1) * metersPerPixel));
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
    return points;
}

// Requires at least three points, all finite, before they are handed to Box2D or to the outline
// code.
bool IsUsable(const std::vector<b2Vec2>& points)
{
    for (const b2Vec2& p : points) {
        if (!p.IsValid()) {
            return false;
        }
    }
    return points.size() >= 3;
}

} // namespace

ParticleSystemObject::ParticleSystemObject()
    : DisplayObject(),
      fGeometryOutOfDate(true),
      fPixelsPerMeter(1.0f),
      fMetersPerPixel(1.0f),
      fImageRadiusX(1.0f),
      fImageRadiusY(1.0f),
      fPhysicsWorld(nullptr),
      fSystem(nullptr),
      fScene(nullptr),
      fData(),
      fShader(nullptr),
      fPremultiplyColor(false)
{
    SetClassName("ParticleSystemObject");
}

// Release clears each pointer it has dealt with, so running it here after an earlier call does
// nothing twice.
ParticleSystemObject::~ParticleSystemObject()
{
    Release();
}

void ParticleSystemObject::Release()
{
    // Leaving the update list comes first, so the scene no longer holds this object while the rest
    // is taken apart. fScene is set only at the end of a successful Initialize.
    if (fScene) {
        fScene->RemoveUpdatable(this);
        fScene = nullptr;
    }
    if (fSystem) {
        // The owner is cleared before the system is destroyed. During a step the set keeps a
        // destroyed system until the step is over, by which time this object may be gone and must
        // not be called back.
        fSystem->SetOwner(nullptr);
        if (fPhysicsWorld && fPhysicsWorld->GetParticleSystems()) {
            fPhysicsWorld->GetParticleSystems()->DestroySystem(fSystem);
        }
        fSystem = nullptr;
    }
    if (fData.fGeometry) {
        QueueRelease(fData.fGeometry);
        fData.fGeometry = nullptr;
    }
    // This pointer refers to a texture inside the resource held by fTexture, so it is dropped
    // before that reference is given up.
    fData.fFillTexture0 = nullptr;
    fTexture.Reset();
    fShader = nullptr;
}

// The world calls this when it destroys the system itself. Forgetting both pointers turns later
// Lua calls into no-ops and keeps Release from destroying the system a second time.
void ParticleSystemObject::ParticleSystemDestroyed(ParticleSystem& system)
{
    if (&system == fSystem) {
        fSystem = nullptr;
        fPhysicsWorld = nullptr;
        fGeometryOutOfDate = true;
        if (fData.fGeometry) {
            // With no vertices in use the last picture of the particles is not drawn again, even
            // before the next rebuild.
            fData.fGeometry->SetVerticesUsed(0);
        }
    }
}

// Reads its table at stack index 1, while the methods below find theirs at 2, after the object.
// The steps run from settings to system to texture to scene, so a bad world or file name returns
// before there is a system to undo.
ParticleSystemObject::InitResult ParticleSystemObject::Initialize(lua_State* L, PhysicsWorld* world,
                                                                   Display& display)
{
    if (!world || !world->GetWorld() || !world->GetParticleSystems()) {
        return kNoWorld;
    }
    fPhysicsWorld = world;
    fPixelsPerMeter = world->GetPixelsPerMeter();
    fMetersPerPixel = 1.0f / fPixelsPerMeter;

    // Starts from the defaults in the struct, and the reads below overwrite only the fields that
    // the table really has.
    ParticleSystemDef def;
    MPlatform::Directory directory = MPlatform::kResourceDir;
    bool hasImageRadius = false;
    float imageRadius = 0.0f;
    if (lua_istable(L, 1)) {
        ReadBoolean(L, 1, "strictContactCheck", def.strictContactCheck);
        // Read into a local first, so that a rejected value leaves the default in def.
        float density = def.density;
        if (ReadNumber(L, 1, "density", density)) {
            // NaN fails the comparison and infinity fails isfinite, so both take the warning path
            // along with zero and negatives.
            if (density > 0.0f && std::isfinite(density)) {
                def.density = density;
            } else {
                TavrinLuaWarning(L, "physics.newParticleSystem(): \"density\" must be above 0; %g is ignored\n",
                                 (double)density);
            }
        }
        ReadNumber(L, 1, "gravityScale", def.gravityScale);
        float radius = 0.0f;
        if (ReadNumber(L, 1, "radius", radius)) {
            // The check is made on the value in metres, the one the system will use, and the
            // warning converts it back to the caller's units. At 32 pixels a metre a radius of 8
            // becomes 0.25.
            radius *= fMetersPerPixel;
            if (radius > 0.0f && std::isfinite(radius)) {
                def.radius = radius;
            } else {
                TavrinLuaWarning(L, "physics.newParticleSystem(): \"radius\" must be above 0; %g is ignored\n",
                                 (double)radius * fPixelsPerMeter);
            }
        }
        float maxCount = 0.0f;
        if (ReadNumber(L, 1, "maxCount", maxCount)) {
            // The cap of 2.0e9 keeps the conversion within the range of int. Zero, negatives and
            // NaN become 0, meaning no limit, and so does a fraction below 1 because the cast
            // truncates.
            def.maxCount = maxCount > 0.0f ? (int)std::min(maxCount, 2.0e9f) : 0;
        }
        ReadNumber(L, 1, "pressureStrength", def.pressureStrength);
        ReadNumber(L, 1, "dampingStrength", def.dampingStrength);
        ReadNumber(L, 1, "elasticStrength", def.elasticStrength);
        ReadNumber(L, 1, "springStrength", def.springStrength);
        ReadNumber(L, 1, "viscousStrength", def.viscousStrength);
        ReadNumber(L, 1, "surfaceTensionPressureStrength", def.surfaceTensionPressureStrength);
        ReadNumber(L, 1, "surfaceTensionNormalStrength", def.surfaceTensionNormalStrength);
        ReadNumber(L, 1, "repulsiveStrength", def.repulsiveStrength);
        ReadNumber(L, 1, "powderStrength", def.powderStrength);
        ReadNumber(L, 1, "ejectionStrength", def.ejectionStrength);
        ReadNumber(L, 1, "staticPressureStrength", def.staticPressureStrength);
        ReadNumber(L, 1, "staticPressureRelaxation", def.staticPressureRelaxation);
        float iterations = 0.0f;
        if (ReadNumber(L, 1, "staticPressureIterations", iterations)) {
            // Clamped before the cast so the conversion stays in range; the upper bound also
            // limits the work one step can ask for. 8.9 becomes 8.
            def.staticPressureIterations = (int)b2Clamp(iterations, 0.0f, 1000.0f);
        }
        ReadNumber(L, 1, "colorMixingStrength", def.colorMixingStrength);
        ReadBoolean(L, 1, "destroyByAge", def.destroyByAge);
        // Written as a negated comparison so that NaN is caught too. Only a given value can be
        // replaced by 0.01; an absent field keeps the default of 1/60.
        if (ReadNumber(L, 1, "lifetimeGranularity", def.lifetimeGranularity) && !(def.lifetimeGranularity > 0.0f)) {
            def.lifetimeGranularity = 0.01f;
            Vex_Printf("Invalid lifetimeGranularity (this value MUST be non-zero). We'll set this to 0.01 for now.");
        }

        lua_getfield(L, 1, "blendEquation");
        if (lua_type(L, -1) == LUA_TSTRING) {
            fData.fBlendEquation = RenderTypes::BlendEquationForString(lua_tostring(L, -1));
        }
        lua_pop(L, 1);
        lua_getfield(L, 1, "blendMode");
        if (lua_type(L, -1) == LUA_TSTRING) {
            fData.fBlendMode = BlendMode(RenderTypes::BlendTypeForString(lua_tostring(L, -1)), false);
        } else if (lua_istable(L, -1)) {
            // keys and fields are matched by position, so the two arrays must stay in the same
            // order. A key that is missing or not a string leaves its factor as it was.
            const char* keys[4] = {"srcColor", "dstColor", "srcAlpha", "dstAlpha"};
            int* fields[4] = {&fData.fBlendMode.fSrcColor, &fData.fBlendMode.fDstColor,
                              &fData.fBlendMode.fSrcAlpha, &fData.fBlendMode.fDstAlpha};
            for (int i = 0; i < 4; ++i) {
                lua_getfield(L, -1, keys[i]);
                if (lua_type(L, -1) == LUA_TSTRING) {
                    const BlendMode::Param p = BlendMode::ParamForString(lua_tostring(L, -1));
                    if (i < 2 || p < BlendMode::kNumParams) {
                        *fields[i] = p;
                    }
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);

        lua_getfield(L, 1, "filename");
        if (lua_type(L, -1) == LUA_TSTRING) {
            fFilename = lua_tostring(L, -1);
        }
        // The type is noted before the pop, so the stack is level again when the function returns
        // for a missing name.
        const bool hasName = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (!hasName) {
            return kBadFilename;
        }
        lua_getfield(L, 1, "baseDir");
        // Anything but a light userdata, a plain string included, leaves the resource directory in
        // place.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
            directory = LuaLibSystem::ToDirectory(L, lua_gettop(L), MPlatform::kResourceDir);
        }
        lua_pop(L, 1);
        hasImageRadius = ReadNumber(L, 1, "imageRadius", imageRadius);
    } else {
        return kBadFilename;
    }
    // Kept in content units, unlike def.radius, because the vertices are built in them. Without
    // imageRadius the picture matches the particle: 0.25 m at 32 pixels a metre gives 8.
    fImageRadiusX = fImageRadiusY = hasImageRadius ? imageRadius : def.radius * fPixelsPerMeter;

    fSystem = world->GetParticleSystems()->CreateSystem(def);
    // Makes the system report its end to ParticleSystemDestroyed, without which fSystem would
    // dangle once the world is stopped.
    fSystem->SetOwner(this);

    fTexture = display.GetTextureFactory().FindOrCreate(
        fFilename.c_str(), directory, TextureFactory::kFullResolutionFlag | TextureFactory::kDynamicSelectionFlag,
        false);
    if (fTexture.IsNull()) {
        // The system already exists at this point, so a missing texture has to hand it back. The
        // scene and the geometry are still null and are skipped.
        Release();
        return kNoTexture;
    }
    const PlatformBitmap* bitmap = fTexture->GetBitmap();
    // UpdateGeometry reads this for each colour it writes. A texture without a bitmap leaves the
    // colours unmultiplied.
    fPremultiplyColor = bitmap && bitmap->IsProperty(PlatformBitmap::kPropertyPassThrough);

    // Starts with no vertices; EnsureCapacity sizes it as particles appear.
    fData.fGeometry = new Geometry(display.GetAllocator(), Geometry::kTriangles, 0, 0, false);
    fShader = display.GetShaderFactory().GetDefaultShader();
    fData.fFillTexture0 = &fTexture->GetTexture();
    if (fShader) {
        fShader->UpdateUniforms(fData);
    }
    EnsureCapacity();
    fScene = &display.GetScene();
    // Done last, so that no failed Initialize leaves the object in the scene's list.
    fScene->AddUpdatable(this);
    return kOK;
}

// Makes room for six vertices per particle and fills in the texture coordinates, which stay the
// same as particles move. UpdateGeometry then writes only positions and colours. False means there
// is no system or geometry, or the buffer could not grow.
bool ParticleSystemObject::EnsureCapacity()
{
    Geometry* geometry = fData.fGeometry;
    if (!geometry || !fSystem) {
        return false;
    }
    const U32 needed = U32(fSystem->GetParticleCount()) * 6;
    if (geometry->GetVerticesAllocated() >= needed) {
        return true;
    }
    // Grows by half again, so a filling system reallocates rarely.
    const U32 size = std::max<U32>(needed, geometry->GetVerticesAllocated() * 3 / 2);
    geometry->Resize(size, false);
    if (!geometry->GetVertexData() || geometry->GetVerticesAllocated() < needed) {
        return false;
    }
    // The corners run in the same order as xs and ys in UpdateGeometry: the first is (0, 1) here
    // and (c.x - rx, c.y + ry) there. Changing one without the other would twist the image.
    static const float kTexCoords[6][2] = {{0, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Geometry::Vertex* v = geometry->GetVertexData();
    // Covers the whole allocation and not just the needed part, because later calls that still fit
    // return early and would never set the rest.
    for (U32 i = 0; i < geometry->GetVerticesAllocated(); ++i, ++v) {
        v->Zero();
        v->u = kTexCoords[i % 6][0];
        v->v = kTexCoords[i % 6][1];
        v->q = 1.0f;
    }
    return true;
}

void ParticleSystemObject::UpdateGeometry()
{
    fGeometryOutOfDate = false;
    Geometry* geometry = fData.fGeometry;
    if (!geometry) {
        return;
    }
    // Without a system or enough memory the used count goes to zero, which makes Draw skip the
    // object and avoids writing past the buffer.
    if (!fSystem || !EnsureCapacity()) {
        geometry->SetVerticesUsed(0);
        return;
    }
    const int count = fSystem->GetParticleCount();
    geometry->SetVerticesUsed(U32(count) * 6);
    const Matrix& m = GetSrcToDstMatrix();
    const b2Vec2* positions = fSystem->GetPositions();
    const ParticleColor* colors = fSystem->GetColors();
    const U8 alpha = GetAlphaCumulative();
    const float rx = fImageRadiusX;
    const float ry = fImageRadiusY;
    Geometry::Vertex* v = geometry->GetVertexData();
    for (int i = 0; i < count; ++i) {
        Vertex2 c = {positions[i].x * fPixelsPerMeter, positions[i].y * fPixelsPerMeter};
        // Only the centre goes through the object's matrix; the image radii are added afterwards.
        // Rotating or scaling the object therefore moves the particles but does not turn or resize
        // their pictures.
        m.Apply(c);
        RGBA color = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
        // The object's alpha goes in before premultiplying, so that red, green and blue are scaled
        // by the combined alpha. The other order would leave them too bright for a faded object.
        color.ModulateAlpha(alpha);
        if (fPremultiplyColor) {
            color.PremultiplyAlpha();
        }
        const float xs[6] = {c.x - rx, c.x + rx, c.x - rx, c.x - rx, c.x + rx, c.x + rx};
        const float ys[6] = {c.y + ry, c.y - ry, c.y - ry, c.y + ry, c.y + ry, c.y - ry};
        for (int k = 0; k < 6; ++k, ++v) {
            v->x = xs[k];
            v->y = ys[k];
            v->rs = color.r;
            v->gs = color.g;
            v->bs = color.b;
            v->as = color.a;
        }
    }
}

void ParticleSystemObject::Prepare(const Display& display)
{
    if (!ShouldPrepare()) {
        return;
    }
    // The vertices must be current before the shader prepares the same data below. The flag lets
    // several changes within a frame share one rebuild.
    if (fGeometryOutOfDate) {
        UpdateGeometry();
    }
    DisplayObject::Prepare(display);
    if (fShader && fData.fGeometry) {
        fShader->Prepare(fData, 0, 0, 0);
    }
    ClearDirty(DirtyGeometry | DirtyPaint | DirtyColor | DirtyProgram | 0x20);
}

void ParticleSystemObject::Draw(Renderer& renderer) const
{
    // PropForceDraw overrides the tests for dirty flags, visibility and alpha, but not the need
    // for a shader, geometry, a system and at least one vertex.
    const bool drawable = (GetDirtyFlags() & 0x17f) == 0 && IsVisible() && GetAlpha() != 0;
    if ((!drawable && !IsProperty(PropForceDraw)) || !fShader || !fData.fGeometry || !fSystem
        || fData.fGeometry->GetVerticesUsed() == 0) {
        return;
    }
    fShader->Draw(renderer, fData);
}

// A fixed box one unit wide and high, whatever the particles do; it tells nothing about where they
// are.
void ParticleSystemObject::GetSelfBounds(Rect& rect) const
{
    rect.SetHalfSize(0.5f, 0.5f);
}

// No point counts as a hit, so touches pass through to whatever else can take them.
bool ParticleSystemObject::HitTest(Real, Real)
{
    return false;
}

// The bounds do not cover the particles, so culling by them could hide particles that are on the
// screen.
bool ParticleSystemObject::CanCull() const
{
    return false;
}

const LuaProxyVTable& ParticleSystemObject::GetProxyVTable() const
{
    return sProxyVTable ? *sProxyVTable : DisplayObject::GetProxyVTable();
}

// Keeps the pointer and not a copy, so the table must outlive its use by the objects.
void ParticleSystemObject::SetProxyVTable(const LuaProxyVTable* table)
{
    sProxyVTable = table;
}

void ParticleSystemObject::DidSetMask(BitmapMask* mask, Uniform* uniform)
{
    const MaskHooks* hooks = GetMaskHooks();
    // A mask without hooks gives no texture, and removing the mask clears both the texture and the
    // uniform.
    fData.fMaskTexture = (mask && hooks) ? hooks->texture(*mask) : nullptr;
    fData.fMaskUniform = mask ? uniform : nullptr;
}

// Takes content units and returns false, changing nothing, for zero, negative or non-finite values
// or when the system is gone. The image radius is separate and keeps its size.
bool ParticleSystemObject::SetParticleRadius(float contentUnits)
{
    const float radius = contentUnits / fPixelsPerMeter;
    if (!fSystem || !(radius > 0.0f) || !std::isfinite(radius)) {
        return false;
    }
    fSystem->SetRadius(radius);
    return true;
}

bool ParticleSystemObject::SetParticleDensity(float density)
{
    if (!fSystem || !(density > 0.0f) || !std::isfinite(density)) {
        return false;
    }
    fSystem->SetDensity(density);
    return true;
}

void ParticleSystemObject::SetMaxCount(int count)
{
    if (fSystem) {
        // Negative counts are stored as 0, the system's value for no limit.
        fSystem->SetMaxParticleCount(count < 0 ? 0 : count);
    }
}

// ----------------------------------------------------------------------------
// Methods

void ParticleSystemObject::CreateParticle(lua_State* L)
{
    // Index 1 is the object the method was called on, so the parameters are at 2. A call without a
    // table is ignored silently.
    if (!fSystem || !lua_istable(L, 2)) {
        return;
    }
    ParticleDef def;
    def.flags = ReadFlags(L, 2, "flags", kParticleFlags, kWaterParticle);
    def.position.Set(NumberOr(L, 2, "x", 0.0f) * fMetersPerPixel, NumberOr(L, 2, "y", 0.0f) * fMetersPerPixel);
    def.velocity.Set(NumberOr(L, 2, "velocityX", 0.0f) * fMetersPerPixel,
                     NumberOr(L, 2, "velocityY", 0.0f) * fMetersPerPixel);
    def.color = ReadColor(L, 2);
    def.lifetime = NumberOr(L, 2, "lifetime", 0.0f);
    // A void pointer forgets its type, so whoever reads it back must cast to exactly
    // DisplayObject. The class also has a second base, and a pointer to another base could hold a
    // different address.
    def.userData = static_cast<DisplayObject*>(this);
    // Tested after scaling, since these are the values that would enter the simulation, where one
    // NaN could spread to neighbouring particles.
    if (!def.position.IsValid() || !def.velocity.IsValid()) {
        TavrinLuaError(L, "createParticle() requires finite positions and velocities");
        return;
    }
    // The returned index is not used; when the system is full and nothing can be aged out, the
    // call simply adds no particle.
    fSystem->CreateParticle(def);
    fGeometryOutOfDate = true;
}

void ParticleSystemObject::CreateGroup(lua_State* L)
{
    if (!fSystem || !lua_istable(L, 2)) {
        return;
    }
    ParticleGroupDef def;
    def.flags = ReadFlags(L, 2, "flags", kParticleFlags, kWaterParticle);
    def.groupFlags = ReadFlags(L, 2, "groupFlags", kGroupFlags, 0);
    def.position.Set(NumberOr(L, 2, "x", 0.0f) * fMetersPerPixel, NumberOr(L, 2, "y", 0.0f) * fMetersPerPixel);
    def.angle = (float)(NumberOr(L, 2, "angle", 0.0f) * kDegreesToRadians);
    def.linearVelocity.Set(NumberOr(L, 2, "linearVelocityX", 0.0f) * fMetersPerPixel,
                           NumberOr(L, 2, "linearVelocityY", 0.0f) * fMetersPerPixel);
    def.angularVelocity = (float)(NumberOr(L, 2, "angularVelocity", 0.0f) * kDegreesToRadians);
    def.color = ReadColor(L, 2);
    def.strength = NumberOr(L, 2, "strength", 1.0f);
    def.stride = NumberOr(L, 2, "stride", 0.0f);
    def.lifetime = NumberOr(L, 2, "lifetime", 0.0f);
    def.userData = static_cast<DisplayObject*>(this);
    if (!def.position.IsValid() || !def.linearVelocity.IsValid() || !std::isfinite(def.angle)
        || !std::isfinite(def.angularVelocity) || !std::isfinite(def.stride)) {
        TavrinLuaError(L, "createGroup() requires finite numbers");
        return;
    }

    // Owns the shapes until the function returns, well after the fill has read them. The first
    // kind found wins, in the order box, radius, shape, outline; if none can be built, the group
    // is made empty.
    std::vector<std::unique_ptr<b2Shape>> shapes;
    if (IsNumberField(L, 2, "halfWidth") || IsNumberField(L, 2, "halfHeight") || IsNumberField(L, 2, "angle")) {
        // The sign of a half size is ignored. A non-finite one leaves the list without a shape.
        const float hw = std::fabs(NumberOr(L, 2, "halfWidth", 0.0f)) * fMetersPerPixel;
        const float hh = std::fabs(NumberOr(L, 2, "halfHeight", 0.0f)) * fMetersPerPixel;
        if (std::isfinite(hw) && std::isfinite(hh)) {
            b2PolygonShape* box = new b2PolygonShape();
            box->SetAsBox(hw, hh);
            shapes.emplace_back(box);
        }
    } else if (IsNumberField(L, 2, "radius")) {
        const float r = NumberOr(L, 2, "radius", 0.0f) * fMetersPerPixel;
        if (std::isfinite(r)) {
            b2CircleShape* circle = new b2CircleShape();
            circle->m_radius = std::max(r, kMinShapeRadius);
            shapes.emplace_back(circle);
        }
    } else {
        lua_getfield(L, 2, "shape");
        const bool hasShape = lua_istable(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, 2, "outline");
        const bool hasOutline = lua_istable(L, -1);
        lua_pop(L, 1);
        if (hasShape) {
            const std::vector<b2Vec2> points = ReadPoints(L, 2, "shape", fMetersPerPixel, b2_maxPolygonVertices);
            b2PolygonShape* polygon = new b2PolygonShape();
            // Set can still refuse three or more finite points, for instance when they enclose no
            // area. The polygon has no owner until it is in the list, so the other branch must
            // delete it.
            if (IsUsable(points) && polygon->Set(points.data(), (int)points.size())) {
                shapes.emplace_back(polygon);
            } else {
                delete polygon;
            }
        } else if (hasOutline) {
            // Read with a scale of 1, so the outline is checked and split in content units; its
            // pieces become metres only below.
            std::vector<b2Vec2> outline = ReadPoints(L, 2, "outline", 1.0f, (size_t)1 << 20);
            if (outline.size() >= 3 && IsUsable(outline) && PhysicsOutline::IsValid(outline)) {
                const b2Vec2 first = outline[0];
                for (const PhysicsOutline::Piece& piece : PhysicsOutline::Decompose(outline)) {
                    std::vector<b2Vec2> points;
                    for (size_t i = 0; i < piece.size() && points.size() < b2_maxPolygonVertices; ++i) {
                        // Measured from the outline's first point, which thus lands on the group's
                        // position. With a first point of (100, 50) and 32 pixels a metre, (132,
                        // 50) becomes (1, 0). Points of a plain shape are not shifted like this.
                        points.push_back(fMetersPerPixel * (piece[i] - first));
                    }
                    b2PolygonShape* polygon = new b2PolygonShape();
                    if (points.size() >= 3 && polygon->Set(points.data(), (int)points.size())) {
                        shapes.emplace_back(polygon);
                    } else {
                        delete polygon;
                    }
                }
            }
        }
    }
    std::vector<const b2Shape*> list;
    for (const auto& s : shapes) {
        list.push_back(s.get());
    }
    // Borrows the vector's storage, so list must not change between here and the fill.
    def.shapes = list.data();
    def.shapeCount = (int)list.size();
    bool stopped = false;
    fSystem->CreateParticleGroup(def, &stopped);
    // The particles made before the stop remain, so this is a warning and not an error. A positive
    // maximum tells which of the two limits was met.
    if (stopped) {
        if (fSystem->GetMaxParticleCount() > 0) {
            TavrinLuaWarning(L, "createGroup(): the fill stopped at the particle system's maxCount (%d)\n",
                             fSystem->GetMaxParticleCount());
        } else {
            TavrinLuaWarning(L, "createGroup(): the fill stopped after %d particles\n", ParticleSystem::kFillCeiling);
        }
    }
    fGeometryOutOfDate = true;
}

// Leaves one integer on the Lua stack on each path, 0 when there is no system, no table or no
// usable shape.
int ParticleSystemObject::DestroyParticles(lua_State* L)
{
    if (!fSystem || !lua_istable(L, 2)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    // Position and angle go into the transform, so the shape itself stays in its own frame around
    // the origin.
    const b2Transform xf(
        b2Vec2(NumberOr(L, 2, "x", 0.0f) * fMetersPerPixel, NumberOr(L, 2, "y", 0.0f) * fMetersPerPixel),
        b2Rot((float)(NumberOr(L, 2, "angle", 0.0f) * kDegreesToRadians)));
    std::unique_ptr<b2Shape> shape;
    if (IsNumberField(L, 2, "halfWidth") || IsNumberField(L, 2, "halfHeight")) {
        b2PolygonShape* box = new b2PolygonShape();
        box->SetAsBox(std::fabs(NumberOr(L, 2, "halfWidth", 0.0f)) * fMetersPerPixel,
                      std::fabs(NumberOr(L, 2, "halfHeight", 0.0f)) * fMetersPerPixel);
        shape.reset(box);
    } else if (IsNumberField(L, 2, "radius")) {
        b2CircleShape* circle = new b2CircleShape();
        circle->m_radius = std::max(NumberOr(L, 2, "radius", 0.0f) * fMetersPerPixel, kMinShapeRadius);
        shape.reset(circle);
    } else {
        const std::vector<b2Vec2> points = ReadPoints(L, 2, "shape", fMetersPerPixel, b2_maxPolygonVertices);
        b2PolygonShape* polygon = new b2PolygonShape();
        if (IsUsable(points) && polygon->Set(points.data(), (int)points.size())) {
            shape.reset(polygon);
        } else {
            delete polygon;
        }
    }
    int count = 0;
    // A non-finite angle has a NaN sine, so testing q.s is enough to reject it. The radius test is
    // there for circles, as raising to the minimum lets NaN and infinity through.
    if (shape && xf.p.IsValid() && std::isfinite(xf.q.s) && std::isfinite(shape->m_radius)) {
        count = fSystem->DestroyParticlesInShape(*shape, xf);
        fGeometryOutOfDate = true;
    }
    lua_pushinteger(L, count);
    return 1;
}

void ParticleSystemObject::ApplyForce(lua_State* L)
{
    if (!fSystem) {
        return;
    }
    const b2Vec2 force((float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3));
    if (!force.IsValid()) {
        return;
    }
    // Each particle gets the whole force and not a share of it: (1, 0) on 100 particles adds up to
    // 100. Arguments that are not numbers are read as 0.
    for (int i = 0; i < fSystem->GetParticleCount(); ++i) {
        fSystem->ParticleApplyForce(i, force);
    }
}

void ParticleSystemObject::ApplyLinearImpulse(lua_State* L)
{
    if (!fSystem) {
        return;
    }
    const b2Vec2 impulse((float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3));
    if (!impulse.IsValid()) {
        return;
    }
    // As with forces, the full impulse goes to each particle, so the total grows with their
    // number.
    for (int i = 0; i < fSystem->GetParticleCount(); ++i) {
        fSystem->ParticleApplyLinearImpulse(i, impulse);
    }
}

namespace {

struct ParticleHit {
    b2Vec2 point;
    b2Vec2 normal;
    float fraction;
};

// Leaves one new table on the stack. Only the point is a length and gets scaled; the normal is a
// direction and the fraction a ratio of the ray.
void PushParticleHit(lua_State* L, const ParticleHit& hit, float scale)
{
    lua_createtable(L, 0, 5);
    lua_pushnumber(L, hit.point.x * scale);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, hit.point.y * scale);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, hit.normal.x);
    lua_setfield(L, -2, "normalX");
    lua_pushnumber(L, hit.normal.y);
    lua_setfield(L, -2, "normalY");
    lua_pushnumber(L, hit.fraction);
    lua_setfield(L, -2, "fraction");
}

// Collects hits and steers the ray through its return value: 0 ends it, the fraction shortens it
// to the hit, and 1 lets it go on at full length.
class ParticleRayCallback : public MParticleRayCastCallback {
public:
    enum Behavior { kClosest, kAny, kUnsorted, kSorted };
    explicit ParticleRayCallback(Behavior behavior) : fBehavior(behavior) {}

    float ReportParticle(int, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        const ParticleHit hit = {point, normal, fraction};
        switch (fBehavior) {
        case kAny:
            fHits.assign(1, hit);
            return 0.0f;
        case kClosest:
            fHits.assign(1, hit);
            // Clipping means that a later report can only be nearer, so replacing the stored hit
            // leaves the closest one. After a hit at 0.6 one at 0.3 can still come and take its
            // place, but one at 0.8 cannot.
            return fraction;
        default:
            // Sorted and unsorted gather the same hits in the order of the reports; RayCast does
            // the sorting afterwards.
            fHits.push_back(hit);
            return 1.0f;
        }
    }

    Behavior fBehavior;
    std::vector<ParticleHit> fHits;
};

} // namespace

// The arguments are checked before the system, so wrong types raise an error even after the system
// is gone. No hit returns no value at all and not an empty table.
int ParticleSystemObject::RayCast(lua_State* L)
{
    for (int i = 2; i <= 5; ++i) {
        if (lua_type(L, i) != LUA_TNUMBER) {
            TavrinLuaError(L, "physics.rayCast() requires at least 4 parameters (number, number, number, number)");
            return 0;
        }
    }
    if (!fSystem) {
        return 0;
    }
    const b2Vec2 p1((float)lua_tonumber(L, 2) * fMetersPerPixel, (float)lua_tonumber(L, 3) * fMetersPerPixel);
    const b2Vec2 p2((float)lua_tonumber(L, 4) * fMetersPerPixel, (float)lua_tonumber(L, 5) * fMetersPerPixel);
    // A ray without length has no direction, and the negated comparison turns away a NaN length as
    // well.
    if (!p1.IsValid() || !p2.IsValid() || !((p2 - p1).LengthSquared() > 0.0f)) {
        return 0;
    }
    ParticleRayCallback::Behavior behavior = ParticleRayCallback::kClosest;
    // A missing or unknown behaviour name falls back to the closest hit.
    if (const char* name = lua_type(L, 6) == LUA_TSTRING ? lua_tostring(L, 6) : nullptr) {
        if (strcmp(name, "any") == 0) {
            behavior = ParticleRayCallback::kAny;
        } else if (strcmp(name, "unsorted") == 0) {
            behavior = ParticleRayCallback::kUnsorted;
        } else if (strcmp(name, "sorted") == 0) {
            behavior = ParticleRayCallback::kSorted;
        }
    }
    ParticleRayCallback callback(behavior);
    fSystem->RayCast(callback, p1, p2);
    if (callback.fHits.empty()) {
        return 0;
    }
    if (behavior == ParticleRayCallback::kSorted) {
        // A stable sort keeps hits with equal fractions in the order they were reported, so the
        // same scene gives the same list.
        std::stable_sort(callback.fHits.begin(), callback.fHits.end(),
                         [](const ParticleHit& a, const ParticleHit& b) { return a.fraction < b.fraction; });
    }
    // The result is an array whatever the behaviour, so closest and any give a list of one.
    lua_createtable(L, (int)callback.fHits.size(), 0);
    for (size_t i = 0; i < callback.fHits.size(); ++i) {
        PushParticleHit(L, callback.fHits[i], fPixelsPerMeter);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int ParticleSystemObject::QueryRegion(lua_State* L)
{
    for (int i = 2; i <= 5; ++i) {
        if (lua_type(L, i) != LUA_TNUMBER) {
            TavrinLuaError(L, "physics.queryRegion() requires 4 parameters (number, number, number, number)");
            return 0;
        }
    }
    if (!fSystem) {
        return 0;
    }
    b2AABB box;
    box.lowerBound.Set((float)lua_tonumber(L, 2) * fMetersPerPixel, (float)lua_tonumber(L, 3) * fMetersPerPixel);
    box.upperBound.Set((float)lua_tonumber(L, 4) * fMetersPerPixel, (float)lua_tonumber(L, 5) * fMetersPerPixel);
    std::vector<int> found;
    fSystem->QueryAABB(box, found);
    // An empty region returns no value, and hitProperties is then never looked at.
    if (found.empty()) {
        return 0;
    }
    // The changes of hitProperties: each pair only when one of its keys is a number.
    bool hasDelta = false, hasVelocity = false, hasDeltaVelocity = false;
    b2Vec2 delta(0.0f, 0.0f), velocity(0.0f, 0.0f), deltaVelocity(0.0f, 0.0f);
    if (lua_istable(L, 6)) {
        // One key is enough to use the pair, and the missing one counts as 0. At 32 pixels a
        // metre, velocityX = 32 alone sets the velocity to (1, 0) and so wipes out vertical
        // movement. A non-finite pair is skipped.
        auto pair = [&](const char* kx, const char* ky, b2Vec2& out) {
            const bool any = IsNumberField(L, 6, kx) || IsNumberField(L, 6, ky);
            out.Set(NumberOr(L, 6, kx, 0.0f) * fMetersPerPixel, NumberOr(L, 6, ky, 0.0f) * fMetersPerPixel);
            return any && out.IsValid();
        };
        hasDelta = pair("deltaX", "deltaY", delta);
        hasVelocity = pair("velocityX", "velocityY", velocity);
        hasDeltaVelocity = pair("deltaVelocityX", "deltaVelocityY", deltaVelocity);
    }
    // These point straight into the system's arrays. They stay valid through the loop because
    // nothing in it adds or removes particles.
    b2Vec2* positions = fSystem->GetPositions();
    b2Vec2* velocities = fSystem->GetVelocities();
    lua_createtable(L, (int)found.size(), 0);
    int n = 0;
    for (int index : found) {
        if (hasDelta) {
            positions[index] += delta;
        }
        if (hasVelocity) {
            velocities[index] = velocity;
        }
        // Comes after the velocity is set, so the two combine: at 32 pixels a metre, velocityX =
        // 64 with deltaVelocityX = 32 ends at 3 metres a second.
        if (hasDeltaVelocity) {
            velocities[index] += deltaVelocity;
        }
        lua_createtable(L, 0, 2);
        // Read after the change, so Lua gets the place the particle was moved to and not where it
        // was found.
        lua_pushnumber(L, positions[index].x * fPixelsPerMeter);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, positions[index].y * fPixelsPerMeter);
        lua_setfield(L, -2, "y");
        lua_rawseti(L, -2, ++n);
    }
    fGeometryOutOfDate = true;
    return 1;
}

} // namespace Vex
