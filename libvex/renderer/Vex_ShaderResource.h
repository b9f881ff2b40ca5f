// The shared definition of one shader effect: its programs, parameter names
// with their slots and types, default parameter data and time transform.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_String.h"

#include <map>
#include <string>

namespace Vex {

class Program;
class ShaderData;
struct TimeTransform;

class ShaderResource {
public:
    typedef enum _ProgramMode {
        kDefault = 0,
        kTexCoordZ,

        kNumProgramModes
    } ProgramMode;

    struct UniformDataMap {
        int index;
        int dataType;
    };

    ShaderResource(Program* program, int category);
    ShaderResource(Program* program, int category, const char* name);
    ~ShaderResource();

    ShaderResource(const ShaderResource&) = delete;
    ShaderResource& operator=(const ShaderResource&) = delete;

    // Keeps the first program given for a mode.
    void SetProgram(ProgramMode mode, Program* program);
    Program* GetProgram(ProgramMode mode) const;

    int GetCategory() const { return fCategory; }
    const char* GetName() const { return fName.GetString(); }

    int GetDataIndex(const char* name) const;
    int GetUniformDataType(const char* name) const;

    // Replaces the default data, deleting the previous one unless it is the same
    // object. Returns the previous pointer.
    ShaderData* SetDefaultData(ShaderData* data);
    ShaderData* GetDefaultData() const { return fDefaultData; }

    // Owned; replaces (and deletes) the previous one.
    void SetTimeTransform(TimeTransform* transform);
    TimeTransform* GetTimeTransform() const { return fTimeTransform; }

    std::map<std::string, int>& VertexDataMap() { return fVertexDataMap; }
    std::map<std::string, UniformDataMap>& UniformDataMaps() { return fUniformDataMap; }

    bool UsesUniforms() const { return fUsesUniforms; }
    void SetUsesUniforms(bool value) { fUsesUniforms = value; }
    bool UsesTime() const { return fUsesTime; }
    void SetUsesTime(bool value) { fUsesTime = value; }
    // Whether the fragment kernel samples its input textures only at texel
    // centres (the texture coordinate plus whole texels): in a pass of the
    // inputs' own size, nearest filtering then reads the same values.
    bool SamplesTexelCenters() const { return fSamplesTexelCenters; }
    void SetSamplesTexelCenters(bool value) { fSamplesTexelCenters = value; }

    // How owned default data is deleted. The effect layer, which defines
    // ShaderData, installs it; until then the resource never owns any data.
    typedef void (*DataDeleter)(ShaderData* data);
    static void SetDataDeleter(DataDeleter deleter);

private:
    void DeleteData(ShaderData* data);

    Program* fPrograms[kNumProgramModes];
    int fCategory;
    String fName;
    std::map<std::string, int> fVertexDataMap;
    std::map<std::string, UniformDataMap> fUniformDataMap;
    ShaderData* fDefaultData;
    TimeTransform* fTimeTransform;
    bool fUsesUniforms;
    bool fUsesTime;
    bool fSamplesTexelCenters;
};

} // namespace Vex
