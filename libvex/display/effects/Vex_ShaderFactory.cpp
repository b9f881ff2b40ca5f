/*
 * Builds effects on demand from Lua tables held in a private Lua state. Registry tables map
 * category and name to a stub function. BuildShader calls the stub: a kernel table becomes shader
 * programs and a cached prototype, a graph table becomes a tree of nodes built recursively through
 * the same lookup. Requests try the prototypes first and hand out clones. DefineEffect copies a
 * game's definition into the private state and adds a stub, so nothing is built until the effect
 * is requested. LoadDefaults has to succeed first, because resources are assembled from its shell
 * and fallback kernel sources.
 */
#include "Vex_ShaderFactory.h"

#include "Vex_Console.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_EmbeddedModules.h"
#include "Vex_Lua.h"
#include "Vex_Program.h"
#include "Vex_Shader.h"
#include "Vex_ShaderData.h"
#include "Vex_ShaderResource.h"
#include "Vex_Uniform.h"

#include "TavrinLibrary.h"
#include "TavrinLua.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

// --- Embedded chunks of the shell, the default kernel and the built-in kernels.
#define VEX_FILTER_EFFECTS(X)                                                                                      \
    X(bloom) X(blur) X(blurGaussian) X(blurHorizontal) X(blurVertical) X(blurGaussianLinear)                       \
    X(blurLinearHorizontal) X(blurLinearVertical) X(brightness) X(bulge) X(chromaKey) X(color)                    \
    X(colorChannelOffset) X(colorMatrix) X(colorPolynomial) X(contrast) X(crosshatch) X(crystallize)              \
    X(desaturate) X(dissolve) X(duotone) X(emboss) X(exposure) X(frostedGlass) X(grayscale) X(hue) X(invert)      \
    X(iris) X(levels) X(linearWipe) X(median) X(monotone) X(opTile) X(pixelate) X(polkaDots) X(posterize)         \
    X(radialWipe) X(saturate) X(scatter) X(sepia) X(sharpenLuminance) X(sobel) X(step) X(straighten) X(swirl)     \
    X(vignette) X(vignetteMask) X(water) X(wobble) X(woodCut) X(zoomBlur)
// Names such as color and hue stand in both the filter and the composite list, so the symbols
// generated from these lists carry the category as well as the name.
#define VEX_COMPOSITE_EFFECTS(X)                                                                                   \
    X(add) X(average) X(colorBurn) X(colorDodge) X(color) X(darken) X(difference) X(exclusion) X(glow)            \
    X(hardLight) X(hardMix) X(hue) X(lighten) X(linearLight) X(luminosity) X(multiply) X(negation) X(overlay)     \
    X(normalMapWith1DirLight) X(normalMapWith1PointLight) X(phoenix) X(pinLight) X(reflect) X(saturation)         \
    X(screen) X(softLight) X(subtract) X(vividLight) X(yuv420f)
#define VEX_GENERATOR_EFFECTS(X)                                                                                   \
    X(checkerboard) X(lenticularHalo) X(linearGradient) X(marchingAnts) X(perlinNoise) X(radialGradient)          \
    X(random) X(stripes) X(sunbeams)

// The filter blur becomes kernel_filter_blur_gl here, and its stub calls
// luaload_kernel_filter_blur_gl, so a new list entry needs an embedded chunk of exactly that name.
#define VEX_DECLARE_FILTER(n) VEX_DECLARE_EMBEDDED_MODULE(kernel_filter_##n##_gl)
#define VEX_DECLARE_COMPOSITE(n) VEX_DECLARE_EMBEDDED_MODULE(kernel_composite_##n##_gl)
#define VEX_DECLARE_GENERATOR(n) VEX_DECLARE_EMBEDDED_MODULE(kernel_generator_##n##_gl)
VEX_FILTER_EFFECTS(VEX_DECLARE_FILTER)
VEX_COMPOSITE_EFFECTS(VEX_DECLARE_COMPOSITE)
VEX_GENERATOR_EFFECTS(VEX_DECLARE_GENERATOR)
VEX_DECLARE_EMBEDDED_MODULE(shell_default_gl)
VEX_DECLARE_EMBEDDED_MODULE(kernel_default_gl)

