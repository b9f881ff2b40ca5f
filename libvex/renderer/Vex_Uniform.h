// Typed shader parameter values and the time transform of an effect.
#pragma once

#include "Vex_CPUResource.h"

namespace Vex {

class Uniform : public CPUResource {
public:
    typedef enum _DataType {
        kScalar = 0,
        kVec2,
        kVec3,
        kVec4,
        kMat3,
        kMat4,

        kNumBuiltInVariables
    } DataType;

    static DataType DataTypeForString(const char* name);
    static U32 NumValuesForType(DataType type);

    Uniform(Vex_Allocator* allocator, DataType dataType);
    ~Uniform() override;

    ResourceType GetType() const override { return kUniform; }
    void Allocate() override;
    void Deallocate() override;

    DataType GetDataType() const { return fDataType; }
    U32 GetSizeInBytes() const { return GetNumValues() * sizeof(float); }
    U32 GetNumValues() const { return NumValuesForType(fDataType); }

    // Owners that fill matrices write the buffer directly (column-major).
    float* GetData() { return fData; }
    const float* GetData() const { return fData; }

    void GetValue(float& a) const;
    void GetValue(float& a, float& b) const;
    void GetValue(float& a, float& b, float& c) const;
    void GetValue(float& a, float& b, float& c, float& d) const;
    void SetValue(float a);
    void SetValue(float a, float b);
    void SetValue(float a, float b, float c);
    void SetValue(float a, float b, float c, float d);

private:
    DataType fDataType;
    float* fData;
};

// Rewrites the total time an effect's program sees ("modulo", "pingpong", "sine").
struct TimeTransform {
    typedef void (*Func)(float* time, float p1, float p2, float p3);

    TimeTransform() : func(nullptr), arg1(0), arg2(0), arg3(0), cachedResult(0), cachedTimestamp(0) {}

    // Applies the transform to the uniform's value, once per slot timestamp.
    // Returns false when nothing was applied.
    bool Apply(Uniform* uniform, float* savedTime, U32 timestamp);

    Func func;
    float arg1, arg2, arg3;
    float cachedResult;
    U32 cachedTimestamp;
};

} // namespace Vex
