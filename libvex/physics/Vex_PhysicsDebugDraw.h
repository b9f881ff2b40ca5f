// The debug picture of the physics world (the "hybrid" and "debug" draw
// modes): shapes, joints, centres of mass and contact pairs as coloured lines
// and half-transparent fills in content pixels, inserted into the renderer as
// ordinary render data. Outlines follow the display objects where they are
// drawn, also inside moved groups.
#pragma once

#include "Vex_Allocator.h"

#include "box2d/b2_draw.h"

#include <vector>

class b2Joint;

namespace Vex {

class Display;
class Geometry;

class PhysicsWorld;
class Renderer;
struct RenderData;

class PhysicsDebugDraw : public b2Draw {
public:
    // Particles (the engine's own bit beside Box2D's).
    static const uint32 kParticleBit = 0x20;
    // Shapes, joints, pairs, centres of mass and particles.
    static const uint32 kDefaultFlags = e_shapeBit | e_jointBit | e_pairBit | e_centerOfMassBit | kParticleBit;

    explicit PhysicsDebugDraw(const Display& display);
    ~PhysicsDebugDraw() override;

    PhysicsDebugDraw(const PhysicsDebugDraw&) = delete;
    PhysicsDebugDraw& operator=(const PhysicsDebugDraw&) = delete;

    void Draw(PhysicsWorld& world, Renderer& renderer);
    // Forgets the display's program (before the display is torn down).
    void ReleasePrograms();

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
    void DrawFilledCircle(const b2Vec2& center, float radius, const b2Color& color);
    void DrawBox(const b2Vec2& lower, const b2Vec2& upper, const b2Color& color);

private:
    enum Primitive { kLines, kLineLoop, kTriangleFan, kTriangles };
    void Emit(const b2Vec2* points, int count, const b2Color& color, float alpha, Primitive primitive);
    void Fill(const b2Vec2* points, int count, const b2Color& color);
    void DrawBodies(PhysicsWorld& world);
    void DrawParticles(PhysicsWorld& world);
    void DrawJoint(b2Joint* joint, const b2Vec2& x1, const b2Vec2& x2);

    const Display& fDisplay;
    Renderer* fRenderer;
    float fScale;
    float fInverseScale;
    Geometry* fGeometry;
    RenderData* fData;
    // The particles' discs of a frame: fill triangles and outline segments.
    std::vector<b2Vec2> fFillPoints;
    std::vector<b2Vec2> fLinePoints;
};

} // namespace Vex
