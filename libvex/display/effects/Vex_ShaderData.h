// The parameter values of one effect instance: four per-vertex values
// (written into every vertex as its user data) or up to four uniforms
// (u_UserData0..3), and the Lua userdata through which a game reads and
// writes them by name.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_SharedPtr.h"

struct lua_State;

namespace Vex {

class DisplayObject;
class LuaUserdataProxy;
class Paint;
class Shader;
class ShaderResource;
class Uniform;

class ShaderData {
public:
    explicit ShaderData(const WeakPtr<ShaderResource>& resource);
    ~ShaderData();

    ShaderData(const ShaderData&) = delete;
    ShaderData& operator=(const ShaderData&) = delete;

    // Only the first owner sticks.
    void SetOwner(Shader* shader);
    Shader* GetOwner() const { return fOwner; }
    SharedPtr<ShaderResource> GetResource() const { return fResource.Lock(); }

    float GetVertexDataValue(int index) const;
    void GetVertexData(float& a, float& b, float& c, float& d) const;
    const float* GetVertexData() const { return fVertexData; }
    // Marks the owning paint's vertex data (and its object's colour) dirty.
    void SetVertexData(int index, float value);

    // Creates the uniform of slot index when it is empty; null otherwise.
    // Either way the owning paint's uniforms are marked dirty.
    Uniform* InitializeUniform(Vex_Allocator* allocator, int index, int dataType);
    Uniform* GetUniform(int index) const;
    // One result: nothing for an empty slot, a number for a scalar, else a
    // table of the values.
    int PushUniform(lua_State* L, int index) const;
    // A number fills every component; a table fills them in order, 0 past
    // its length.
    void SetUniform(lua_State* L, int valueIndex, int index);

    // A copy over the same resource with the same values.
    ShaderData* Clone(Vex_Allocator* allocator) const;

    // Hands the uniforms and the proxy to the observer's release queues.
    void QueueRelease(DisplayObject* observer);

    void PushProxy(lua_State* L);
    void DetachProxy() { fProxy = nullptr; }

private:
    Paint* GetOwningPaint() const;

    LuaUserdataProxy* fProxy;
    float fVertexData[4];
    Uniform* fUniforms[4];
    WeakPtr<ShaderResource> fResource;
    Shader* fOwner;
};

} // namespace Vex
