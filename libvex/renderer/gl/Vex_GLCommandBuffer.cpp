/*
 * Records rendering as a byte stream, each command being a 32-bit opcode followed by its
 * arguments, and later replays it as GL calls in Execute(). Binding a uniform writes nothing; the
 * next draw compares timestamps and records the values its program lacks. The recording methods,
 * ArgumentSize() and Execute() must agree on every command's layout, because the stream holds no
 * lengths. Initialize() has to run with the context current before anything is replayed, and
 * Execute() leaves the stream empty for the next recording.
 */
#include "Vex_GLCommandBuffer.h"

#include "Vex_GLGeometry.h"
#include "Vex_GLProgram.h"
#include "Vex_GLTexture.h"
#include "Vex_ShaderResource.h"
#include "Vex_Texture.h"
#include "Vex_Uniform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vex {

// Shared by all command buffers, so that stamps from different buffers can be compared with those
// a program remembers.
static U32 sTimestamp = 0;

U32 GLCommandBuffer::GetTimestampCounter()
{
    return sTimestamp;
}

// Plain and indexed triangles are the same GL primitive. What differs is the command that draws
// them.
static GLenum GLModeFor(Geometry::Mode mode)
{
    switch (mode) {
    case Geometry::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case Geometry::kTriangleFan: return GL_TRIANGLE_FAN;
    case Geometry::kTriangles:
    case Geometry::kIndexedTriangles: return GL_TRIANGLES;
    case Geometry::kLineLoop: return GL_LINE_LOOP;
    case Geometry::kLines: return GL_LINES;
    default: return GL_TRIANGLES;
    }
}

GLCommandBuffer::GLCommandBuffer(Vex_Allocator* allocator)
    : CommandBuffer(allocator),
      fRecordVersion(0),
      fExecuteVersion(0),
      fCurrentProgram(nullptr),
      fDefaultFBO(0),
      fIdentityIndices(0),
      fQuadIndices(0),
      fQuadListIndices(0),
      fFlushInterval(0),
      fDrawnSinceFlush(0),
      fPieceFences(),
      fNextPieceFence(0),
      fExecutedGeometry(nullptr),
      fGPUTime(0.0f),
      fTimeTransform(nullptr)
{
    // A null uniform marks a slot as unbound, and ApplyUniforms() passes over it.
    for (auto& update : fUniformUpdates) {
        update.uniform = nullptr;
        update.timestamp = 0;
    }
    for (auto& value : fCachedQuery) {
        value = -1;
    }
}

// The renderer claims its context before it deletes its command buffers: the
// shared index buffers go with them (a relaunch keeps the context).
GLCommandBuffer::~GLCommandBuffer()
{
    // A name is still 0 if its pattern was never drawn, since BindStaticIndices() creates the
    // buffers on first use.
    const GLuint buffers[3] = {fIdentityIndices, fQuadIndices, fQuadListIndices};
    for (GLuint buffer : buffers) {
        if (buffer) {
            glDeleteBuffers(1, &buffer);
        }
    }
}

void GLCommandBuffer::Initialize()
{
    GLExtensions::Load();
    // A new context: buffers of an earlier one are gone.
    fIdentityIndices = 0;
    // Zero makes BindStaticIndices() build the buffer again. The old names are not deleted here,
    // because the new context may already use the same numbers for other objects.
    fQuadIndices = 0;
    fQuadListIndices = 0;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Attributes 0 to 3 are expected to stay enabled between draws. DrawCompactQuads() turns off
    // number 3 for a while and turns it on again.
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
    }
    InitializeFBO();
    // Mesa's software rasterisers bin a whole flush before their threads
    // start: flushing every few thousand vertices lets them overlap.
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // An interval of 0 switches splitting off: Drawn() then never flushes and NextPiece() returns
    // the whole count.
    fFlushInterval = name && (strstr(name, "llvmpipe") || strstr(name, "softpipe")) ? kSoftwareFlushVertices : 0;
    InitializeCachedParams();
    if (GetCachedParam(kMaxTextureSize) < 0) {
        CacheQueryParam(kMaxTextureSize);
    }
}

void GLCommandBuffer::InitializeFBO()
{
    // The window's framebuffer is not number 0 on every platform, so whichever one is bound at
    // this moment becomes the default. It must therefore be bound before Initialize() is called.
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    fDefaultFBO = GLuint(name);
}

