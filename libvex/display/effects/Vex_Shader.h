// Effect instances. A Vex::Shader chooses the program of its shader resource
// for a draw and carries the effect's parameter values; graph effects are
// trees of Vex::ShaderComposite nodes that render the paint's textures through
// intermediate passes into textures before the final draw. Leaves are
// Vex::ShaderInput objects (the paint's fill texture 0 or 1), reached through
// Vex::ShaderProxy objects that a graph used as a node of another graph
// redirects to that graph's own nodes.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Geometry.h"
#include "Vex_SharedPtr.h"
#include "Vex_Texture.h"

#include <map>
#include <string>

struct lua_State;

namespace Vex {

class FrameBufferObject;
class Geometry;
class LuaUserdataProxy;
class Matrix;
class Paint;
class Renderer;
class ShaderData;
class ShaderResource;
class Texture;
class TextureVolatile;
struct RenderData;
struct Vertex2;

// The texture a pass renders into.
struct ShaderPassSize {
    U32 width;
    U32 height;
    Texture::Format format;
    Texture::Filter filter;
    Texture::Wrap wrap;
    // Whether the node being prepared renders a pass (of this size) rather
    // than the final draw.
    bool inPass;
};

class Shader {
public:
    Shader(Vex_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data);
    virtual ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    virtual void SetRoot() {}
    virtual Shader* Clone(Vex_Allocator* allocator) const;
    // Chooses the program for a draw of the given size and program mode.
    virtual void Prepare(RenderData& data, int width, int height, int programMode);
    // Renders the passes, then inserts the draw.
    virtual void Draw(Renderer& renderer, const RenderData& data);
    // Draw for a quad whose positions are owed (Renderer::InsertMovedQuad);
    // false when it cannot, and then nothing was drawn.
    bool DrawMovedQuad(Renderer& renderer, const RenderData& data, const Matrix& srcToDst, const Vertex2* positions);
    // Draw for a quad whose geometry holds no vertices (Renderer::InsertQuad).
    bool DrawQuad(Renderer& renderer, const RenderData& data, const Geometry::Vertex* quad);
    // Whether Draw inserts the draw alone (no passes rendered first).
    virtual bool IsSinglePass() const { return true; }
    virtual void Log(const char* prefix, bool isLast) const;
    void Log() const { Log("", false); }
    virtual void UpdateUniforms(RenderData& data) const;
    virtual void PreparePass(const ShaderPassSize& size, const RenderData& draw);
    virtual Texture* GetOutputTexture() const;
    virtual void RenderToTexture(Renderer& renderer, Geometry& quad);
    virtual void CreateOutputTexture(const ShaderPassSize& size);
    virtual void PushProxy(lua_State* L);
    virtual void DetachProxy();
    virtual bool UsesUniforms() const;
    virtual bool HasChildren() const { return false; }
    virtual bool IsOutputNode(const Shader* node) const { return node == this; }

    // The paint the effect is set on, else the graph root's paint.
    Paint* GetPaint() const;
    void SetPaint(Paint* paint) { fPaint = paint; }
    void SetGraphRoot(Shader* root) { fRoot = root; }
    Vex_Allocator* GetAllocator() const { return fAllocator; }
    const SharedPtr<ShaderResource>& GetResource() const { return fResource; }
    ShaderData* GetData() const { return fData; }
    int GetCategory() const { return fCategory; }
    const char* GetName() const;
    // The four per-vertex values (zeros without data or for uniform effects).
    void GetVertexData(float out[4]) const;
    bool UsesTime() const;

protected:
    Vex_Allocator* fAllocator;
    SharedPtr<ShaderResource> fResource;
    ShaderData* fData;
    int fCategory;
    Paint* fPaint;
    FrameBufferObject* fPassTarget;
    TextureVolatile* fOutputTexture;
    Shader* fRoot;
    RenderData* fPassData;
    bool fPassPrepared;

private:
    void ReleasePassTarget();
};

class ShaderComposite : public Shader {
public:
    ShaderComposite(Vex_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data);
    ~ShaderComposite() override;

    void SetRoot() override { fIsRoot = true; }
    bool IsRoot() const { return fIsRoot; }
    Shader* Clone(Vex_Allocator* allocator) const override;
    void Prepare(RenderData& data, int width, int height, int programMode) override;
    void Draw(Renderer& renderer, const RenderData& data) override;
    bool IsSinglePass() const override { return !(fQuad && HasChildren()); }
    void Log(const char* prefix, bool isLast) const override;
    void PreparePass(const ShaderPassSize& size, const RenderData& draw) override;
    void RenderToTexture(Renderer& renderer, Geometry& quad) override;
    void PushProxy(lua_State* L) override;
    void DetachProxy() override;
    bool HasChildren() const override;
    bool IsOutputNode(const Shader* node) const override;

    // On a root, index 0 redirects the graph's "paint1" input and index 1 its
    // "paint2"; otherwise the node's own input 0 or 1.
    void SetInput(int index, const SharedPtr<Shader>& shader);
    void AddNamedShader(const char* name, Shader* shader);
    Shader* FindNamedShader(const char* name) const;
    size_t GetNamedShaderCount() const { return fNamedShaders.size(); }
    // Pushes the root's own parameter proxy (the output node's parameters).
    void PushDataProxy(lua_State* L);

private:
    void RebuildQuad(int width, int height);

    LuaUserdataProxy* fProxy;
    std::map<std::string, Shader*> fNamedShaders;
    SharedPtr<Shader> fInput0;
    SharedPtr<Shader> fInput1;
    Geometry* fQuad;
    bool fIsRoot;
};

class ShaderInput : public Shader {
public:
    ShaderInput(Vex_Allocator* allocator, int kind, const char* source);

    Shader* Clone(Vex_Allocator* allocator) const override;
    void Prepare(RenderData&, int, int, int) override {}
    void Log(const char* prefix, bool isLast) const override;
    void PreparePass(const ShaderPassSize& size, const RenderData& draw) override;
    Texture* GetOutputTexture() const override { return fInputTexture; }
    void RenderToTexture(Renderer&, Geometry&) override {}
    void CreateOutputTexture(const ShaderPassSize&) override {}

private:
    int fKind;
    std::string fSource;
    Texture* fInputTexture;
};

class ShaderProxy : public Shader {
public:
    explicit ShaderProxy(Vex_Allocator* allocator);

    void SetTarget(const SharedPtr<Shader>& target) { fTarget = target; }
    const SharedPtr<Shader>& GetTarget() const { return fTarget; }

    void Log(const char* prefix, bool isLast) const override;
    void PreparePass(const ShaderPassSize& size, const RenderData& draw) override;
    Texture* GetOutputTexture() const override;
    void RenderToTexture(Renderer& renderer, Geometry& quad) override;
    void CreateOutputTexture(const ShaderPassSize& size) override;
    bool HasChildren() const override;

private:
    SharedPtr<Shader> fTarget;
};

} // namespace Vex