namespace Vex {

namespace {

// Stubs: each runs its kernel's chunk and returns the kernel table.
#define VEX_STUB(category, n)                                                                                      \
    int Stub_##category##_##n(lua_State* L) { return Lua::OpenModule(L, luaload_kernel_##category##_##n##_gl); }
// For blur this yields Stub_filter_blur. A stub runs its chunk when called, so registering the
// lists loads no kernel.
#define VEX_FILTER_STUB(n) VEX_STUB(filter, n)
#define VEX_COMPOSITE_STUB(n) VEX_STUB(composite, n)
#define VEX_GENERATOR_STUB(n) VEX_STUB(generator, n)
VEX_FILTER_EFFECTS(VEX_FILTER_STUB)
VEX_COMPOSITE_EFFECTS(VEX_COMPOSITE_STUB)
VEX_GENERATOR_EFFECTS(VEX_GENERATOR_STUB)

#define VEX_FILTER_REG(n) {#n, Stub_filter_##n},
#define VEX_COMPOSITE_REG(n) {#n, Stub_composite_##n},
#define VEX_GENERATOR_REG(n) {#n, Stub_generator_##n},
const luaL_Reg kFilterStubs[] = {VEX_FILTER_EFFECTS(VEX_FILTER_REG){nullptr, nullptr}};
// The null pair ends the array; luaL_register stops there.
const luaL_Reg kCompositeStubs[] = {VEX_COMPOSITE_EFFECTS(VEX_COMPOSITE_REG){nullptr, nullptr}};
const luaL_Reg kGeneratorStubs[] = {VEX_GENERATOR_EFFECTS(VEX_GENERATOR_REG){nullptr, nullptr}};

// These arrays come from the same lists as the stubs, so a new entry is named and registered
// together. kListedComposites is written out by hand and does not follow.
#define VEX_NAME(n) #n,
const char* const kFilterNames[] = {VEX_FILTER_EFFECTS(VEX_NAME)};
const char* const kCompositeNames[] = {VEX_COMPOSITE_EFFECTS(VEX_NAME)};
const char* const kGeneratorNames[] = {VEX_GENERATOR_EFFECTS(VEX_NAME)};

// The names graphics.listEffects lists (and defineEffect refuses) for every category.
const char* const kListedComposites[] = {
    "color", "glow", "linearLight", "normalMapWith1DirLight", "normalMapWith1PointLight", "phoenix", "saturation"};

int OpenShell(lua_State* L)
{
    return Lua::OpenModule(L, luaload_shell_default_gl);
}

int OpenDefaultKernel(lua_State* L)
{
    return Lua::OpenModule(L, luaload_kernel_default_gl);
}

const char kPrototypeMetatable[] = "libvex/Display/Vex_ShaderFactory";
// Registry table that maps category, then effect name, to a small stub table. Graphs using the
// effect hold the same stub table, which is how UndefineEffect can pass them the saved definition.
const char kGraphStubs[] = "shaderFactory.stubs";

// Finalizer for the userdata boxes made by RegisterPrototype, each of which owns one Shader. The
// box is emptied after the delete, so a second run does nothing.
int FinalizePrototype(lua_State* L)
{
    Shader** box = static_cast<Shader**>(lua_touserdata(L, 1));
    if (box && *box) {
        delete *box;
        *box = nullptr;
    }
    return 0;
}

// Returns the custom definition and its local graph stubs.
int CustomKernelStub(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    return 2;
}

// The default category has no stubs and gives null. BuildShader checks for that; the other callers
// rule the category out beforehand.
const char* StubTableName(int category)
{
    switch (category) {
    case ShaderTypes::kCategoryFilter: return "tavrin.kernel.filter";
    case ShaderTypes::kCategoryComposite: return "tavrin.kernel.composite";
    case ShaderTypes::kCategoryGenerator: return "tavrin.kernel.generator";
    default: return nullptr;
    }
}

void DeleteShaderData(ShaderData* data)
{
    delete data;
}

// Wraps time at range: with range 2, a time of 7.5 becomes 1.5. The unnamed arguments keep the
// signature shared by the transform functions.
void Modulo(float* time, float range, float, float)
{
    *time = fmodf(*time, range);
}

void PingPong(float* time, float range, float, float)
{
    // Folds time over twice the range. With range 2, a time of 3 gives t = 3, which is past the
    // range and comes back as 1; a time of 5 gives t = 1 and is kept.
    const float t = fmodf(*time, 2.0f * range);
    *time = range < t ? 2.0f * range - t : t;
}

// Computes amplitude * sin(omega * time + shift). The shift is added after the scaling, so it is a
// phase in radians and not a delay in units of time.
void Sine(float* time, float amplitude, float omega, float shift)
{
    *time = amplitude * sinf(fmaf(omega, *time, shift));
}

// Restores the stack top when it goes.
class StackRestore {
public:
    // Whatever is pushed after construction is dropped on each return path, so a function cannot
    // leave a result on the stack above the height recorded here.
    explicit StackRestore(lua_State* L) : fL(L), fTop(lua_gettop(L)) {}
    ~StackRestore() { lua_settop(fL, fTop); }
    int Top() const { return fTop; }

private:
    lua_State* fL;
    int fTop;
};

std::string StringField(lua_State* L, int table, const char* key)
{
    lua_getfield(L, table, key);
    // lua_type is stricter than lua_isstring, which also accepts numbers; anything but a string
    // gives empty text. The characters are copied before the pop, because Lua may collect a string
    // that is no longer referenced.
    std::string value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

} // namespace

// ----------------------------------------------------------------------------
// Construction

ShaderFactory::ShaderFactory(Display* display, const ProgramHeader& header)
    : fAllocator(display ? display->GetAllocator() : nullptr),
      fDefaultShader(nullptr),
      fFrameShader(nullptr),
      fColorShader(nullptr),
      fL(Lua::New(1)),
      fDisplay(display),
      fShellProgram(nullptr),
      fDefaultKernelProgram(nullptr),
      fProgramHeader(header)
{
    ShaderResource::SetDataDeleter(DeleteShaderData);
    // Has to precede the first RegisterPrototype call, which looks this metatable up by name.
    // Without it the boxes would be collected without deleting their shaders.
    Lua::InitializeGCMetatable(fL, kPrototypeMetatable, FinalizePrototype);
    LoadDefaults();
    const luaL_Reg* lists[] = {kFilterStubs, kCompositeStubs, kGeneratorStubs};
    for (int category = ShaderTypes::kCategoryFilter; category <= ShaderTypes::kCategoryGenerator; ++category) {
        StackRestore restore(fL);
        PushRegistryTable(StubTableName(category));
        // Relies on the filter, composite and generator categories being numbered 1, 2 and 3, in
        // the order of lists. With a null library name, luaL_register fills the table on top of
        // the stack.
        luaL_register(fL, nullptr, lists[category - 1]);
    }
}

ShaderFactory::~ShaderFactory()
{
    delete fDefaultKernelProgram;
    fDefaultKernelProgram = nullptr;
    delete fShellProgram;
    fShellProgram = nullptr;
    // Closing the state collects every cached prototype.
    Lua::Delete(fL);
    fL = nullptr;
    // This is a clone or a separately built shader, not the cached prototype, so closing the Lua
    // state has not deleted it.
    delete fColorShader;
    fColorShader = nullptr;
    delete fDefaultShader;
    fDefaultShader = nullptr;
    delete fFrameShader;
    fFrameShader = nullptr;
}

// Pushes exactly one value, the named table, and creates it on first use. The table is duplicated
// before lua_setfield because that call pops the value it stores.
void ShaderFactory::PushRegistryTable(const char* name)
{
    lua_getfield(fL, LUA_REGISTRYINDEX, name);
    if (!lua_istable(fL, -1)) {
        lua_pop(fL, 1);
        lua_newtable(fL);
        lua_pushvalue(fL, -1);
        lua_setfield(fL, LUA_REGISTRYINDEX, name);
    }
}

// If either chunk fails or returns no table, the programs and default shaders stay null.
// NewResource then returns null, so no kernel effect can be built afterwards.
void ShaderFactory::LoadDefaults()
{
    StackRestore restore(fL);
    lua_pushcfunction(fL, OpenShell);
    if (Lua::DoCall(fL, 0, 1) != 0 || !lua_istable(fL, -1)) {
        return;
    }
    const int shell = lua_gettop(fL);
    lua_pushcfunction(fL, OpenDefaultKernel);
    if (Lua::DoCall(fL, 0, 1) != 0 || !lua_istable(fL, -1)) {
        return;
    }
    const int kernel = lua_gettop(fL);
    const std::string shellVertex = StringField(fL, shell, "vertex");
    const std::string shellFragment = StringField(fL, shell, "fragment");
    const std::string kernelVertex = StringField(fL, kernel, "vertex");
    const std::string kernelFragment = StringField(fL, kernel, "fragment");

    // These two programs serve as holders of source text, which NewResource reads back and joins
    // into the programs of each resource.
    fShellProgram = new Program(fAllocator);
    fShellProgram->SetVertexShaderSource(shellVertex.c_str());
    fShellProgram->SetFragmentShaderSource(shellFragment.c_str());
    fDefaultKernelProgram = new Program(fAllocator);
    fDefaultKernelProgram->SetVertexShaderSource(kernelVertex.c_str());
    fDefaultKernelProgram->SetFragmentShaderSource(kernelFragment.c_str());

    // Depends on both programs above, since NewResource returns null without them. The null
    // sources select the default kernel's own.
    SharedPtr<ShaderResource> resource = NewResource(ShaderTypes::kCategoryDefault, nullptr, nullptr, nullptr);
    fDefaultShader = new Shader(fAllocator, resource, nullptr);
    // The default kernel reads no vertex user data; its projective-mode
    // program reads the third texture coordinate.
    if (Program* program = resource.NotNull() ? resource->GetProgram(ShaderResource::kDefault) : nullptr) {
        program->SetReadsCompactVertices(true);
    }
    // The frame kernel reads its sampling box from the vertex user data, in
    // 65536ths: batched quads keep it in 16 bits when it is exact there.
    const std::string frameVertex = StringField(fL, kernel, "vertexFrame");
    const std::string frameFragment = StringField(fL, kernel, "fragmentFrame");
    SharedPtr<ShaderResource> frame
        = NewResource(ShaderTypes::kCategoryDefault, nullptr, frameVertex.c_str(), frameFragment.c_str());
    if (Program* program = frame.NotNull() ? frame->GetProgram(ShaderResource::kDefault) : nullptr) {
        program->SetVertexFormat(Program::kFrameVertices);
    }
    fFrameShader = new Shader(fAllocator, frame, nullptr);
}

// Joins shell and kernel into one source per stage, taking null as empty text. The shell's line
// count is stored as well, because the joined string no longer shows where the kernel begins.
Program* ShaderFactory::NewProgram(const char* shellVertex, const char* shellFragment, const char* kernelVertex,
    const char* kernelFragment, int mode)
{
    Program* program = new Program(fAllocator);
    const bool verbose = fDisplay && fDisplay->GetDefaults().IsShaderCompilerVerbose();
    program->SetCompilerVerbose(verbose);
    program->SetVertexShellNumLines(Program::CountLines(shellVertex));
    program->SetFragmentShellNumLines(Program::CountLines(shellFragment));
    std::string vertex = std::string(shellVertex ? shellVertex : "") + (kernelVertex ? kernelVertex : "");
    std::string fragment = std::string(shellFragment ? shellFragment : "") + (kernelFragment ? kernelFragment : "");
    program->SetVertexShaderSource(vertex.c_str());
    program->SetFragmentShaderSource(fragment.c_str());
    std::string header = Program::HeaderForLanguage(Program::kOpenGLES, fProgramHeader);
    // Both modes use the same source text; this define in the header is the one difference between
    // them, and shader code can test for it.
    if (mode == ShaderResource::kTexCoordZ) {
        header += "#define TEX_COORD_Z 1\n";
    }
    if (!header.empty()) {
        program->SetHeaderSource(header.c_str());
    }
    return program;
}

// Makes a resource with two programs from the same sources, one per mode. A kernel may supply a
// single stage: a null vertex or fragment source is replaced by the default kernel's.
SharedPtr<ShaderResource> ShaderFactory::NewResource(int category, const char* name, const char* kernelVertex,
    const char* kernelFragment)
{
    // Resources of the default category are nameless; LoadDefaults makes them.
    if (category == ShaderTypes::kCategoryDefault && name) {
        return SharedPtr<ShaderResource>();
    }
    if (!fShellProgram || !fDefaultKernelProgram) {
        return SharedPtr<ShaderResource>();
    }
    if (!kernelVertex) {
        kernelVertex = fDefaultKernelProgram->GetVertexShaderSource();
    }
    if (!kernelFragment) {
        kernelFragment = fDefaultKernelProgram->GetFragmentShaderSource();
    }
    const char* shellVertex = fShellProgram->GetVertexShaderSource();
    const char* shellFragment = fShellProgram->GetFragmentShaderSource();
    Program* program = NewProgram(shellVertex, shellFragment, kernelVertex, kernelFragment, ShaderResource::kDefault);
    SharedPtr<ShaderResource> resource(new ShaderResource(program, category, name));
    resource->SetProgram(ShaderResource::kTexCoordZ,
        NewProgram(shellVertex, shellFragment, kernelVertex, kernelFragment, ShaderResource::kTexCoordZ));
    return resource;
}

// ----------------------------------------------------------------------------
// Requests

Shader* ShaderFactory::GetColorShader()
{
    // Built on first use and then shared, with the factory as owner. A failed build leaves the
    // member null, so the next call tries again.
    if (!fColorShader) {
        Shader* prototype = FindPrototype(ShaderTypes::kCategoryFilter, "color", 0);
        fColorShader = prototype ? prototype->Clone(fAllocator) : BuildShader(ShaderTypes::kCategoryFilter, "color", 0);
    }
    return fColorShader;
}

Shader* ShaderFactory::FindOrLoad(const ShaderName& name)
{
    return FindOrLoadInCategory(name.category, name.name.c_str());
}

// Returns a new shader and never the cached prototype itself, or null for an unknown effect. The
// default category is turned away first, because FindPrototype would answer it with
// fDefaultShader.
Shader* ShaderFactory::FindOrLoadInCategory(int category, const char* name)
{
    if (category == ShaderTypes::kCategoryDefault) {
        return nullptr;
    }
    Shader* prototype = FindPrototype(category, name, 0);
    if (prototype) {
        return prototype->Clone(fAllocator);
    }
    return name ? BuildShader(category, name, 0) : nullptr;
}

// Looks up without building; the pointer returned stays owned by the factory. Effects defined by a
// graph are not found here, because BuildShader registers prototypes for kernels alone and
// rebuilds a graph at each request. localStubs is a stack index in fL, where 0 can mean none
// because Lua's indices start at 1.
Shader* ShaderFactory::FindPrototype(int category, const char* name, int localStubs)
{
    if (category == ShaderTypes::kCategoryDefault) {
        return fDefaultShader;
    }
    const char* categoryName = ShaderTypes::StringForCategory(category);
    if (!categoryName || !name) {
        return nullptr;
    }
    StackRestore restore(fL);
    // A stub table gets its kernel field from UndefineEffect. If the field is there, the cache may
    // by now hold another effect of the same name and must not be used for this graph.
    if (localStubs) {
        lua_getfield(fL, localStubs, categoryName);
        if (lua_istable(fL, -1)) {
            lua_getfield(fL, -1, name);
            if (lua_istable(fL, -1)) {
                lua_getfield(fL, -1, "kernel");
                if (lua_iscfunction(fL, -1)) {
                    // Undefined since: the graph builds the node from its saved definition.
                    return nullptr;
                }
            }
        }
        lua_settop(fL, restore.Top());
    }
    lua_getfield(fL, LUA_REGISTRYINDEX, categoryName);
    if (!lua_istable(fL, -1)) {
        return nullptr;
    }
    lua_getfield(fL, -1, name);
    // A name that is not cached leaves nil on the stack, for which lua_touserdata returns null.
    Shader** box = static_cast<Shader**>(lua_touserdata(fL, -1));
    return box ? *box : nullptr;
}

// Runs the effect's stub and turns the table it returns into a shader. A kernel leaves a prototype
// in the cache and the result is a clone of it; a graph returns its freshly built root. Null means
// that the effect is unknown, its chunk failed or a part could not be built.
Shader* ShaderFactory::BuildShader(int category, const char* name, int localStubs)
{
    const char* stubTableName = StubTableName(category);
    if (!stubTableName || !name) {
        return nullptr;
    }
    const std::string key = std::string(ShaderTypes::StringForCategory(category)) + "." + name;
    // fBuilding lists the effects under construction up the call chain, since BuildGraph comes
    // back here for its nodes. If the graph of filter.custom.a uses filter.custom.b, whose graph
    // uses filter.custom.a, the third call finds its key in the list and ends what would be
    // endless recursion.
    for (const std::string& building : fBuilding) {
        if (building == key) {
            TavrinLog("ERROR: The graph of effect (%s) uses the effect itself.\n", key.c_str());
            return nullptr;
        }
    }
    StackRestore restore(fL);
    bool haveStub = false;
    // The stub saved for an undefined effect goes before the registry's. When found, it is left on
    // top of the stack for the call below; otherwise the partial lookup is dropped.
    if (localStubs) {
        lua_getfield(fL, localStubs, ShaderTypes::StringForCategory(category));
        if (lua_istable(fL, -1)) {
            lua_getfield(fL, -1, name);
            if (lua_istable(fL, -1)) {
                lua_getfield(fL, -1, "kernel");
                haveStub = lua_iscfunction(fL, -1) != 0;
            }
        }
        if (!haveStub) {
            lua_settop(fL, restore.Top());
        }
    }
    if (!haveStub) {
        lua_getfield(fL, LUA_REGISTRYINDEX, stubTableName);
        if (!lua_istable(fL, -1)) {
            return nullptr;
        }
        lua_getfield(fL, -1, name);
        if (!lua_iscfunction(fL, -1)) {
            return nullptr;
        }
    }
    // Two results are requested because a custom stub returns its definition and its local stubs.
    // The indices below count on both slots, the second being nil when a stub returns one value.
    if (Lua::DoCall(fL, 0, 2) != 0) {
        return nullptr;
    }
    const int kernel = lua_gettop(fL) - 1;
    const int locals = lua_istable(fL, kernel + 1) ? kernel + 1 : 0;
    if (!lua_istable(fL, kernel)) {
        return nullptr;
    }
    // Added after the last early return, so the pop_back at the end matches it.
    fBuilding.push_back(key);
    Shader* result = nullptr;
    lua_getfield(fL, kernel, "graph");
    if (lua_istable(fL, -1)) {
        result = BuildGraph(lua_gettop(fL), locals, key.c_str());
    } else {
        lua_getfield(fL, kernel, "vertex");
        lua_getfield(fL, kernel, "fragment");
        // Both strings remain on the stack while these pointers are in use, which keeps Lua from
        // collecting them. A missing stage stays null and NewResource fills it in.
        const char* vertex = lua_type(fL, -2) == LUA_TSTRING ? lua_tostring(fL, -2) : nullptr;
        const char* fragment = lua_type(fL, -1) == LUA_TSTRING ? lua_tostring(fL, -1) : nullptr;
        SharedPtr<ShaderResource> resource = NewResource(category, name, vertex, fragment);
        if (resource.NotNull()) {
            // Has to be set before RegisterPrototype, which reads UsesTime to decide whether to
            // look for a time transform.
            lua_getfield(fL, kernel, "isTimeDependent");
            resource->SetUsesTime(lua_toboolean(fL, -1) != 0);
            // Only the built-in kernels' word is taken for how they sample
            // (custom effects are named "group.name").
            lua_getfield(fL, kernel, "samplesTexelCenters");
            resource->SetSamplesTexelCenters(lua_toboolean(fL, -1) != 0 && !std::strchr(name, '.'));
            Shader* prototype = RegisterPrototype(kernel, resource);
            result = prototype ? prototype->Clone(fAllocator) : nullptr;
        }
    }
    fBuilding.pop_back();
    return result;
}

// Reads the kernel's parameters into the resource's default data, then caches a prototype that
// holds its own clone of them. The resource must have a name, since it becomes the key in the
// cache.
Shader* ShaderFactory::RegisterPrototype(int kernel, const SharedPtr<ShaderResource>& resource)
{
    ShaderData* defaults = new ShaderData(WeakPtr<ShaderResource>(resource));
    resource->SetDefaultData(defaults);
    if (resource->UsesTime()) {
        ReadTimeTransform(kernel, *resource);
    }
    // A vertexData table, even an empty one, makes the effect a per-vertex one, and uniformData is
    // then ignored after the error is logged. An effect with neither table counts as a uniform
    // effect with empty slots.
    const bool perVertex = ReadVertexData(kernel, *resource);
    lua_getfield(fL, kernel, "uniformData");
    const bool hasUniforms = lua_istable(fL, -1);
    lua_pop(fL, 1);
    if (perVertex && hasUniforms) {
        TavrinLog("ERROR: Shader (%s) for category (%s) has BOTH vertexData and uniformData, which are mutually "
                  "exclusive.\n",
            resource->GetName() ? resource->GetName() : "", ShaderTypes::StringForCategory(resource->GetCategory()));
    }
    if (!perVertex) {
        ReadUniformData(kernel, *resource);
    }
    // Has to come before the Clone call below: ShaderData::Clone asks the resource which kind of
    // values to copy, so a late call could lose the defaults.
    resource->SetUsesUniforms(!perVertex);

    Shader* prototype = new ShaderComposite(fAllocator, resource, defaults->Clone(fAllocator));
    const char* categoryName = ShaderTypes::StringForCategory(resource->GetCategory());
    PushRegistryTable(categoryName);
    // The box owns the prototype. Once its table entry is cleared or replaced, the garbage
    // collector may delete the shader, so the pointer returned should be used at once and not
    // kept.
    Shader** box = static_cast<Shader**>(lua_newuserdata(fL, sizeof(Shader*)));
    *box = prototype;
    luaL_getmetatable(fL, kPrototypeMetatable);
    lua_setmetatable(fL, -2);
    lua_setfield(fL, -2, resource->GetName());
    lua_pop(fL, 1);
    return prototype;
}

// Calls read with the stack index of each table in the list and with its slot. Other elements are
// skipped, a missing index counts as 0, and 5 is clamped to 3. The result tells whether the list
// exists, even if it is empty.
bool ShaderFactory::ForEachParameter(int kernel, const char* key, const std::function<void(int, int)>& read)
{
    StackRestore restore(fL);
    lua_getfield(fL, kernel, key);
    if (!lua_istable(fL, -1)) {
        return false;
    }
    const int list = lua_gettop(fL);
    const int n = (int)lua_objlen(fL, list);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(fL, list, i);
        if (lua_istable(fL, -1)) {
            const int element = lua_gettop(fL);
            lua_getfield(fL, element, "index");
            const int index = (int)lua_tointeger(fL, -1);
            read(element, index < 0 ? 0 : (index > 3 ? 3 : index));
        }
        // Drops whatever the callback pushed, so callbacks need not balance the stack.
        lua_settop(fL, list);
    }
    return true;
}

bool ShaderFactory::ReadVertexData(int kernel, ShaderResource& resource)
{
    return ForEachParameter(kernel, "vertexData", [&](int element, int index) {
        lua_getfield(fL, element, "name");
        if (lua_type(fL, -1) == LUA_TSTRING) {
            resource.VertexDataMap()[lua_tostring(fL, -1)] = index;
        }
        lua_getfield(fL, element, "default");
        // A parameter without a default gets 0, which is what lua_tonumber returns for nil.
        resource.GetDefaultData()->SetVertexData(index, (float)lua_tonumber(fL, -1));
    });
}

void ShaderFactory::ReadUniformData(int kernel, ShaderResource& resource)
{
    ForEachParameter(kernel, "uniformData", [&](int element, int index) {
        lua_getfield(fL, element, "type");
        const int type = Uniform::DataTypeForString(lua_type(fL, -1) == LUA_TSTRING ? lua_tostring(fL, -1) : nullptr);
        lua_getfield(fL, element, "name");
        if (lua_type(fL, -1) == LUA_TSTRING) {
            resource.UniformDataMaps()[lua_tostring(fL, -1)] = ShaderResource::UniformDataMap{index, type};
        }
        ShaderData* defaults = resource.GetDefaultData();
        // Has to run before SetUniform, which ignores an empty slot.
        defaults->InitializeUniform(fAllocator, index, type);
        lua_getfield(fL, element, "default");
        defaults->SetUniform(fL, -1, index);
    });
}

// Accepts a Lua number. A missing value gives the default silently; anything else, even a numeric
// string, gives it with a warning. The value is popped after the warning, which still needs its
// type.
float ShaderFactory::ReadTimeTransformParameter(int table, const char* name, const char* func, float defaultValue)
{
    lua_getfield(fL, table, name);
    float value = defaultValue;
    if (lua_type(fL, -1) == LUA_TNUMBER) {
        value = (float)lua_tonumber(fL, -1);
    } else if (!lua_isnil(fL, -1)) {
        TavrinLuaWarning(fL,
            "graphics.defineEffect() ignoring invalid '%s' parameter for %s time transform (expected number but got "
            "%s)",
            name, func, luaL_typename(fL, -1));
    }
    lua_pop(fL, 1);
    return value;
}

// The transform is optional: without a timeTransform table or a string in func, the resource is
// left as it is and nothing is reported. A bad parameter is replaced by its default, while an
// unknown func gives no transform at all.
void ShaderFactory::ReadTimeTransform(int kernel, ShaderResource& resource)
{
    StackRestore restore(fL);
    lua_getfield(fL, kernel, "timeTransform");
    if (!lua_istable(fL, -1)) {
        return;
    }
    const int table = lua_gettop(fL);
    lua_getfield(fL, table, "func");
    if (lua_type(fL, -1) != LUA_TSTRING) {
        return;
    }
    const std::string func = lua_tostring(fL, -1);
    const char* kInvalid = "graphics.defineEffect() ignoring invalid '%s' parameter for %s time transform (must be "
                           "positive number)";
    TimeTransform* transform = nullptr;
    if (func == "modulo" || func == "pingpong") {
        float range = ReadTimeTransformParameter(table, "range", func.c_str(), 1.0f);
        // A range of 0 would make fmodf return NaN in both functions.
        if (range <= 0.0f) {
            TavrinLuaWarning(fL, kInvalid, "range", func.c_str());
            range = 1.0f;
        }
        transform = new TimeTransform();
        transform->func = func == "modulo" ? Modulo : PingPong;
        transform->arg1 = range;
    } else if (func == "sine") {
        const float amplitude = ReadTimeTransformParameter(table, "amplitude", func.c_str(), 1.0f);
        float period = ReadTimeTransformParameter(table, "period", func.c_str(), 6.2831855f);
        const float shift = ReadTimeTransformParameter(table, "shift", func.c_str(), 0.0f);
        if (period <= 0.0f) {
            TavrinLuaWarning(fL, kInvalid, "period", func.c_str());
            period = 6.2831855f;
        }
        transform = new TimeTransform();
        transform->func = Sine;
        transform->arg1 = amplitude;
        // Turns the period into an angular frequency: a period of 2 gives omega = pi, so the sine
        // repeats whenever time grows by 2. The check above keeps the divisor above zero.
        transform->arg2 = (float)(2.0 * M_PI / (double)period);
        transform->arg3 = shift;
    } else {
        TavrinLuaWarning(fL, "graphics.defineEffect() ignoring unknown %s time transform", func.c_str());
        return;
    }
    transform->cachedResult = 0.0f;
    transform->cachedTimestamp = 0xFFFFFFFFu;
    resource.SetTimeTransform(transform);
}

// ----------------------------------------------------------------------------
// Graphs

namespace {

// One node as read from the Lua table. A missing field is empty text, and an empty input is left
// unconnected.
struct GraphNode {
    std::string effect;
    std::string input1;
    std::string input2;
};

// Used as inputs, these two names need no entry in the graph's nodes table.
bool IsInputName(const std::string& name)
{
    return name == "paint1" || name == "paint2";
}

} // namespace

// Copies the graph table, checks it, builds the nodes that the output reaches, then builds the
// output node and connects them all. The output stays a plain pointer because the caller receives
// it. The other nodes sit in a table of SharedPtr that ends with this function, and live on
// through the pointers given to SetInput.
Shader* ShaderFactory::BuildGraph(int graph, int localStubs, const char* effectName)
{
    StackRestore restore(fL);
    // A snapshot of the graph table: node name -> effect and inputs.
    std::map<std::string, GraphNode> nodes;
    lua_getfield(fL, graph, "nodes");
    const int nodesIndex = lua_gettop(fL);
    if (lua_istable(fL, nodesIndex)) {
        lua_pushnil(fL);
        while (lua_next(fL, nodesIndex)) {
            // The key's type is tested first because lua_tostring converts a number key in place,
            // which would confuse lua_next.
            if (lua_type(fL, -2) == LUA_TSTRING && lua_istable(fL, -1)) {
                const int node = lua_gettop(fL);
                GraphNode& entry = nodes[lua_tostring(fL, -2)];
                entry.effect = StringField(fL, node, "effect");
                entry.input1 = StringField(fL, node, "input1");
                entry.input2 = StringField(fL, node, "input2");
            }
            lua_pop(fL, 1);
        }
    }
    const std::string output = StringField(fL, graph, "output");

    auto fail = [&](const char* why, const std::string& node) -> Shader* {
        TavrinLog("ERROR: Could not build the graph of effect (%s): %s (%s).\n", effectName, why, node.c_str());
        return nullptr;
    };
    if (nodes.find(output) == nodes.end()) {
        return fail("its output names no node", output);
    }

    // Every node the output reaches must exist, and no node may feed itself.
    std::set<std::string> visiting;
    std::set<std::string> checked;
    std::string bad;
    const char* why = nullptr;
    // Walks depth first: visiting holds the path from the output, checked the nodes already
    // passed. If a takes b and b takes a, the walk inserts a, then b, and inserting a again fails.
    // A node shared by two others has left the path when it is met the second time, so it passes.
    // Nodes that the output does not reach are not looked at.
    std::function<bool(const std::string&)> check = [&](const std::string& name) -> bool {
        if (IsInputName(name) || checked.count(name)) {
            return true;
        }
        auto it = nodes.find(name);
        if (it == nodes.end()) {
            bad = name;
            why = "an input names no node";
            return false;
        }
        if (!visiting.insert(name).second) {
            bad = name;
            why = "its nodes feed each other in a cycle";
            return false;
        }
        for (const std::string* input : {&it->second.input1, &it->second.input2}) {
            if (!input->empty() && !check(*input)) {
                return false;
            }
        }
        visiting.erase(name);
        checked.insert(name);
        return true;
    };
    if (!check(output)) {
        return fail(why, bad);
    }

    // Uses the same lookup as an outside request, but with the definition's local stubs, so the
    // graph can still build an effect that was undefined after the graph was defined.
    auto buildNode = [&](const std::string& name) -> Shader* {
        const ShaderName effect(nodes[name].effect.c_str());
        if (effect.category == ShaderTypes::kCategoryDefault) {
            return nullptr;
        }
        Shader* prototype = FindPrototype(effect.category, effect.name.c_str(), localStubs);
        return prototype ? prototype->Clone(fAllocator) : BuildShader(effect.category, effect.name.c_str(), localStubs);
    };

    std::map<std::string, SharedPtr<Shader>> table;
    // Builds the inputs of a node before the node itself; the recursion ends because check has
    // ruled out cycles. For the output, called with isChild false, just the inputs are built. A
    // node feeding several others is created once.
    std::function<bool(const std::string&, bool)> build = [&](const std::string& name, bool isChild) -> bool {
        if (IsInputName(name)) {
            // Meeting the same input name again replaces its table entry. Connections are made
            // afterwards, so they all use the final one.
            ShaderProxy* proxy = new ShaderProxy(fAllocator);
            proxy->SetTarget(SharedPtr<Shader>(new ShaderInput(fAllocator, 0, name.c_str())));
            table[name] = SharedPtr<Shader>(proxy);
            return true;
        }
        const GraphNode node = nodes[name];
        for (const std::string* input : {&node.input1, &node.input2}) {
            if (!input->empty() && !build(*input, true)) {
                return false;
            }
        }
        if (isChild) {
            if (table.count(name)) {
                return true;
            }
            Shader* shader = buildNode(name);
            if (!shader) {
                bad = name;
                return false;
            }
            table[name] = SharedPtr<Shader>(shader);
        }
        return true;
    };
    if (!build(output, false)) {
        return fail("a node's effect cannot be built", bad);
    }
    Shader* root = buildNode(output);
    // The connections below need a ShaderComposite. The cast also gives null for a null root, so a
    // failed build and an unsuitable type end the same way.
    ShaderComposite* composite = dynamic_cast<ShaderComposite*>(root);
    if (!composite) {
        delete root;
        return fail("the output node's effect cannot be built", output);
    }

    // Connects the nodes once they all exist. Those the output does not reach have no table entry
    // and are skipped. AddNamedShader takes a plain pointer to a shader that SetInput has just
    // received as a SharedPtr.
    for (const auto& entry : nodes) {
        const std::string& name = entry.first;
        Shader* target = name == output ? root : (table.count(name) ? table[name].Get() : nullptr);
        ShaderComposite* node = dynamic_cast<ShaderComposite*>(target);
        if (!node) {
            continue;
        }
        const std::string* inputs[2] = {&entry.second.input1, &entry.second.input2};
        for (int i = 0; i < 2; ++i) {
            auto it = inputs[i]->empty() ? table.end() : table.find(*inputs[i]);
            if (it != table.end()) {
                node->SetInput(i, it->second);
                composite->AddNamedShader(inputs[i]->c_str(), it->second.Get());
            }
        }
    }
    composite->AddNamedShader(output.c_str(), composite);
    // Comes after the connections, because on a root SetInput redirects the graph's paint inputs
    // instead of setting the node's own.
    composite->SetRoot();
    return composite;
}

// ----------------------------------------------------------------------------
// Custom effects

void ShaderFactory::PrepareGraphStubs(int graph)
{
    // The function leaves exactly one value on the stack: the local stubs, keyed by category and
    // then name, or nil when no node needs a stub. DefineEffect binds that value to the effect's
    // stub function.
    lua_newtable(fL);
    const int locals = lua_gettop(fL);
    bool any = false;
    lua_getfield(fL, graph, "nodes");
    const int nodes = lua_gettop(fL);
    if (lua_istable(fL, nodes)) {
        lua_pushnil(fL);
        while (lua_next(fL, nodes)) {
            // During the loop lua_next keeps the key at nodes + 1 and the value at nodes + 2.
            const int node = nodes + 2;
            const std::string effectString = lua_istable(fL, node) ? StringField(fL, node, "effect") : "";
            const ShaderName effect(effectString.c_str());
            const char* categoryName = ShaderTypes::StringForCategory(effect.category);
            if (effect.category != ShaderTypes::kCategoryDefault && !IsBuiltIn(effect.category, effect.name.c_str())) {
                any = true;
                PushRegistryTable(kGraphStubs);
                const int stubs = lua_gettop(fL);
                const int tables[2] = {stubs, locals};
                // Gives both tables a subtable for the category. Each pass leaves its subtable on
                // the stack, the global one at stubs + 1 and the local one at stubs + 2, as the
                // indices below expect.
                for (int t : tables) {
                    lua_getfield(fL, t, categoryName);
                    if (!lua_istable(fL, -1)) {
                        lua_pop(fL, 1);
                        lua_newtable(fL);
                        lua_pushvalue(fL, -1);
                        lua_setfield(fL, t, categoryName);
                    }
                }
                const int globalCategory = stubs + 1;
                const int localCategory = stubs + 2;
                // One stub table shared by both, so an undefine reaches the graph.
                lua_getfield(fL, globalCategory, effect.name.c_str());
                if (!lua_istable(fL, -1)) {
                    lua_pop(fL, 1);
                    lua_newtable(fL);
                    lua_pushvalue(fL, -1);
                    lua_setfield(fL, globalCategory, effect.name.c_str());
                }
                lua_setfield(fL, localCategory, effect.name.c_str());
            }
            // Cuts the stack back to the key, which lua_next needs to find the following entry.
            lua_settop(fL, nodes + 1);
        }
    }
    lua_settop(fL, locals);
    if (!any) {
        lua_pop(fL, 1);
        lua_pushnil(fL);
    }
}

// Reads the definition from the caller's state L and keeps a copy in fL. Since nothing is built
// here, a faulty graph or kernel shows at the first request, not in this function's result.
bool ShaderFactory::DefineEffect(lua_State* L, int index)
{
    index = Lua::Normalize(L, index);
    if (!lua_istable(L, index)) {
        TavrinLog("ERROR: Could not create custom effect. The definition must be a table\n");
        return false;
    }
    const int top = lua_gettop(L);
    lua_getfield(L, index, "category");
    const int category = ShaderTypes::CategoryForString(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr);
    lua_getfield(L, index, "group");
    lua_getfield(L, index, "name");
    const bool hasName = lua_type(L, -1) == LUA_TSTRING;
    const std::string group = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "custom";
    const std::string name = hasName ? lua_tostring(L, -1) : "";
    lua_settop(L, top);
    if (category == ShaderTypes::kCategoryDefault) {
        TavrinLog("ERROR: Could not create custom effect. The 'category' property is missing\n");
        return false;
    }
    if (!hasName) {
        TavrinLog("ERROR: Could not create custom effect. The 'name' property is missing\n");
        return false;
    }
    // Without a group, the name fade becomes custom.fade. BuildShader relies on the dot to tell
    // custom kernels from built-in ones.
    const std::string key = group + "." + name;
    const char* categoryName = ShaderTypes::StringForCategory(category);
    if (FindPrototype(category, key.c_str(), 0) || IsBuiltIn(category, key.c_str())) {
        TavrinLog("ERROR: Could not create custom effect. An effect (%s) for category (%s) already exists!\n",
            key.c_str(), categoryName);
        return false;
    }

    StackRestore restore(fL);
    PushRegistryTable(StubTableName(category));
    const int stubs = lua_gettop(fL);
    // A value cannot be shared between two separate Lua states, so the table is copied across. The
    // copy's name is then replaced by the full key.
    Lua::CopyTable(fL, L, index);
    const int copy = lua_gettop(fL);
    lua_pushstring(fL, key.c_str());
    lua_setfield(fL, copy, "name");
    lua_getfield(fL, copy, "graph");
    if (lua_istable(fL, -1)) {
        PrepareGraphStubs(lua_gettop(fL));
        // Takes out the graph table beneath the new stubs, so that the copy and the stubs lie side
        // by side as the closure's two upvalues.
        lua_remove(fL, -2);
    } else {
        lua_pop(fL, 1);
        lua_pushnil(fL);
    }
    // Upvalues: the copy and the local stubs.
    lua_pushcclosure(fL, CustomKernelStub, 2);
    lua_setfield(fL, stubs, key.c_str());
    return true;
}

// Drops the cached prototype and, if graphs were defined with this effect as a node, saves its
// stub for them.
bool ShaderFactory::UndefineEffect(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING) {
        TavrinLog("ERROR: Could not undefine custom effect: name is not a string\n");
        return false;
    }
    const char* effect = lua_tostring(L, index);
    const ShaderName parsed(effect);
    if (parsed.category == ShaderTypes::kCategoryDefault) {
        TavrinLog("ERROR: Could not undefine custom effect (%s): bad category\n", effect);
        return false;
    }
    const char* name = parsed.name.c_str();
    if (IsBuiltIn(parsed.category, name)) {
        TavrinLog("ERROR: Could not undefine built-in effect (%s)\n", name);
        return false;
    }
    StackRestore restore(fL);
    const char* categoryName = ShaderTypes::StringForCategory(parsed.category);
    lua_getfield(fL, LUA_REGISTRYINDEX, StubTableName(parsed.category));
    if (lua_istable(fL, -1)) {
        lua_getfield(fL, -1, name);
    } else {
        lua_pushnil(fL);
    }
    // Both branches leave one value here, the stub or nil, so a single test covers a missing table
    // and a missing name.
    const int stub = lua_gettop(fL);
    if (!lua_toboolean(fL, stub)) {
        TavrinLog("ERROR: Could not undefine custom effect (%s): not found\n", name);
        return false;
    }
    lua_getfield(fL, LUA_REGISTRYINDEX, categoryName);
    if (lua_istable(fL, -1)) {
        // The box loses its reference here, and the shader is deleted when the garbage collector
        // finalizes it, not at once.
        lua_pushnil(fL);
        lua_setfield(fL, -2, name);
    }
    lua_getfield(fL, LUA_REGISTRYINDEX, kGraphStubs);
    if (lua_istable(fL, -1)) {
        lua_getfield(fL, -1, categoryName);
        if (lua_istable(fL, -1)) {
            const int category = lua_gettop(fL);
            lua_getfield(fL, category, name);
            if (lua_istable(fL, -1)) {
                // Graphs holding this stub table now find a kernel in it and build the node from
                // there. Removing the table from the global one means that a graph defined later
                // gets a new, empty stub table for whatever effect then bears the name.
                lua_pushvalue(fL, stub);
                lua_setfield(fL, -2, "kernel");
                lua_pushnil(fL);
                lua_setfield(fL, category, name);
            }
        }
    }
    return true;
}

