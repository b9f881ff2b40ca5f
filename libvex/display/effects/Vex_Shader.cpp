/*
 * Draws with shader effects, either in one pass or as a graph of nodes whose intermediate results
 * are rendered to textures. Prepare runs first: for a node with inputs it walks the graph through
 * PreparePass, which creates the inputs' targets, and points the final draw at them. Draw then
 * renders the inputs depth first through RenderToTexture and inserts the final draw. ShaderInput
 * stands for a fill texture of that draw, and ShaderProxy forwards to a node that can be
 * exchanged. A node without a paint finds one through fRoot, and the paint's observer takes over
 * targets that are to be released.
 */
#include "Vex_Shader.h"

#include "Vex_Console.h"
#include "Vex_DisplayObject.h"
#include "Vex_Geometry.h"
#include "Vex_LuaUserdataProxy.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"
#include "Vex_ShaderAdapters.h"
#include "Vex_ShaderData.h"
#include "Vex_ShaderResource.h"
#include "Vex_Texture.h"

#include "lua.h"

#include <cstdio>
#include <string>

namespace Vex {

namespace {

ShaderResource::ProgramMode ModeFor(int programMode)
{
    return programMode == ShaderResource::kTexCoordZ ? ShaderResource::kTexCoordZ : ShaderResource::kDefault;
}

} // namespace

// ----------------------------------------------------------------------------
// Shader

Shader::Shader(Vex_Allocator* allocator, const SharedPtr<ShaderResource>& resource, ShaderData* data)
    : fAllocator(allocator),
      fResource(resource),
      fData(data),
      fCategory(resource.NotNull() ? resource->GetCategory() : 0),
      fPaint(nullptr),
      fPassTarget(nullptr),
      fOutputTexture(nullptr),
      fRoot(nullptr),
      fPassData(nullptr),
      fPassPrepared(false)
{
    if (data) {
        data->SetOwner(this);
    }
}

Shader::~Shader()
{
    Paint* paint = GetPaint();
    DisplayObject* observer = paint ? paint->GetObserver() : nullptr;
    // With an observer the targets are queued on it, without one they are deleted at once.
    // QueueRelease on the data has to come before the data is deleted below.
    if (fData) {
        fData->QueueRelease(observer);
    }
    if (observer) {
        observer->QueueRelease(fPassTarget);
        observer->QueueRelease(fOutputTexture);
        fPassTarget = nullptr;
        fOutputTexture = nullptr;
    } else {
        ReleasePassTarget();
    }
    delete fPassData;
    delete fData;
    fResource.Reset();
}

void Shader::ReleasePassTarget()
{
    // The frame buffer goes before the texture it was built on.
    delete fPassTarget;
    fPassTarget = nullptr;
    delete fOutputTexture;
    fOutputTexture = nullptr;
}

Paint* Shader::GetPaint() const
{
    const Shader* s = this;
    // A graph node leads to its root; the depth is that of graphs within graphs.
    for (int depth = 0; s && depth < 64; ++depth) {
        // The nearest paint wins. A node without one asks its root, and the step limit also ends a
        // walk around a cycle.
        if (s->fPaint) {
            return s->fPaint;
        }
        s = s->fRoot;
    }
    return nullptr;
}

const char* Shader::GetName() const
{
    return fResource.NotNull() ? fResource->GetName() : nullptr;
}

void Shader::GetVertexData(float out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    // Parameters travel either per vertex or as uniforms; a shader that uses uniforms, or has no
    // data, reports four zeros.
    if (fData && !UsesUniforms()) {
        fData->GetVertexData(out[0], out[1], out[2], out[3]);
    }
}

bool Shader::UsesTime() const
{
    return fResource.NotNull() && fResource->UsesTime();
}

Shader* Shader::Clone(Vex_Allocator* allocator) const
{
    // The resource is shared and the data copied; paint, root and targets start out null.
    return new Shader(allocator, fResource, fData ? fData->Clone(allocator) : nullptr);
}

void Shader::Prepare(RenderData& data, int, int, int programMode)
{
    data.fProgram = fResource.NotNull() ? fResource->GetProgram(ModeFor(programMode)) : nullptr;
}

void Shader::Draw(Renderer& renderer, const RenderData& data)
{
    renderer.TallyTimeDependency(UsesTime());
    renderer.Insert(&data);
}

bool Shader::DrawMovedQuad(Renderer& renderer, const RenderData& data, const Matrix& srcToDst,
    const Vertex2* positions)
{
    // The time dependency is tallied only once the renderer has taken the quad, so a caller that
    // falls back to Draw after false does not tally it twice.
    if (!IsSinglePass() || !renderer.InsertMovedQuad(&data, srcToDst, positions)) {
        return false;
    }
    renderer.TallyTimeDependency(UsesTime());
    return true;
}

bool Shader::DrawQuad(Renderer& renderer, const RenderData& data, const Geometry::Vertex* quad)
{
    if (!IsSinglePass() || !renderer.InsertQuad(&data, quad)) {
        return false;
    }
    renderer.TallyTimeDependency(UsesTime());
    return true;
}

void Shader::Log(const char* prefix, bool) const
{
    Vex_Printf("%sShader::Log(%p)::(Effect:%s)\n", prefix ? prefix : "", (const void*)this,
        GetName() ? GetName() : "");
}

void Shader::UpdateUniforms(RenderData& data) const
{
    data.fUserUniform0 = fData ? fData->GetUniform(0) : nullptr;
    data.fUserUniform1 = fData ? fData->GetUniform(1) : nullptr;
    data.fUserUniform2 = fData ? fData->GetUniform(2) : nullptr;
    data.fUserUniform3 = fData ? fData->GetUniform(3) : nullptr;
}

void Shader::PreparePass(const ShaderPassSize&, const RenderData&)
{
    // The flag makes a node that feeds several others prepare once; RenderToTexture clears it for
    // the next round.
    if (fPassPrepared) {
        return;
    }
    fPassPrepared = true;
    if (!fPassData) {
        fPassData = new RenderData();
    }
    fPassData->fProgram = fResource.NotNull() ? fResource->GetProgram(ShaderResource::kDefault) : nullptr;
}

Texture* Shader::GetOutputTexture() const
{
    return fOutputTexture;
}

void Shader::CreateOutputTexture(const ShaderPassSize& size)
{
    // A target of another size is made again: the object grew or shrank. So
    // is a nearest-filtered one that a reader needs filtered otherwise; one
    // filtered otherwise serves every reader.
    if (fOutputTexture && fOutputTexture->GetWidth() == size.width && fOutputTexture->GetHeight() == size.height
        && (fOutputTexture->GetFilter() != Texture::kNearest || size.filter == Texture::kNearest)) {
        return;
    }
    Paint* paint = GetPaint();
    DisplayObject* observer = paint ? paint->GetObserver() : nullptr;
    if (observer) {
        observer->QueueRelease(fPassTarget);
        observer->QueueRelease(fOutputTexture);
        fPassTarget = nullptr;
        fOutputTexture = nullptr;
    } else {
        ReleasePassTarget();
    }
    fOutputTexture = new TextureVolatile(fAllocator, size.width, size.height, size.format, size.filter, size.wrap,
        size.wrap);
    fPassTarget = new FrameBufferObject(fAllocator, fOutputTexture);
}

void Shader::RenderToTexture(Renderer& renderer, Geometry& quad)
{
    // Cleared before the early return: a top node that no other node reads has no target of its
    // own and leaves here, yet must be prepared again next time.
    fPassPrepared = false;
    if (!fOutputTexture || !fPassData) {
        return;
    }
    // The pass changes frame buffer, frustum, viewport and scissor state in the middle of the
    // outer drawing, so they are read here and put back at the end.
    FrameBufferObject* previousTarget = renderer.GetFrameBufferObject();
    float view[16];
    float projection[16];
    renderer.GetFrustum(view, projection);
    S32 vx, vy, vw, vh;
    renderer.GetViewport(vx, vy, vw, vh);
    const bool scissor = renderer.GetScissorEnabled();

    const U32 w = fOutputTexture->GetWidth();
    const U32 h = fOutputTexture->GetHeight();
    if (UsesUniforms()) {
        UpdateUniforms(*fPassData);
    } else {
        float values[4];
        GetVertexData(values);
        // The quad is shared by the graph's passes, so a node writes its own values into the
        // vertices just before its insert, over those of the node before.
        Geometry::Vertex* v = quad.GetVertexData();
        for (U32 i = 0; v && i < quad.GetVerticesUsed(); ++i) {
            v[i].ux = values[0];
            v[i].uy = values[1];
            v[i].uz = values[2];
            v[i].uw = values[3];
        }
    }
    fPassData->fGeometry = &quad;
    float passView[16];
    float passProjection[16];
    CreateViewMatrix(0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, passView);
    // The projection spans 0..w by 0..h to match the quad's pixel coordinates: on a 200 x 100
    // target the vertex (200, 100) falls exactly on a corner.
    CreateOrthoMatrix(0.0f, (float)w, 0.0f, (float)h, 0.0f, 1.0f, passProjection);

    renderer.SetFrameBufferObject(fPassTarget);
    renderer.PushMaskCount();
    renderer.SetFrustum(passView, passProjection);
    renderer.SetViewport(0, 0, (S32)w, (S32)h);
    // The scissor rectangle belongs to the outer drawing and would cut the pass, so the test is
    // off before Clear.
    if (scissor) {
        renderer.SetScissorEnabled(false);
    }
    renderer.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    renderer.TallyTimeDependency(UsesTime());
    renderer.Insert(fPassData);
    renderer.PopMaskCount();
    if (scissor) {
        renderer.SetScissorEnabled(true);
    }
    renderer.SetViewport(vx, vy, vw, vh);
    renderer.SetFrustum(view, projection);
    renderer.SetFrameBufferObject(previousTarget);
}

void Shader::PushProxy(lua_State* L)
{
    if (fData) {
        fData->PushProxy(L);
    } else {
        lua_pushnil(L);
    }
}

void Shader::DetachProxy()
{
    if (fData) {
        fData->DetachProxy();
    }
}

bool Shader::UsesUniforms() const
{
    return fResource.NotNull() && fResource->UsesUniforms();
}

// ----------------------------------------------------------------------------
// ShaderComposite

ShaderComposite::ShaderComposite(Vex_Allocator* allocator, const SharedPtr<ShaderResource>& resource,
    ShaderData* data)
    : Shader(allocator, resource, data), fProxy(nullptr), fQuad(nullptr), fIsRoot(false)
{
}

ShaderComposite::~ShaderComposite()
{
    delete fQuad;
    fQuad = nullptr;
    fNamedShaders.clear();
    if (fProxy) {
        Paint* paint = GetPaint();
        if (paint && paint->GetObserver()) {
            paint->GetObserver()->QueueReleaseProxy(fProxy);
        }
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        proxy->Detach();
    }
    // A child that dies with these references may still climb through its fRoot to this node's
    // paint; the base part that holds it is destroyed later.
    fInput0.Reset();
    fInput1.Reset();
}

Shader* ShaderComposite::Clone(Vex_Allocator* allocator) const
{
    // Copies this node alone: inputs, named shaders, quad and proxy are not carried over.
    return new ShaderComposite(allocator, fResource, fData ? fData->Clone(allocator) : nullptr);
}

void ShaderComposite::RebuildQuad(int width, int height)
{
    if (!fQuad) {
        fQuad = new Geometry(fAllocator, Geometry::kTriangleStrip, 4, 0, false);
    }
    fQuad->SetVerticesUsed(0);
    const float w = (float)width;
    const float h = (float)height;
    // Rows hold x, y and two coordinates from 0 to 1, in strip order. For 64 x 32 the corners are
    // (0, 0), (0, 32), (64, 0) and (64, 32), and the two triangles share the edge between the
    // middle two.
    const float corners[4][4] = {{0, 0, 0, 0}, {0, h, 0, 1}, {w, 0, 1, 0}, {w, h, 1, 1}};
    for (const auto& c : corners) {
        Geometry::Vertex v;
        v.Zero();
        v.x = c[0];
        v.y = c[1];
        v.z = 0.0f;
        v.u = c[2];
        v.v = c[3];
        v.q = 1.0f;
        v.rs = v.gs = v.bs = v.as = 255;
        fQuad->Append(v);
    }
}

void ShaderComposite::Prepare(RenderData& data, int width, int height, int programMode)
{
    if (HasChildren()) {
        // A zero or negative size becomes 1, so a target has at least one pixel.
        const int w = width > 0 ? width : 1;
        const int h = height > 0 ? height : 1;
        const Texture* fill = data.fFillTexture0;
        // Passes render in RGBA whatever the input's format: alpha and
        // luminance textures cannot be render targets.
        ShaderPassSize size = {(U32)w, (U32)h, Texture::kRGBA, fill ? fill->GetFilter() : Texture::kLinear,
            Texture::kClampToEdgeWrap, false};
        RebuildQuad(w, h);
        // This must come before the fill textures are replaced below: ShaderInput nodes take the
        // draw's original textures from data during this walk.
        PreparePass(size, data);
    }
    Shader::Prepare(data, width, height, programMode);
    // The final draw reads the inputs' outputs in place of its own fills; an absent input leaves
    // its fill as it was.
    if (fInput0.NotNull()) {
        data.fFillTexture0 = fInput0->GetOutputTexture();
    }
    if (fInput1.NotNull()) {
        data.fFillTexture1 = fInput1->GetOutputTexture();
    }
}

void ShaderComposite::Draw(Renderer& renderer, const RenderData& data)
{
    // The passes come first because the final draw samples their textures. fQuad exists once
    // Prepare has run for a node with inputs.
    if (fQuad && HasChildren()) {
        RenderToTexture(renderer, *fQuad);
    }
    Shader::Draw(renderer, data);
}

void ShaderComposite::Log(const char* prefix, bool isLast) const
{
    const std::string p = prefix ? prefix : "";
    const char* name = GetName() ? GetName() : "";
    Vex_Printf("%sShaderComposite::Log(%p)::(Effect:%s)\n", p.c_str(), (const void*)this, name);
    Vex_Printf("%s%s[%s %p] map_size:%d\n", p.c_str(), isLast ? "\\-" : "|-", name, (const void*)this,
        (int)fNamedShaders.size());
    const std::string child = p + (isLast ? "  " : "| ");
    if (fInput0.NotNull()) {
        fInput0->Log(child.c_str(), fInput0->HasChildren());
    }
    if (fInput1.NotNull()) {
        fInput1->Log(child.c_str(), fInput1->HasChildren());
    }
}

void ShaderComposite::PreparePass(const ShaderPassSize& size, const RenderData& draw)
{
    // The base method tests the same flag, but its return would not stop this one, so it is tested
    // here too before the inputs are visited.
    if (fPassPrepared) {
        return;
    }
    Shader::PreparePass(size, draw);
    ShaderPassSize inputs = size;
    // Marks the inputs as feeding another pass. Where A reads B, B reads C and A is drawn last,
    // B's target keeps the fill's filter, while C's becomes nearest if B samples texel centres.
    inputs.inPass = true;
    if (fInput0.NotNull()) {
        fInput0->PreparePass(inputs, draw);
    }
    if (fInput1.NotNull()) {
        fInput1->PreparePass(inputs, draw);
    }
    // The inputs' targets have the size of this node's pass: a kernel that
    // reads them at texel centres only gets the same values from cheaper
    // nearest filtering. The final draw maps them onto the object however it
    // is placed, with the fill's filter.
    ShaderPassSize targets = size;
    if (size.inPass && fResource.NotNull() && fResource->SamplesTexelCenters()) {
        targets.filter = Texture::kNearest;
    }
    if (fInput0.NotNull()) {
        fInput0->CreateOutputTexture(targets);
        fPassData->fFillTexture0 = fInput0->GetOutputTexture();
    }
    if (fInput1.NotNull()) {
        fInput1->CreateOutputTexture(targets);
        fPassData->fFillTexture1 = fInput1->GetOutputTexture();
    }
}

void ShaderComposite::RenderToTexture(Renderer& renderer, Geometry& quad)
{
    // Depth first: the inputs' textures must be filled before this node's pass samples them.
    if (fInput0.NotNull()) {
        fInput0->RenderToTexture(renderer, quad);
    }
    if (fInput1.NotNull()) {
        fInput1->RenderToTexture(renderer, quad);
    }
    Shader::RenderToTexture(renderer, quad);
}

void ShaderComposite::PushProxy(lua_State* L)
{
    // A graph with named shaders shows Lua its own proxy, made on first use; without names the
    // parameter proxy stands for it.
    if (fNamedShaders.empty()) {
        Shader::PushProxy(L);
        return;
    }
    if (!fProxy) {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(&ShaderCompositeAdapter::Instance());
    }
    fProxy->Push(L);
}

void ShaderComposite::PushDataProxy(lua_State* L)
{
    Shader::PushProxy(L);
}

void ShaderComposite::DetachProxy()
{
    // Only the graph's own proxy: the parameter proxy still points at the
    // data and is detached when the data goes.
    fProxy = nullptr;
}

bool ShaderComposite::HasChildren() const
{
    return fInput0.NotNull() || fInput1.NotNull();
}

bool ShaderComposite::IsOutputNode(const Shader* node) const
{
    return node == this && !fNamedShaders.empty();
}

void ShaderComposite::SetInput(int index, const SharedPtr<Shader>& shader)
{
    // A root takes no inputs itself: they go to the proxies named paint1 and paint2, so nodes
    // wired to these see the new shader without relinking. Entries under those names must be
    // ShaderProxy objects, as the cast is unchecked. Other indices do nothing.
    if (fIsRoot) {
        const char* name = index == 0 ? "paint1" : (index == 1 ? "paint2" : nullptr);
        if (Shader* entry = name ? FindNamedShader(name) : nullptr) {
            static_cast<ShaderProxy*>(entry)->SetTarget(shader);
        }
        return;
    }
    if (index == 0) {
        fInput0 = shader;
    } else {
        fInput1 = shader;
    }
}

void ShaderComposite::AddNamedShader(const char* name, Shader* shader)
{
    // The map does not own the shaders, and adding a name again replaces its entry. The first
    // entry also changes what PushProxy and IsOutputNode answer.
    if (name) {
        fNamedShaders[name] = shader;
    }
}

Shader* ShaderComposite::FindNamedShader(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    auto it = fNamedShaders.find(name);
    return it == fNamedShaders.end() ? nullptr : it->second;
}

// ----------------------------------------------------------------------------
// ShaderInput

ShaderInput::ShaderInput(Vex_Allocator* allocator, int kind, const char* source)
    : Shader(allocator, SharedPtr<ShaderResource>(), nullptr), fKind(kind), fSource(source ? source : ""),
      fInputTexture(nullptr)
{
}

Shader* ShaderInput::Clone(Vex_Allocator* allocator) const
{
    return new ShaderInput(allocator, fKind, fSource.c_str());
}

void ShaderInput::Log(const char* prefix, bool) const
{
    Vex_Printf("%sShaderInput::Log(%p)::(InputSource:%s)\n", prefix ? prefix : "", (const void*)this,
        fSource.c_str());
}

void ShaderInput::PreparePass(const ShaderPassSize&, const RenderData& draw)
{
    // Sources other than paint1 read the second fill. The texture is borrowed from the outermost
    // draw and taken anew on each walk.
    fInputTexture = fSource == "paint1" ? draw.fFillTexture0 : draw.fFillTexture1;
}

// ----------------------------------------------------------------------------
// ShaderProxy

ShaderProxy::ShaderProxy(Vex_Allocator* allocator) : Shader(allocator, SharedPtr<ShaderResource>(), nullptr) {}

void ShaderProxy::Log(const char* prefix, bool isLast) const
{
    Vex_Printf("%sShaderProxy::Log(%p)\n", prefix ? prefix : "", (const void*)this);
    if (fTarget.NotNull()) {
        fTarget->Log(prefix, isLast);
    }
}

void ShaderProxy::PreparePass(const ShaderPassSize& size, const RenderData& draw)
{
    // A proxy keeps no pass state of its own: the prepared flag and the output live in the node
    // behind it, so proxies with the same target share one output. Without a target the call does
    // nothing.
    if (fTarget.NotNull()) {
        fTarget->PreparePass(size, draw);
    }
}

Texture* ShaderProxy::GetOutputTexture() const
{
    return fTarget.NotNull() ? fTarget->GetOutputTexture() : nullptr;
}

void ShaderProxy::RenderToTexture(Renderer& renderer, Geometry& quad)
{
    if (fTarget.NotNull()) {
        fTarget->RenderToTexture(renderer, quad);
    }
}

void ShaderProxy::CreateOutputTexture(const ShaderPassSize& size)
{
    if (fTarget.NotNull()) {
        fTarget->CreateOutputTexture(size);
    }
}

bool ShaderProxy::HasChildren() const
{
    return fTarget.NotNull() && fTarget->HasChildren();
}

} // namespace Vex
