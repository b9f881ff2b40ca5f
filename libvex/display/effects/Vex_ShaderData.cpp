/*
 * Stores the parameter values of one effect and reports changes to the paint that shows them. A
 * setter first writes the array or the Uniform and then finds the paint through the owning Shader,
 * so data without an owner, such as a fresh clone, changes silently. A uniform slot starts empty
 * and has to be filled by InitializeUniform before SetUniform or PushUniform does anything with
 * it.
 */
#include "Vex_ShaderData.h"

#include "Vex_DisplayObject.h"
#include "Vex_LuaUserdataProxy.h"
#include "Vex_Paint.h"
#include "Vex_Shader.h"
#include "Vex_ShaderAdapters.h"
#include "Vex_ShaderResource.h"
#include "Vex_Uniform.h"

#include "lua.h"

#include <cstring>

namespace Vex {

namespace {

// Pulls a bad index to the nearest slot, so -1 means value 0 and 7 means value 3. The uniform
// functions refuse such an index instead.
int ClampIndex(int index)
{
    return index < 0 ? 0 : (index > 3 ? 3 : index);
}

} // namespace

ShaderData::ShaderData(const WeakPtr<ShaderResource>& resource)
    : fProxy(nullptr), fVertexData{0, 0, 0, 0}, fUniforms{nullptr, nullptr, nullptr, nullptr}, fResource(resource),
      fOwner(nullptr)
{
}

ShaderData::~ShaderData()
{
    // The member is emptied before Detach runs, so nothing reached from that call finds the old
    // proxy through this object.
    if (fProxy) {
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        proxy->Detach();
    }
    for (Uniform*& uniform : fUniforms) {
        delete uniform;
        uniform = nullptr;
    }
}

void ShaderData::SetOwner(Shader* shader)
{
    if (!fOwner) {
        fOwner = shader;
    }
}

Paint* ShaderData::GetOwningPaint() const
{
    return fOwner ? fOwner->GetPaint() : nullptr;
}

float ShaderData::GetVertexDataValue(int index) const
{
    return fVertexData[ClampIndex(index)];
}

void ShaderData::GetVertexData(float& a, float& b, float& c, float& d) const
{
    a = fVertexData[0];
    b = fVertexData[1];
    c = fVertexData[2];
    d = fVertexData[3];
}

void ShaderData::SetVertexData(int index, float value)
{
    fVertexData[ClampIndex(index)] = value;
    if (Paint* paint = GetOwningPaint()) {
        paint->Invalidate(Paint::PaintDirtyVertexData);
    }
}

Uniform* ShaderData::InitializeUniform(Vex_Allocator* allocator, int index, int dataType)
{
    Uniform* result = nullptr;
    // An occupied slot keeps its uniform, so pointers handed out by GetUniform stay good. An
    // unknown type leaves the slot empty.
    if (index >= 0 && index <= 3 && !fUniforms[index] && dataType >= 0 && dataType < Uniform::kNumBuiltInVariables) {
        result = new Uniform(allocator, (Uniform::DataType)dataType);
        fUniforms[index] = result;
    }
    if (Paint* paint = GetOwningPaint()) {
        paint->Invalidate(Paint::PaintDirtyUniforms);
    }
    return result;
}

Uniform* ShaderData::GetUniform(int index) const
{
    return (index >= 0 && index <= 3) ? fUniforms[index] : nullptr;
}

int ShaderData::PushUniform(lua_State* L, int index) const
{
    const Uniform* uniform = GetUniform(index);
    if (!uniform) {
        return 0;
    }
    const U32 n = uniform->GetNumValues();
    const float* values = uniform->GetData();
    if (n < 2) {
        lua_pushnumber(L, values[0]);
        return 1;
    }
    lua_createtable(L, (int)n, 0);
    for (U32 i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

void ShaderData::SetUniform(lua_State* L, int valueIndex, int index)
{
    Uniform* uniform = GetUniform(index);
    if (!uniform) {
        return;
    }
    // Makes a relative index absolute, so the pushes below cannot shift it: with five values on
    // the stack, -1 becomes 5.
    if (valueIndex < 0) {
        valueIndex = lua_gettop(L) + valueIndex + 1;
    }
    const U32 n = uniform->GetNumValues();
    float* values = uniform->GetData();
    if (n < 2) {
        values[0] = (float)lua_tonumber(L, valueIndex);
    } else if (lua_istable(L, valueIndex)) {
        const U32 length = (U32)lua_objlen(L, valueIndex);
        // Runs over the components, not the table, so extra entries are ignored: {0.5, 1} given to
        // four components stores 0.5, 1, 0, 0.
        for (U32 j = 0; j < n; ++j) {
            float value = 0.0f;
            if (j < length) {
                lua_rawgeti(L, valueIndex, (int)j + 1);
                value = (float)lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            values[j] = value;
        }
    } else {
        const float value = (float)lua_tonumber(L, valueIndex);
        for (U32 j = 0; j < n; ++j) {
            values[j] = value;
        }
    }
    uniform->Invalidate();
    Paint* paint = GetOwningPaint();
    if (paint && paint->GetObserver()) {
        paint->GetObserver()->InvalidateDisplay();
    }
}

ShaderData* ShaderData::Clone(Vex_Allocator* allocator) const
{
    ShaderData* copy = new ShaderData(fResource);
    SharedPtr<ShaderResource> resource = fResource.Lock();
    // With the resource gone there is no telling which kind of values is in use, so the copy stays
    // at zeros with empty uniform slots.
    if (resource.IsNull()) {
        return copy;
    }
    if (resource->UsesUniforms()) {
        for (int i = 0; i < 4; ++i) {
            if (const Uniform* uniform = fUniforms[i]) {
                Uniform* u = copy->InitializeUniform(allocator, i, uniform->GetDataType());
                if (u) {
                    std::memcpy(u->GetData(), uniform->GetData(), uniform->GetSizeInBytes());
                }
            }
        }
    } else {
        std::memcpy(copy->fVertexData, fVertexData, sizeof fVertexData);
    }
    return copy;
}

void ShaderData::QueueRelease(DisplayObject* observer)
{
    for (Uniform*& uniform : fUniforms) {
        if (uniform) {
            // With an observer the deletion is left to its queue; without one it happens at once.
            // Either way the slot is emptied, so the destructor does not delete the uniform again.
            if (observer) {
                observer->QueueRelease(uniform);
            } else {
                delete uniform;
            }
            uniform = nullptr;
        }
    }
    if (fProxy && observer) {
        observer->QueueReleaseProxy(fProxy);
    }
}

void ShaderData::PushProxy(lua_State* L)
{
    // Created on first use and then reused, so repeated pushes hand Lua the same proxy.
    if (!fProxy) {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(&ShaderDataAdapter::Instance());
    }
    fProxy->Push(L);
}

} // namespace Vex