// The list is built in L while cached names are read from fL, so they pass through C++ strings. n
// runs on across the loops and leaves no gaps. The table stays on L's stack on the early returns
// too.
void ShaderFactory::ListEffects(lua_State* L, int category)
{
    lua_newtable(L);
    const int list = lua_gettop(L);
    int n = 0;
    const char* categoryName = ShaderTypes::StringForCategory(category);
    if (category >= ShaderTypes::kCategoryFilter && category <= ShaderTypes::kCategoryGenerator) {
        for (const char* name : kFilterNames) {
            lua_pushstring(L, name);
            lua_rawseti(L, list, ++n);
        }
        for (const char* name : kListedComposites) {
            lua_pushstring(L, name);
            lua_rawseti(L, list, ++n);
        }
        for (const char* name : kGeneratorNames) {
            lua_pushstring(L, name);
            lua_rawseti(L, list, ++n);
        }
    }
    if (!categoryName) {
        return;
    }
    StackRestore restore(fL);
    lua_getfield(fL, LUA_REGISTRYINDEX, categoryName);
    if (!lua_istable(fL, -1)) {
        return;
    }
    // The cache's keys in a stable order.
    std::set<std::string> names;
    lua_pushnil(fL);
    while (lua_next(fL, -2)) {
        if (lua_type(fL, -2) == LUA_TSTRING) {
            names.insert(lua_tostring(fL, -2));
        }
        lua_pop(fL, 1);
    }
    for (const std::string& name : names) {
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, list, ++n);
    }
}

