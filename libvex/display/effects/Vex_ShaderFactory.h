// Every effect definition of a display: the built-in kernels (embedded
// chunks run on first use), the custom effects games define with
// graphics.defineEffect, and the default and colour shaders of paints without
// an effect. Definitions live in the factory's own Lua state; each effect
// becomes a shader resource and a prototype shader that is cached and cloned
// for every paint that asks for it. Graph effects are assembled from their
// nodes' shaders on every request.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Program.h"
#include "Vex_SharedPtr.h"
#include "Vex_ShaderTypes.h"

#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class Display;
class Program;
class Shader;
class ShaderComposite;
class ShaderResource;

class ShaderFactory {
public:
    // display may be null (no compiler-verbose default, no allocator).
    ShaderFactory(Display* display, const ProgramHeader& header);
    ~ShaderFactory();

    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    // Shell and default kernel; used by textured paints without an effect.
    Shader* GetDefaultShader() const { return fDefaultShader; }
    // The default kernel sampling inside the box of the vertex user data;
    // used by image-sheet paints without an effect.
    Shader* GetFrameShader() const { return fFrameShader; }
    // The built-in "filter.color", made on first request.
    Shader* GetColorShader();

    // A new instance the caller owns, or null.
    Shader* FindOrLoad(const ShaderName& name);
    Shader* FindOrLoadInCategory(int category, const char* name);

    // The bodies of graphics.defineEffect, graphics.undefineEffect and
    // graphics.listEffects (which leaves its table on the stack of L).
    bool DefineEffect(lua_State* L, int index);
    bool UndefineEffect(lua_State* L, int index);
    void ListEffects(lua_State* L, int category);

    // One of the 67 listed built-in names, for categories 1 to 3.
    static bool IsBuiltIn(int category, const char* name);
    // The built-in effects of a category, in the order of their stub lists.
    static const char* const* BuiltInEffects(int category, int& count);

    lua_State* GetL() const { return fL; }

private:
    Program* NewProgram(const char* shellVertex, const char* shellFragment, const char* kernelVertex,
        const char* kernelFragment, int mode);
    SharedPtr<ShaderResource> NewResource(int category, const char* name, const char* kernelVertex,
        const char* kernelFragment);
    void LoadDefaults();
    Shader* FindPrototype(int category, const char* name, int localStubs);
    Shader* BuildShader(int category, const char* name, int localStubs);
    Shader* BuildGraph(int graphIndex, int localStubs, const char* effectName);
    Shader* RegisterPrototype(int kernelIndex, const SharedPtr<ShaderResource>& resource);
    // Calls read(element index, slot 0..3) for each table of kernel[key];
    // false when kernel[key] is not a table.
    bool ForEachParameter(int kernelIndex, const char* key, const std::function<void(int, int)>& read);
    bool ReadVertexData(int kernelIndex, ShaderResource& resource);
    void ReadUniformData(int kernelIndex, ShaderResource& resource);
    void ReadTimeTransform(int kernelIndex, ShaderResource& resource);
    float ReadTimeTransformParameter(int tableIndex, const char* name, const char* func, float defaultValue);
    void PrepareGraphStubs(int graphIndex);
    // Pushes registry[name], creating it as an empty table when missing.
    void PushRegistryTable(const char* name);

    Vex_Allocator* fAllocator;
    Shader* fDefaultShader;
    Shader* fFrameShader;
    Shader* fColorShader;
    lua_State* fL;
    Display* fDisplay;
    Program* fShellProgram;
    Program* fDefaultKernelProgram;
    ProgramHeader fProgramHeader;
    // "category.name" of the effects being built, to refuse graphs that use
    // themselves.
    std::vector<std::string> fBuilding;
};

} // namespace Vex
