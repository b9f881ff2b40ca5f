/*
 * Keeps shader parameter values as a zeroed float array whose length follows from the data type,
 * and rewrites an effect's time value. The accessors check that length before they touch the
 * array, and TimeTransform::Apply() works through them on a uniform that its caller restores
 * afterwards.
 */
#include "Vex_Uniform.h"

#include <cstdlib>
#include <cstring>

namespace Vex {

static const char* const kDataTypeNames[] = {"scalar", "vec2", "vec3", "vec4", "mat3", "mat4"};

Uniform::DataType Uniform::DataTypeForString(const char* name)
{
    if (name) {
        // The index found is the enum value, so the name table must keep the order of DataType:
        // "mat3" at index 4 gives kMat3. A null or unknown name falls through to kScalar.
        for (int i = 0; i < kNumBuiltInVariables; ++i) {
            if (0 == strcmp(name, kDataTypeNames[i])) {
                return static_cast<DataType>(i);
            }
        }
    }
    return kScalar;
}

U32 Uniform::NumValuesForType(DataType type)
{
    switch (type) {
    case kScalar: return 1;
    case kVec2: return 2;
    case kVec3: return 3;
    case kVec4: return 4;
    case kMat3: return 9;
    case kMat4: return 16;
    default: return 0;
    }
}

Uniform::Uniform(Vex_Allocator* allocator, DataType dataType)
    : CPUResource(allocator), fDataType(dataType), fData(nullptr)
{
    Allocate();
}

Uniform::~Uniform()
{
    Deallocate();
}

void Uniform::Allocate()
{
    // Releasing first lets a repeated call start again from zeros without leaking the old array.
    Deallocate();
    U32 n = GetNumValues();
    fData = n ? static_cast<float*>(calloc(n, sizeof(float))) : nullptr;
}

void Uniform::Deallocate()
{
    free(fData);
    fData = nullptr;
}

void Uniform::GetValue(float& a) const
{
    if (GetNumValues() >= 1) {
        a = fData[0];
    }
}

void Uniform::GetValue(float& a, float& b) const
{
    // With too few values the arguments stay untouched, so callers should initialise them. A
    // longer type is accepted and its first values are used.
    if (GetNumValues() >= 2) {
        a = fData[0];
        b = fData[1];
    }
}

void Uniform::GetValue(float& a, float& b, float& c) const
{
    if (GetNumValues() >= 3) {
        a = fData[0];
        b = fData[1];
        c = fData[2];
    }
}

void Uniform::GetValue(float& a, float& b, float& c, float& d) const
{
    if (GetNumValues() >= 4) {
        a = fData[0];
        b = fData[1];
        c = fData[2];
        d = fData[3];
    }
}

void Uniform::SetValue(float a)
{
    if (GetNumValues() >= 1) {
        fData[0] = a;
    }
}

void Uniform::SetValue(float a, float b)
{
    if (GetNumValues() >= 2) {
        fData[0] = a;
        fData[1] = b;
    }
}

void Uniform::SetValue(float a, float b, float c)
{
    if (GetNumValues() >= 3) {
        fData[0] = a;
        fData[1] = b;
        fData[2] = c;
    }
}

void Uniform::SetValue(float a, float b, float c, float d)
{
    if (GetNumValues() >= 4) {
        fData[0] = a;
        fData[1] = b;
        fData[2] = c;
        fData[3] = d;
    }
}

bool TimeTransform::Apply(Uniform* uniform, float* savedTime, U32 timestamp)
{
    if (!uniform || !func) {
        return false;
    }
    // Only a new timestamp runs func. Later draws with the same stamp reuse the cached result, so
    // the transform is not applied to its own output.
    if (cachedTimestamp != timestamp) {
        cachedTimestamp = timestamp;
        uniform->GetValue(cachedResult);
        if (savedTime) {
            *savedTime = cachedResult;
        }
        func(&cachedResult, arg1, arg2, arg3);
    }
    uniform->SetValue(cachedResult);
    return true;
}

} // namespace Vex