// The category merely has to be one of the three; the name is then compared with all the lists, so
// blur counts as built in for generators too.
bool ShaderFactory::IsBuiltIn(int category, const char* name)
{
    if (!name || category < ShaderTypes::kCategoryFilter || category > ShaderTypes::kCategoryGenerator) {
        return false;
    }
    for (const char* n : kFilterNames) {
        if (std::strcmp(n, name) == 0) {
            return true;
        }
    }
    for (const char* n : kListedComposites) {
        if (std::strcmp(n, name) == 0) {
            return true;
        }
    }
    for (const char* n : kGeneratorNames) {
        if (std::strcmp(n, name) == 0) {
            return true;
        }
    }
    return false;
}

// Gives the full list of one category, including composites absent from kListedComposites. The
// array is static and must not be freed; any other category gives null and a count of 0.
const char* const* ShaderFactory::BuiltInEffects(int category, int& count)
{
    switch (category) {
    case ShaderTypes::kCategoryFilter:
        count = (int)(sizeof kFilterNames / sizeof kFilterNames[0]);
        return kFilterNames;
    case ShaderTypes::kCategoryComposite:
        count = (int)(sizeof kCompositeNames / sizeof kCompositeNames[0]);
        return kCompositeNames;
    case ShaderTypes::kCategoryGenerator:
        count = (int)(sizeof kGeneratorNames / sizeof kGeneratorNames[0]);
        return kGeneratorNames;
    default: count = 0; return nullptr;
    }
}

} // namespace Vex
