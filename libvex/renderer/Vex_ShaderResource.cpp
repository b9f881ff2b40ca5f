/*
 * Ties up to two programs, one per program mode, to the name lookups, default data and time
 * transform they share. The resource owns all of these: programs arrive through the constructor or
 * SetProgram, are pointed back at this object, and are deleted with it.
 */
#include "Vex_ShaderResource.h"

#include "Vex_Program.h"
#include "Vex_Uniform.h"

namespace Vex {

// Shared by all resources; while it is null, DeleteData leaves the data untouched, so it must be
// set before any data is to be released.
static ShaderResource::DataDeleter sDataDeleter = nullptr;

void ShaderResource::SetDataDeleter(DataDeleter deleter)
{
    sDataDeleter = deleter;
}

ShaderResource::ShaderResource(Program* program, int category)
    : ShaderResource(program, category, nullptr)
{
}

ShaderResource::ShaderResource(Program* program, int category, const char* name)
    : fPrograms{program, nullptr},
      fCategory(category),
      fName(program ? program->GetAllocator() : nullptr, name),
      fDefaultData(nullptr),
      fTimeTransform(nullptr),
      fUsesUniforms(false),
      fUsesTime(false),
      fSamplesTexelCenters(false)
{
    if (program) {
        program->SetShaderResource(this);
    }
}

ShaderResource::~ShaderResource()
{
    delete fPrograms[kDefault];
    delete fPrograms[kTexCoordZ];
    DeleteData(fDefaultData);
    delete fTimeTransform;
}

void ShaderResource::DeleteData(ShaderData* data)
{
    if (data && sDataDeleter) {
        sDataDeleter(data);
    }
}

// A slot is filled once: a mode out of range or already occupied is ignored, and the caller keeps
// the program. The same program must not go in both slots, because the destructor deletes each.
void ShaderResource::SetProgram(ProgramMode mode, Program* program)
{
    if (mode < kDefault || mode >= kNumProgramModes || fPrograms[mode]) {
        return;
    }
    fPrograms[mode] = program;
    if (program) {
        program->SetShaderResource(this);
    }
}

Program* ShaderResource::GetProgram(ProgramMode mode) const
{
    return (mode >= kDefault && mode < kNumProgramModes) ? fPrograms[mode] : nullptr;
}

// fUsesUniforms selects the one map searched, so a name present only in the other gives -1, as
// does a null name.
int ShaderResource::GetDataIndex(const char* name) const
{
    if (!name) {
        return -1;
    }
    if (fUsesUniforms) {
        auto it = fUniformDataMap.find(name);
        return it == fUniformDataMap.end() ? -1 : it->second.index;
    }
    auto it = fVertexDataMap.find(name);
    return it == fVertexDataMap.end() ? -1 : it->second;
}

int ShaderResource::GetUniformDataType(const char* name) const
{
    if (!fUsesUniforms || !name) {
        return -1;
    }
    auto it = fUniformDataMap.find(name);
    return it == fUniformDataMap.end() ? -1 : it->second.dataType;
}

ShaderData* ShaderResource::SetDefaultData(ShaderData* data)
{
    ShaderData* previous = fDefaultData;
    if (previous != data) {
        DeleteData(previous);
    }
    fDefaultData = data;
    return previous;
}

void ShaderResource::SetTimeTransform(TimeTransform* transform)
{
    // Setting the current transform again must not delete it, or the stored pointer would dangle.
    if (transform != fTimeTransform) {
        delete fTimeTransform;
    }
    fTimeTransform = transform;
}

} // namespace Vex