void GLCommandBuffer::InitializeCachedParams()
{
    for (auto& value : fCachedQuery) {
        value = -1;
    }
}

void GLCommandBuffer::CacheQueryParam(S32 param)
{
    if (param == kMaxTextureSize) {
        GLint value = -1;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        fCachedQuery[kMaxTextureSize] = value;
    }
}

S32 GLCommandBuffer::GetCachedParam(S32 param)
{
    // Answers from the cache without a GL call. The result is -1 for other parameters and before
    // the first query.
    return param == kMaxTextureSize ? fCachedQuery[kMaxTextureSize] : -1;
}

void GLCommandBuffer::ClearUserUniforms()
{
    // The remaining slots keep their bindings, among them slot 4, which ApplyUniforms() reads as
    // the total time.
    static const U32 kSlots[] = {1, 2, 3, 8, 9, 10, 11};
    for (U32 slot : kSlots) {
        fUniformUpdates[slot].uniform = nullptr;
        fUniformUpdates[slot].timestamp = 0;
    }
}

void GLCommandBuffer::BindFrameBufferObject(FrameBufferObject* fbo)
{
    // The stream stores the pointer to the GPU object as it is now, so that object must live until
    // Execute(). A null argument selects the default framebuffer through an opcode of its own.
    if (fbo) {
        Write<U32>(kCommandBindFrameBufferObject);
        Write<GPUResource*>(fbo->GetGPUResource());
    } else {
        Write<U32>(kCommandUnBindFrameBufferObject);
    }
    ++fNumCommands;
}

void GLCommandBuffer::BindGeometry(Geometry* geometry)
{
    Write<U32>(kCommandBindGeometry);
    Write<GPUResource*>(geometry->GetGPUResource());
    ++fNumCommands;
}

void GLCommandBuffer::BindTexture(Texture* texture, U32 unit)
{
    // A camera texture takes the camera's latest frame when bound.
    fNeedsMainThread = fNeedsMainThread || texture->GetType() == CPUResource::kVideoTexture;
    Write<U32>(kCommandBindTexture);
    Write<U32>(unit);
    Write<GPUResource*>(texture->GetGPUResource());
    ++fNumCommands;
}

void GLCommandBuffer::BindUniform(Uniform* uniform, U32 slot)
{
    // A slot out of range is ignored. Otherwise each call takes a new stamp, even for the same
    // uniform, and this is what gets a changed value sent again: changing the uniform without
    // binding it afterwards leaves the stamp as it was.
    if (slot >= kNumUniformSlots) {
        return;
    }
    fUniformUpdates[slot].uniform = uniform;
    fUniformUpdates[slot].timestamp = ++sTimestamp;
}

void GLCommandBuffer::BindProgram(Program* program, Program::Version version)
{
    Write<U32>(kCommandBindProgram);
    Write<U32>(U32(version));
    Write<GPUResource*>(program->GetGPUResource());
    ++fNumCommands;
    // A version is compiled at its first bind, from the program's sources.
    const GLProgram* built = static_cast<const GLProgram*>(program->GetGPUResource());
    // Once set, the flag holds for the whole recording, until Execute() clears it. A single camera
    // texture or unbuilt program version is enough.
    fNeedsMainThread = fNeedsMainThread || !built || !built->IsBuilt(U32(version));
    // Recording and replay each track their own version, since replay happens later and passes
    // through the binds again. The draws that follow use this version, the program and its time
    // transform, so the program must be bound before them.
    fRecordVersion = U32(version);
    fCurrentProgram = program;
    ShaderResource* resource = program->GetShaderResource();
    fTimeTransform = resource ? resource->GetTimeTransform() : nullptr;
}

void GLCommandBuffer::SetBlendEnabled(bool enabled)
{
    Write<U32>(enabled ? kCommandEnableBlend : kCommandDisableBlend);
    ++fNumCommands;
}

void GLCommandBuffer::SetBlendFunction(const BlendMode& mode)
{
    // The factors are translated to GL values while recording, so that Execute() can pass them on
    // unchanged.
    Write<U32>(kCommandSetBlendFunction);
    Write<U32>(BlendMode::GLenumForParam(mode.fSrcColor));
    Write<U32>(BlendMode::GLenumForParam(mode.fDstColor));
    Write<U32>(BlendMode::GLenumForParam(mode.fSrcAlpha));
    Write<U32>(BlendMode::GLenumForParam(mode.fDstAlpha));
    ++fNumCommands;
}

