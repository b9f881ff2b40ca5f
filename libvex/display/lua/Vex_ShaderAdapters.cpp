/*
 * Gives Lua scripts named access to an effect's parameters and to the nodes of a graph effect.
 * Both adapters take their native object from the proxy's userdata and test it for null, so a
 * proxy without an object yields no value on a read. For parameters, the effect's ShaderResource
 * turns the name into an index and decides whether the value lives in a uniform or in the vertex
 * data. The finalize hooks make the native object drop its proxy.
 */
#include "Vex_ShaderAdapters.h"

#include "Vex_Shader.h"
#include "Vex_ShaderData.h"
#include "Vex_ShaderResource.h"
#include "Vex_StringHash.h"

#include "lua.h"

namespace Vex {

namespace {

const char* const kNoKeys[] = {""};

// Built on the first call and shared by both adapters, as their names come from the effect and not
// from a fixed table.
const StringHash& EmptyHash()
{
    static const StringHash sHash(nullptr, kNoKeys, 1, 0, 1);
    return sHash;
}

ShaderData* ToData(const LuaUserdataProxy& proxy)
{
    return static_cast<ShaderData*>(proxy.GetUserdata());
}

} // namespace

// ----------------------------------------------------------------------------
// ShaderDataAdapter

const ShaderDataAdapter& ShaderDataAdapter::Instance()
{
    static const ShaderDataAdapter sAdapter;
    return sAdapter;
}

int ShaderDataAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShaderData* data = ToData(proxy);
    SharedPtr<ShaderResource> resource = data ? data->GetResource() : SharedPtr<ShaderResource>();
    if (!key || resource.IsNull()) {
        return 0;
    }
    const int index = resource->GetDataIndex(key);
    if (index < 0) {
        return 0;
    }
    // PushUniform reports how many values it pushed and that count goes back to Lua, whereas
    // vertex data is exactly one number.
    if (resource->UsesUniforms()) {
        return data->PushUniform(L, index);
    }
    lua_pushnumber(L, data->GetVertexDataValue(index));
    return 1;
}

bool ShaderDataAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const
{
    ShaderData* data = ToData(proxy);
    SharedPtr<ShaderResource> resource = data ? data->GetResource() : SharedPtr<ShaderResource>();
    if (!key || resource.IsNull()) {
        return false;
    }
    const int index = resource->GetDataIndex(key);
    if (index < 0) {
        return false;
    }
    if (resource->UsesUniforms()) {
        // A uniform is created on its first write, with the type the resource gives for that name.
        // Its allocator is the owner's, or null when the data has no owner.
        if (!data->GetUniform(index)) {
            Vex_Allocator* allocator = data->GetOwner() ? data->GetOwner()->GetAllocator() : nullptr;
            data->InitializeUniform(allocator, index, resource->GetUniformDataType(key));
        }
        data->SetUniform(L, valueIndex, index);
    } else {
        data->SetVertexData(index, (float)lua_tonumber(L, valueIndex));
    }
    return true;
}

void ShaderDataAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (ShaderData* data = ToData(proxy)) {
        data->DetachProxy();
    }
}

const StringHash& ShaderDataAdapter::Hash(lua_State*) const
{
    return EmptyHash();
}

const char* const* ShaderDataAdapter::Keys(int& count) const
{
    count = 1;
    return kNoKeys;
}

// ----------------------------------------------------------------------------
// ShaderCompositeAdapter

const ShaderCompositeAdapter& ShaderCompositeAdapter::Instance()
{
    static const ShaderCompositeAdapter sAdapter;
    return sAdapter;
}

int ShaderCompositeAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ShaderComposite* graph = static_cast<ShaderComposite*>(proxy.GetUserdata());
    Shader* node = graph ? graph->FindNamedShader(key) : nullptr;
    if (!node) {
        return 0;
    }
    // The name may resolve to the graph itself. The script then gets the graph's parameter proxy
    // instead of a node proxy.
    if (node == graph) {
        graph->PushDataProxy(L);
    } else {
        node->PushProxy(L);
        // Only a node without a paint of its own is tied to the graph here; one with a paint keeps
        // the root it has.
        if (!node->GetPaint()) {
            node->SetGraphRoot(graph);
        }
    }
    return 1;
}

bool ShaderCompositeAdapter::SetValueForKey(LuaUserdataProxy&, lua_State*, const char*, int) const
{
    // Nodes cannot be replaced from Lua, so each write is reported as not handled.
    return false;
}

void ShaderCompositeAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (ShaderComposite* graph = static_cast<ShaderComposite*>(proxy.GetUserdata())) {
        graph->DetachProxy();
    }
}

const StringHash& ShaderCompositeAdapter::Hash(lua_State*) const
{
    return EmptyHash();
}

const char* const* ShaderCompositeAdapter::Keys(int& count) const
{
    count = 1;
    return kNoKeys;
}

} // namespace Vex