void GLCommandBuffer::SetBlendEquation(RenderTypes::BlendEquation equation)
{
    GLenum value;
    // Any equation other than the two subtracting ones is recorded as addition.
    switch (equation) {
    case RenderTypes::kSubtractEquation: value = GL_FUNC_SUBTRACT; break;
    case RenderTypes::kReverseSubtractEquation: value = GL_FUNC_REVERSE_SUBTRACT; break;
    default: value = GL_FUNC_ADD; break;
    }
    Write<U32>(kCommandSetBlendEquation);
    Write<U32>(value);
    ++fNumCommands;
}

void GLCommandBuffer::WriteRegionCommand(U32 command, S32 x, S32 y, S32 width, S32 height)
{
    // Viewport and scissor share this layout of four 32-bit values, which ArgumentSize() counts as
    // 16 bytes.
    Write<U32>(command);
    Write<S32>(x);
    Write<S32>(y);
    Write<S32>(width);
    Write<S32>(height);
    ++fNumCommands;
}

void GLCommandBuffer::SetViewport(S32 x, S32 y, S32 width, S32 height)
{
    WriteRegionCommand(kCommandSetViewport, x, y, width, height);
}

void GLCommandBuffer::SetScissorEnabled(bool enabled)
{
    Write<U32>(enabled ? kCommandEnableScissor : kCommandDisableScissor);
    ++fNumCommands;
}

void GLCommandBuffer::SetScissorRegion(S32 x, S32 y, S32 width, S32 height)
{
    WriteRegionCommand(kCommandSetScissorRegion, x, y, width, height);
}

void GLCommandBuffer::SetMultisampleEnabled(bool enabled)
{
    Write<U32>(enabled ? kCommandEnableMultisample : kCommandDisableMultisample);
    ++fNumCommands;
}

void GLCommandBuffer::Clear(float r, float g, float b, float a)
{
    Write<U32>(kCommandClear);
    Write<float>(r);
    Write<float>(g);
    Write<float>(b);
    Write<float>(a);
    ++fNumCommands;
}

void GLCommandBuffer::Draw(U32 offset, U32 count, Geometry::Mode mode)
{
    // Leaving before the uniforms are handled is fine, because DrawIndexed() records them itself.
    if (mode == Geometry::kIndexedTriangles) {
        DrawIndexed(offset, count, mode);
        return;
    }
    // The uniform commands must come before the draw in the stream, or the draw would be replayed
    // with the previous values.
    if (fCurrentProgram) {
        ApplyUniforms(fCurrentProgram->GetGPUResource());
    }
    Write<U32>(kCommandDraw);
    Write<U32>(GLModeFor(mode));
    Write<U32>(offset);
    Write<U32>(count);
    ++fNumCommands;
}

void GLCommandBuffer::DrawIndexed(U32 offset, U32 count, Geometry::Mode mode)
{
    if (fCurrentProgram) {
        ApplyUniforms(fCurrentProgram->GetGPUResource());
    }
    Write<U32>(kCommandDrawIndexed);
    Write<U32>(GL_TRIANGLES);
    Write<U32>(count);
    ++fNumCommands;
}

void GLCommandBuffer::WriteBatchDraw(U32 opcode, U32 offset, U32 count)
{
    // The meaning of the offset depends on the opcode: a first vertex for triangle and quad
    // batches, a distance in bytes for the compact and frame kinds.
    if (fCurrentProgram) {
        ApplyUniforms(fCurrentProgram->GetGPUResource());
    }
    Write<U32>(opcode);
    Write<U32>(offset);
    Write<U32>(count);
    ++fNumCommands;
}

void GLCommandBuffer::DrawTriangleBatch(U32 offset, U32 count)
{
    WriteBatchDraw(kCommandDrawTriangleBatch, offset, count);
}

void GLCommandBuffer::DrawCompactQuadBatch(U32 byteOffset, U32 count)
{
    WriteBatchDraw(kCommandDrawCompactQuadBatch, byteOffset, count);
}

void GLCommandBuffer::DrawCompactQuadList(U32 byteOffset, U32 count)
{
    WriteBatchDraw(kCommandDrawCompactQuadList, byteOffset, count);
}

void GLCommandBuffer::DrawFrameQuadBatch(U32 byteOffset, U32 count)
{
    WriteBatchDraw(kCommandDrawFrameQuadBatch, byteOffset, count);
}

void GLCommandBuffer::DrawQuadBatch(U32 offset, U32 count)
{
    WriteBatchDraw(kCommandDrawQuadBatch, offset, count);
}

void GLCommandBuffer::BindStaticIndices(GLuint& buffer, IndexPattern pattern)
{
    // The buffer is passed by reference so that its new name is kept in the member and the indices
    // are built only once. It is left bound in either case, and the callers unbind it after
    // drawing.
    if (buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        return;
    }
    // Both orders make two triangles from four vertices but split the quad differently: the first
    // shares the edge between vertices 1 and 2, the second the edge between 0 and 1.
    static const U32 kQuad[6] = {0, 1, 2, 2, 1, 3};
    static const U32 kQuadList[6] = {0, 1, 2, 0, 3, 1};
    // 16-bit indices reach 65536 vertices. That makes 16384 quads and 98304 indices for the quad
    // patterns.
    std::vector<GLushort> indices(pattern == kIdentityPattern ? 65536u : 65536u / 4u * 6u);
    if (pattern == kIdentityPattern) {
        for (U32 i = 0; i < 65536u; ++i) {
            indices[i] = GLushort(i);
        }
    } else {
        const U32* order = pattern == kQuadPattern ? kQuad : kQuadList;
        // Each quad repeats the order four vertices further on, so the second quad of kQuad is 4,
        // 5, 6, 6, 5, 7. The last one starts at 65532 and its highest index, 65535, still fits.
        for (U32 q = 0, n = 0; q < 65536u; q += 4) {
            for (U32 k = 0; k < 6; ++k) {
                indices[n++] = GLushort(q + order[k]);
            }
        }
    }
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(
        GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(), GL_STATIC_DRAW);
}

void GLCommandBuffer::Drawn(U32 vertices)
{
    if (fFlushInterval == 0) {
        return;
    }
    // NextPiece() computes the remaining room from this count, so the drawing loops must call
    // Drawn() after each piece and before they ask for the next.
    fDrawnSinceFlush += vertices;
    if (fDrawnSinceFlush >= fFlushInterval) {
        FlushPiece();
        fDrawnSinceFlush = 0;
    }
}

void GLCommandBuffer::FlushPiece()
{
    // The flush has to come before the wait. The wait passes no flush flag, so a fence can only be
    // reached if a glFlush() after its creation has sent it, and for the newest fence that is this
    // one.
    glFlush();
    const GLExtensions& ext = GLExtensions::Load();
    if (!ext.HasFences()) {
        return;
    }
    // The fences form a ring. The entry about to be reused belongs to the piece flushed
    // kPiecesInFlight calls ago, and waiting for it limits how many pieces are queued, unless the
    // wait times out.
    GLsync& fence = fPieceFences[fNextPieceFence];
    fNextPieceFence = (fNextPieceFence + 1) % U32(kPiecesInFlight);
    if (fence) {
        // A second at most: a rasteriser that takes longer is not waited for.
        ext.clientWaitSync(fence, 0, 1000000000ull);
        ext.deleteSync(fence);
    }
    fence = ext.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE_APPLE, 0);
}

void GLCommandBuffer::ReleasePieceFences()
{
    // The fences are deleted without waiting for them. An entry is set only after FlushPiece()
    // found the fence functions, so deleteSync can be called for it.
    for (GLsync& fence : fPieceFences) {
        if (fence) {
            GLExtensions::Load().deleteSync(fence);
            fence = nullptr;
        }
    }
    fNextPieceFence = 0;
}

U32 GLCommandBuffer::NextPiece(U32 count, U32 unit) const
{
    if (fFlushInterval == 0) {
        return count;
    }
    // The piece fills the room left before the next flush, rounded down to whole primitives. With
    // an interval of 100 and 90 vertices drawn, the room of 10 gives 8 for quads. With 98 drawn it
    // would give 0, so one whole unit is taken instead, which keeps the callers' loops moving.
    const U32 room = fFlushInterval > fDrawnSinceFlush ? fFlushInterval - fDrawnSinceFlush : 0;
    return std::min(count, std::max(unit, room / unit * unit));
}

void GLCommandBuffer::DrawThroughIdentityIndices(U32 first, U32 count)
{
    // Vertices past 65535 cannot be named by a 16-bit index, so such a range is drawn directly and
    // in one piece. For example, first 65000 with count 600 ends at 65600 and takes this path.
    if (first + count > 65536u) {
        glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
        Drawn(count);
        return;
    }
    BindStaticIndices(fIdentityIndices, kIdentityPattern);
    while (count > 0) {
        const U32 n = NextPiece(count, 3);
        // Index i names vertex i, so the result equals a direct draw. The offset is in bytes: a
        // piece starting at vertex 300 begins at byte 600.
        glDrawElements(GL_TRIANGLES, GLsizei(n), GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(uintptr_t(first) * sizeof(GLushort)));
        Drawn(n);
        first += n;
        count -= n;
    }
    // The batch geometry binds no index buffer of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLCommandBuffer::DrawThroughQuadIndices(U32 first, U32 count)
{
    // The index buffer describes quads that start at multiples of 4 and end within 65536 vertices.
    // Nothing is drawn for any other range.
    if ((first & 3u) || first + count > 65536u) {
        return;
    }
    BindStaticIndices(fQuadIndices, kQuadPattern);
    while (count > 0) {
        const U32 n = NextPiece(count, 4);
        // Four vertices correspond to six indices. A piece of 8 vertices from vertex 12 draws 12
        // indices, starting at index 18, which is byte 36.
        glDrawElements(GL_TRIANGLES, GLsizei(n / 4 * 6), GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(uintptr_t(first / 4 * 6) * sizeof(GLushort)));
        Drawn(n);
        first += n;
        count -= n;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLCommandBuffer::DrawCompactQuads(U32 byteOffset, U32 count, bool quadList, bool frame)
{
    GLGeometry* geometry = fExecutedGeometry;
    const char* base = geometry ? static_cast<const char*>(geometry->GetClientVertices()) : nullptr;
    // A geometry with client vertices must have been bound earlier in the same replay. The limit
    // applies only to the batch form, which reaches its whole range through one set of indices;
    // the list form moves its base pointer and may be longer.
    if (!base || (!quadList && count > 65536u)) {
        return;
    }
    // The same values reach the program: a_Position and a_TexCoord.xy from
    // their floats, a_ColorScale from its bytes, a_UserData from the whole
    // numbers of frame vertices (or, which the program does not read, its
    // constant value).
    const GLsizei stride = frame ? sizeof(FrameVertex) : sizeof(CompactVertex);
    auto point = [stride, frame](const char* p) {
        // These are memory addresses, which GL accepts as such only while no array buffer is
        // bound. The offsets come from CompactVertex for both kinds, so FrameVertex must keep x, u
        // and rs in the same places.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, p + offsetof(CompactVertex, x));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, p + offsetof(CompactVertex, u));
        // Colour bytes are normalised, so 255 arrives as 1.0. The user data below is not, so 40
        // arrives as 40.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, p + offsetof(CompactVertex, rs));
        if (frame) {
            glVertexAttribPointer(3, 4, GL_UNSIGNED_SHORT, GL_FALSE, stride, p + offsetof(FrameVertex, box));
        }
    };
    base += byteOffset;
    // Compact vertices carry no data for attribute 3. Left enabled, it would go on reading through
    // the pointer set for an earlier geometry.
    if (!frame) {
        glDisableVertexAttribArray(3);
    }
    if (quadList) {
        BindStaticIndices(fQuadListIndices, kQuadListPattern);
        while (count > 0) {
            // Indices restart at 0 for each piece while the base moves on, so a piece may not
            // exceed 65536 vertices. Without a flush interval, 100000 vertices are drawn as 65536
            // and then 34464.
            const U32 n = std::min(NextPiece(count, 4), 65536u);
            point(base);
            glDrawElements(GL_TRIANGLES, GLsizei(n / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            Drawn(n);
            base += size_t(n) * stride;
            count -= n;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        // Setting the pointers once is enough here, because DrawThroughQuadIndices() advances
        // through the index buffer and leaves the base alone.
        point(base);
        DrawThroughQuadIndices(0, count);
    }
    if (!frame) {
        glEnableVertexAttribArray(3);
    }
    // The attribute pointers were replaced above, so the geometry is bound again for the draws
    // that follow it.
    geometry->Bind();
}

void GLCommandBuffer::ApplyUniforms(GPUResource* programObject)
{
    GLProgram* program = static_cast<GLProgram*>(programObject);
    if (!program) {
        return;
    }
    Uniform* totalTime = fUniformUpdates[4].uniform;
    float savedTime = 0.0f;
    bool transformed = false;
    // The time is saved here and not through Apply(), which stores it only when it meets a new
    // timestamp. A later draw with the same stamp would otherwise have nothing to restore.
    if (fTimeTransform && totalTime) {
        totalTime->GetValue(savedTime);
        transformed = fTimeTransform->Apply(totalTime, nullptr, fUniformUpdates[4].timestamp);
    }
    for (U32 slot = 0; slot < kNumUniformSlots; ++slot) {
        const UniformUpdate& update = fUniformUpdates[slot];
        // Stamps are remembered per slot and program version. An equal stamp means this binding
        // was already recorded for that version, so a run of draws with unchanged bindings adds no
        // uniform commands.
        if (update.uniform && update.timestamp != program->GetUniformTimestamp(slot, fRecordVersion)) {
            ApplyUniform(program, slot);
        }
    }
    // The transformed time is already in the stream, so the shared uniform can get its real value
    // back. If 7.5 was transformed to 1.5, the program receives 1.5 and the uniform holds 7.5
    // again.
    if (transformed) {
        totalTime->SetValue(savedTime);
    }
}

void GLCommandBuffer::ApplyUniform(GLProgram* program, U32 slot)
{
    const UniformUpdate& update = fUniformUpdates[slot];
    // The stamp is stored while recording, before GL has received the value. The stream must
    // therefore be executed, or the program would be taken as up to date without being so.
    program->SetUniformTimestamp(slot, fRecordVersion, update.timestamp);
    U32 type = update.uniform->GetDataType();
    if (type >= Uniform::kNumBuiltInVariables) {
        return;
    }
    // An existing program can give the location now, and a uniform it does not use costs no
    // command. Otherwise the program and slot are recorded, and Execute() looks the location up.
    if (program->GetHandle() != 0) {
        GLint location = program->GetUniformLocation(slot, fRecordVersion);
        if (location >= 0) {
            // The typed opcodes follow the order of DataType, so adding the type selects one:
            // kVec3 is 2 and gives the third opcode after the base.
            Write<U32>(kCommandApplyUniformScalar + type);
            Write<S32>(location);
            WriteUniform(update.uniform);
            ++fNumCommands;
        }
        return;
    }
    Write<U32>(kCommandApplyUniformFromPointerScalar + type);
    Write<GPUResource*>(program);
    Write<U32>(slot);
    WriteUniform(update.uniform);
    ++fNumCommands;
}

void GLCommandBuffer::WriteUniform(const Uniform* uniform)
{
    // The values themselves go into the stream, so later changes to the uniform do not affect
    // commands already recorded.
    Append(uniform->GetData(), uniform->GetSizeInBytes());
}

// Indexed by DataType. The counts must match Uniform::NumValuesForType(), which decides how much
// WriteUniform() writes.
static const U32 kFloatsForType[6] = {1, 2, 3, 4, 9, 16};

U32 GLCommandBuffer::ArgumentSize(U32 opcode)
{
    // The size excludes the opcode and depends on the pointer width. A mat4 with a known location
    // takes 4 + 64 = 68 bytes; through a program pointer of 8 bytes it takes 8 + 4 + 64 = 76.
    const U32 ptr = sizeof(GPUResource*);
    switch (opcode) {
    case kCommandBindFrameBufferObject: return ptr;
    case kCommandUnBindFrameBufferObject: return 0;
    case kCommandBindGeometry: return ptr;
    case kCommandBindTexture: return 4 + ptr;
    case kCommandBindProgram: return 4 + ptr;
    case kCommandEnableBlend:
    case kCommandDisableBlend: return 0;
    case kCommandSetBlendFunction: return 16;
    case kCommandSetBlendEquation: return 4;
    case kCommandSetViewport: return 16;
    case kCommandEnableScissor:
    case kCommandDisableScissor: return 0;
    case kCommandSetScissorRegion: return 16;
    case kCommandEnableMultisample:
    case kCommandDisableMultisample: return 0;
    case kCommandClear: return 16;
    case kCommandDraw: return 12;
    case kCommandDrawIndexed: return 8;
    case kCommandDrawTriangleBatch: return 8;
    case kCommandDrawQuadBatch: return 8;
    case kCommandDrawCompactQuadBatch: return 8;
    case kCommandDrawCompactQuadList: return 8;
    case kCommandDrawFrameQuadBatch: return 8;
    default:
        if (opcode >= kCommandApplyUniformScalar && opcode <= kCommandApplyUniformMat4) {
            return 4 + 4 * kFloatsForType[opcode - kCommandApplyUniformScalar];
        }
        if (opcode >= kCommandApplyUniformFromPointerScalar && opcode <= kCommandApplyUniformFromPointerMat4) {
            return ptr + 4 + 4 * kFloatsForType[opcode - kCommandApplyUniformFromPointerScalar];
        }
        return 0;
    }
}

void GLCommandBuffer::GetOpcodes(Array<U32>& out, Array<U32>* offsets) const
{
    // Walks the stream without running it, which works only before Execute() empties it. Offsets
    // count bytes to each opcode: after a clear at 0, with 4 bytes of opcode and 16 of arguments,
    // the next one is at 20.
    const U8* p = fBuffer;
    for (U32 i = 0; i < fNumCommands; ++i) {
        U32 opcode;
        memcpy(&opcode, p, sizeof(opcode));
        out.Append(opcode);
        if (offsets) {
            offsets->Append(U32(p - fBuffer));
        }
        p += sizeof(U32) + ArgumentSize(opcode);
    }
}

static void UploadUniform(U32 type, GLint location, const float* values)
{
    switch (type) {
    case Uniform::kScalar: glUniform1f(location, values[0]); break;
    case Uniform::kVec2: glUniform2fv(location, 1, values); break;
    case Uniform::kVec3: glUniform3fv(location, 1, values); break;
    case Uniform::kVec4: glUniform4fv(location, 1, values); break;
    // Matrices are stored by columns, as GL expects, so no transposition is requested; ES 2.0 does
    // not accept one.
    case Uniform::kMat3: glUniformMatrix3fv(location, 1, GL_FALSE, values); break;
    case Uniform::kMat4: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    default: break;
    }
}

float GLCommandBuffer::Execute(bool measureGPU)
{
    fOffset = fBuffer;
    fDrawnSinceFlush = 0;
    // Compact draws take their vertices from the geometry bound during this replay, so none may
    // remain from the previous one.
    fExecutedGeometry = nullptr;
    for (U32 i = 0; i < fNumCommands; ++i) {
        U32 opcode = Read<U32>();
        switch (opcode) {
        case kCommandBindFrameBufferObject: {
            GLFrameBufferObject* fbo = static_cast<GLFrameBufferObject*>(Read<GPUResource*>());
            // The argument is read before it is tested, here and in the cases below. Skipping the
            // read for a null object would leave the position wrong for every later command.
            if (fbo) {
                fbo->Bind();
            }
            break;
        }
        case kCommandUnBindFrameBufferObject: glBindFramebuffer(GL_FRAMEBUFFER, fDefaultFBO); break;
        case kCommandBindGeometry: {
            GLGeometry* geometry = static_cast<GLGeometry*>(Read<GPUResource*>());
            if (geometry) {
                geometry->Bind();
            }
            // A null geometry is stored as well, which makes following compact draws do nothing.
            fExecutedGeometry = geometry;
            break;
        }
        case kCommandBindTexture: {
            U32 unit = Read<U32>();
            GLTexture* texture = static_cast<GLTexture*>(Read<GPUResource*>());
            if (texture) {
                texture->Bind(unit);
            }
            break;
        }
        case kCommandBindProgram: {
            // Kept for the uniform commands that carry a program pointer, since they find their
            // location by slot and version.
            fExecuteVersion = Read<U32>();
            GLProgram* program = static_cast<GLProgram*>(Read<GPUResource*>());
            if (program) {
                program->Bind(static_cast<Program::Version>(fExecuteVersion));
            }
            break;
        }
        case kCommandEnableBlend: glEnable(GL_BLEND); break;
        case kCommandDisableBlend: glDisable(GL_BLEND); break;
        case kCommandSetBlendFunction: {
            // Separate declarators are evaluated from left to right, matching the order of
            // writing. Reads placed directly in the call's arguments would have no fixed order.
            U32 sc = Read<U32>(), dc = Read<U32>(), sa = Read<U32>(), da = Read<U32>();
            glBlendFuncSeparate(sc, dc, sa, da);
            break;
        }
        case kCommandSetBlendEquation: glBlendEquation(Read<U32>()); break;
        case kCommandSetViewport: {
            S32 x = Read<S32>(), y = Read<S32>(), w = Read<S32>(), h = Read<S32>();
            glViewport(x, y, w, h);
            break;
        }
        case kCommandEnableScissor: glEnable(GL_SCISSOR_TEST); break;
        case kCommandDisableScissor: glDisable(GL_SCISSOR_TEST); break;
        case kCommandSetScissorRegion: {
            S32 x = Read<S32>(), y = Read<S32>(), w = Read<S32>(), h = Read<S32>();
            glScissor(x, y, w, h);
            break;
        }
        // OpenGL ES 2.0 has no switch for multisampling, so these commands are consumed without
        // effect.
        case kCommandEnableMultisample:
        case kCommandDisableMultisample: break;
        case kCommandClear: {
            float r = Read<float>(), g = Read<float>(), b = Read<float>(), a = Read<float>();
            glClearColor(r, g, b, a);
            glClear(GL_COLOR_BUFFER_BIT);
            break;
        }
        case kCommandDraw: {
            U32 mode = Read<U32>(), first = Read<U32>(), count = Read<U32>();
            glDrawArrays(mode, GLint(first), GLsizei(count));
            Drawn(count);
            break;
        }
        case kCommandDrawTriangleBatch: {
            U32 first = Read<U32>(), count = Read<U32>();
            DrawThroughIdentityIndices(first, count);
            break;
        }
        case kCommandDrawQuadBatch: {
            U32 first = Read<U32>(), count = Read<U32>();
            DrawThroughQuadIndices(first, count);
            break;
        }
        case kCommandDrawCompactQuadBatch: {
            U32 byteOffset = Read<U32>(), count = Read<U32>();
            DrawCompactQuads(byteOffset, count, false);
            break;
        }
        case kCommandDrawCompactQuadList: {
            U32 byteOffset = Read<U32>(), count = Read<U32>();
            DrawCompactQuads(byteOffset, count, true);
            break;
        }
        case kCommandDrawFrameQuadBatch: {
            U32 byteOffset = Read<U32>(), count = Read<U32>();
            DrawCompactQuads(byteOffset, count, false, true);
            break;
        }
        case kCommandDrawIndexed: {
            U32 mode = Read<U32>(), count = Read<U32>();
            glDrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, nullptr);
            Drawn(count);
            break;
        }
        default:
            if (opcode >= kCommandApplyUniformScalar && opcode <= kCommandApplyUniformMat4) {
                U32 type = opcode - kCommandApplyUniformScalar;
                GLint location = Read<S32>();
                // Sixteen floats hold the largest type, a mat4. Smaller types fill only the
                // beginning, and the position advances by exactly what was copied.
                float values[16];
                memcpy(values, fOffset, 4 * kFloatsForType[type]);
                fOffset += 4 * kFloatsForType[type];
                UploadUniform(type, location, values);
            } else if (opcode >= kCommandApplyUniformFromPointerScalar && opcode <= kCommandApplyUniformFromPointerMat4) {
                U32 type = opcode - kCommandApplyUniformFromPointerScalar;
                GLProgram* program = static_cast<GLProgram*>(Read<GPUResource*>());
                U32 slot = Read<U32>();
                float values[16];
                memcpy(values, fOffset, 4 * kFloatsForType[type]);
                fOffset += 4 * kFloatsForType[type];
                // By now the bind earlier in the stream has been replayed, so a location unknown
                // while recording can be found. A missing program or unused uniform gives -1, and
                // the values already read are dropped.
                GLint location = program ? program->GetUniformLocation(slot, fExecuteVersion) : -1;
                if (location >= 0) {
                    UploadUniform(type, location, values);
                }
            }
            // Any other opcode carries no arguments.
            break;
        }
    }
    // Uniform bindings and the current program are not reset here and carry over to the next
    // recording. Only the stream, its fences and the main-thread flag start afresh.
    ReleasePieceFences();
    fBytesUsed = 0;
    fNumCommands = 0;
    fOffset = nullptr;
    fNeedsMainThread = false;
    return fGPUTime;
}

} // namespace Vex
