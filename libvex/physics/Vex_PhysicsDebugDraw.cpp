/*
 * Draws the bodies, joints and particles of a physics world as flat coloured shapes through the
 * engine's renderer. Draw sets the renderer and the scale for the length of one call, then walks
 * the world; every shape ends in Emit, which turns points in metres into pixel vertices. All draws
 * share one geometry and one render data, refilled each time. Bodies are placed where their
 * display objects appear on screen, so positions in pixels are first divided by the scale that
 * Emit multiplies back in.
 */
#include "Vex_PhysicsDebugDraw.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_Geometry.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_ParticleSystem.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Renderer.h"

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_distance_joint.h"
#include "box2d/b2_edge_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_friction_joint.h"
#include "box2d/b2_mouse_joint.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_prismatic_joint.h"
#include "box2d/b2_pulley_joint.h"
#include "box2d/b2_revolute_joint.h"
#include "box2d/b2_weld_joint.h"
#include "box2d/b2_wheel_joint.h"
#include "box2d/b2_world.h"

#include <cmath>

namespace Vex {

namespace {

// Also the size of the point array in DrawCircle and the initial vertex capacity of the shared
// geometry.
const int kCircleSegments = 16;
const b2Color kJointColor(0.5f, 0.8f, 0.8f);

// Being disabled outranks the body type, and only dynamic bodies show whether they are awake or
// asleep.
b2Color BodyColor(const b2Body& body)
{
    if (!body.IsEnabled()) {
        return b2Color(0.5f, 0.5f, 0.3f);
    }
    switch (body.GetType()) {
    case b2_staticBody: return b2Color(0.5f, 0.9f, 0.5f);
    case b2_kinematicBody: return b2Color(0.5f, 0.5f, 0.9f);
    default: return body.IsAwake() ? b2Color(0.95f, 0.75f, 0.5f) : b2Color(0.55f, 0.55f, 0.55f);
    }
}

// The caller's array must hold kCircleSegments points. They are 22.5 degrees apart, so index 4
// lies at 90 degrees, at center.y + radius. The first point is not repeated, since the line loop
// closes itself.
void CirclePoints(const b2Vec2& center, float radius, b2Vec2* points)
{
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = (float)(2.0 * M_PI * i / kCircleSegments);
        points[i] = center + radius * b2Vec2(std::cos(a), std::sin(a));
    }
}

// The local anchors of the kinds that have them.
bool LocalAnchors(b2Joint* joint, b2Vec2& a, b2Vec2& b)
{
    // The type test is what makes each downcast valid. Kinds that are not listed, such as mouse
    // and pulley joints, return false and leave a and b untouched.
    switch (joint->GetType()) {
    case e_revoluteJoint: {
        b2RevoluteJoint* j = static_cast<b2RevoluteJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    case e_prismaticJoint: {
        b2PrismaticJoint* j = static_cast<b2PrismaticJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    case e_distanceJoint: {
        b2DistanceJoint* j = static_cast<b2DistanceJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    case e_wheelJoint: {
        b2WheelJoint* j = static_cast<b2WheelJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    case e_weldJoint: {
        b2WeldJoint* j = static_cast<b2WeldJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    case e_frictionJoint: {
        b2FrictionJoint* j = static_cast<b2FrictionJoint*>(joint);
        a = j->GetLocalAnchorA();
        b = j->GetLocalAnchorB();
        return true;
    }
    default: return false;
    }
}

} // namespace

// A null renderer marks the time outside Draw, when Emit does nothing. The scales of 1 are
// placeholders until Draw sets them.
PhysicsDebugDraw::PhysicsDebugDraw(const Display& display)
    : fDisplay(display),
      fRenderer(nullptr),
      fScale(1.0f),
      fInverseScale(1.0f),
      fGeometry(new Geometry(display.GetAllocator(), Geometry::kLines, kCircleSegments, 0, false)),
      fData(new RenderData())
{
    fData->fGeometry = fGeometry;
}

PhysicsDebugDraw::~PhysicsDebugDraw()
{
    // The render data points at the geometry, so it goes first.
    delete fData;
    delete fGeometry;
}

// Makes the next Emit ask the colour shader for a program again instead of using the remembered
// one.
void PhysicsDebugDraw::ReleasePrograms()
{
    fData->fProgram = nullptr;
}

// Points are in metres and the colour is not yet multiplied by alpha; both conversions happen
// here.
void PhysicsDebugDraw::Emit(const b2Vec2* points, int count, const b2Color& color, float alpha, Primitive primitive)
{
    // The count test also covers empty particle lists, whose data pointer may be null.
    if (!fRenderer || count <= 0) {
        return;
    }
    if (!fData->fProgram) {
        // The built-in "color" filter: plain vertex colours.
        if (Shader* shader = fDisplay.GetShaderFactory().GetColorShader()) {
            shader->Prepare(*fData, 0, 0, 0);
        }
    }
    // Without a colour shader, or if it supplied no program, the shape is skipped.
    if (!fData->fProgram) {
        return;
    }
    // The buffer grows on demand and is not shrunk here. The vertex pointer is fetched after this,
    // because resizing may move the storage.
    if ((int)fGeometry->GetVerticesAllocated() < count) {
        fGeometry->Resize((U32)count, false);
    }
    Geometry::Vertex* v = fGeometry->GetVertexData();
    // Premultiplied colours, as the renderer's default blend expects.
    const U8 r = (U8)std::lround(b2Clamp(color.r * alpha, 0.0f, 1.0f) * 255.0f);
    const U8 g = (U8)std::lround(b2Clamp(color.g * alpha, 0.0f, 1.0f) * 255.0f);
    const U8 b = (U8)std::lround(b2Clamp(color.b * alpha, 0.0f, 1.0f) * 255.0f);
    // Example: red 0.475 at alpha 0.5 becomes 0.2375 * 255 = 60.6, stored as 61, and the alpha
    // 127.5 becomes 128. Clamping first keeps values above 1 from wrapping around in the 8-bit
    // type.
    const U8 a = (U8)std::lround(b2Clamp(alpha, 0.0f, 1.0f) * 255.0f);
    for (int i = 0; i < count; ++i) {
        // Clears the fields that are not set below, which could otherwise keep values from an
        // earlier draw.
        v[i].Zero();
        v[i].x = points[i].x * fScale;
        v[i].y = points[i].y * fScale;
        v[i].rs = r;
        v[i].gs = g;
        v[i].bs = b;
        v[i].as = a;
    }
    // The buffer may be larger than this shape, so the used count keeps leftover vertices out of
    // the draw.
    fGeometry->SetVerticesUsed((U32)count);
    fGeometry->SetPrimitiveType(primitive == kLines       ? Geometry::kLines
                                : primitive == kLineLoop  ? Geometry::kLineLoop
                                : primitive == kTriangles ? Geometry::kTriangles
                                                          : Geometry::kTriangleFan);
    fGeometry->Invalidate();
    fRenderer->Insert(fData);
}

// Darkens the inside and halves its opacity, then draws the outline second so that it lies on top.
// The triangle fan starts at the first point, so the points must form a convex outline.
void PhysicsDebugDraw::Fill(const b2Vec2* points, int count, const b2Color& color)
{
    Emit(points, count, b2Color(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f), 0.5f, kTriangleFan);
    Emit(points, count, color, 1.0f, kLineLoop);
}

void PhysicsDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    Emit(vertices, count, color, 1.0f, kLineLoop);
}

void PhysicsDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color)
{
    Fill(vertices, count, color);
}

void PhysicsDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    b2Vec2 points[kCircleSegments];
    CirclePoints(center, radius, points);
    Fill(points, kCircleSegments, color);
}

// The extra line from the centre to the rim makes the rotation visible; it ends on the rim only if
// axis has unit length.
void PhysicsDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color)
{
    DrawCircle(center, radius, color);
    DrawSegment(center, center + radius * axis, color);
}

void PhysicsDebugDraw::DrawFilledCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    DrawCircle(center, radius, color);
}

void PhysicsDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    const b2Vec2 points[2] = {p1, p2};
    Emit(points, 2, color, 1.0f, kLines);
}

// The axes are 0.4 metres long, which is 12 pixels at 30 pixels per metre: x in red, y in green.
void PhysicsDebugDraw::DrawTransform(const b2Transform& xf)
{
    const float length = 0.4f;
    DrawSegment(xf.p, xf.p + length * xf.q.GetXAxis(), b2Color(1.0f, 0.0f, 0.0f));
    DrawSegment(xf.p, xf.p + length * xf.q.GetYAxis(), b2Color(0.0f, 1.0f, 0.0f));
}

void PhysicsDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color)
{
    DrawFilledCircle(p, 0.5f * size * fInverseScale, color);
}

void PhysicsDebugDraw::DrawBox(const b2Vec2& lower, const b2Vec2& upper, const b2Color& color)
{
    // The corners go round the box in order; with two of them swapped the line loop would cross
    // itself.
    const b2Vec2 points[4] = {lower, b2Vec2(upper.x, lower.y), upper, b2Vec2(lower.x, upper.y)};
    Emit(points, 4, color, 1.0f, kLineLoop);
}

void PhysicsDebugDraw::Draw(PhysicsWorld& world, Renderer& renderer)
{
    if (!world.GetWorld()) {
        return;
    }
    // Must be set before any drawing: Emit drops everything without a renderer, and the helpers
    // rely on both scales. The pixels per metre must not be 0.
    fRenderer = &renderer;
    fScale = world.GetPixelsPerMeter();
    fInverseScale = 1.0f / fScale;
    if (GetFlags() & (e_shapeBit | e_jointBit | e_centerOfMassBit)) {
        DrawBodies(world);
    }
    // Particles come after the bodies, so they are inserted over them.
    if ((GetFlags() & kParticleBit) && world.GetParticleSystems()) {
        DrawParticles(world);
    }
    // What Box2D would draw beyond these (broad-phase pairs) it no longer
    // draws in this version: nothing is left for b2World::DebugDraw.
    fRenderer = nullptr;
    fScale = 1.0f;
    fInverseScale = 1.0f;
}

void PhysicsDebugDraw::DrawParticles(PhysicsWorld& world)
{
    // White discs where the particles are drawn, offset by their object's
    // place on the stage: every fill in one triangle list and every outline
    // in one list of lines, two draws however many particles there are.
    const int kSegments = 8;
    // One unit circle in steps of 45 degrees, computed once and then scaled and moved for each
    // particle.
    b2Vec2 ring[kSegments];
    for (int k = 0; k < kSegments; ++k) {
        const float a = (float)(2.0 * M_PI * k / kSegments);
        ring[k].Set(std::cos(a), std::sin(a));
    }
    // The lists are members so that their memory is reused from frame to frame; clearing keeps the
    // capacity.
    fFillPoints.clear();
    fLinePoints.clear();
    const ParticleSystemSet& systems = *world.GetParticleSystems();
    for (int s = 0; s < systems.GetCount(); ++s) {
        const ParticleSystem& system = *systems.Get(s);
        const int count = system.GetParticleCount();
        // The count is tested first because particle 0 must exist before its user data can be
        // read. That one entry stands for the whole system, and a system without a display object
        // is skipped.
        if (count == 0 || !system.GetUserData(0)) {
            continue;
        }
        const DisplayObject* object = static_cast<const DisplayObject*>(system.GetUserData(0));
        // The object's local origin, taken through its matrix, is its place in pixels. Dividing by
        // the scale gives an offset in metres that can be added to the particle positions.
        Vertex2 origin = {0.0f, 0.0f};
        object->GetSrcToDstMatrix().Apply(origin);
        const b2Vec2 offset(origin.x * fInverseScale, origin.y * fInverseScale);
        const float radius = 0.5f * system.GetDiameter();
        const b2Vec2* positions = system.GetPositions();
        for (int i = 0; i < count; ++i) {
            const b2Vec2 c = positions[i] + offset;
            b2Vec2 points[kSegments];
            for (int k = 0; k < kSegments; ++k) {
                points[k] = c + radius * ring[k];
            }
            // Cuts the octagon into a fan around points[0]: k runs from 1 to 6, giving 6 triangles
            // and 18 vertices per particle.
            for (int k = 1; k + 1 < kSegments; ++k) {
                fFillPoints.push_back(points[0]);
                fFillPoints.push_back(points[k]);
                fFillPoints.push_back(points[k + 1]);
            }
            // Gives 8 edges and 16 vertices per particle. The remainder joins point 7 back to
            // point 0.
            for (int k = 0; k < kSegments; ++k) {
                fLinePoints.push_back(points[k]);
                fLinePoints.push_back(points[(k + 1) % kSegments]);
            }
        }
    }
    // The colours of Fill: a half-transparent half-white inside, white edges.
    Emit(fFillPoints.data(), (int)fFillPoints.size(), b2Color(0.5f, 0.5f, 0.5f), 0.5f, kTriangles);
    // Follows the fills so that the edges of all particles lie above all of the insides.
    Emit(fLinePoints.data(), (int)fLinePoints.size(), b2Color(1.0f, 1.0f, 1.0f), 1.0f, kLines);
}

void PhysicsDebugDraw::DrawBodies(PhysicsWorld& world)
{
    b2World* w = world.GetWorld();
    const uint32 flags = GetFlags();
    // Where each body is drawn: at its display object's place on screen.
    auto drawingTransform = [this](b2Body& body, b2Transform& xf) {
        // Only the position is replaced below; the rotation stays that of the body. A body without
        // a display object keeps its Box2D transform, which matters for joints, since the loop
        // over bodies skips such bodies.
        xf = body.GetTransform();
        DisplayObject* object = PhysicsWorld::GetDisplayObject(body);
        if (!object) {
            return;
        }
        Vertex2 p = {0.0f, 0.0f};
        // The offset is taken off in the object's local coordinates, so it must happen before
        // LocalToContent applies the object's rotation and scale.
        if (object->ShouldOffsetWithAnchor()) {
            const Vertex2 offset = object->GetAnchorOffset();
            p.x -= offset.x;
            p.y -= offset.y;
        }
        object->LocalToContent(p);
        xf.p.Set(p.x * fInverseScale, p.y * fInverseScale);
    };

    for (b2Body* body = w->GetBodyList(); body; body = body->GetNext()) {
        // Leaves out bodies that have nothing on screen, such as one that serves only as an anchor
        // for joints.
        if (!PhysicsWorld::GetDisplayObject(*body)) {
            continue;
        }
        b2Transform xf;
        drawingTransform(*body, xf);
        const b2Color color = BodyColor(*body);
        if (flags & e_shapeBit) {
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
                const b2Shape* shape = f->GetShape();
                switch (shape->GetType()) {
                case b2Shape::e_circle: {
                    const b2CircleShape* c = static_cast<const b2CircleShape*>(shape);
                    // The centre goes through the full transform, since a circle can sit away from
                    // the body's origin; the axis needs only the rotation.
                    DrawSolidCircle(b2Mul(xf, c->m_p), c->m_radius, xf.q.GetXAxis(), color);
                    break;
                }
                case b2Shape::e_edge: {
                    const b2EdgeShape* e = static_cast<const b2EdgeShape*>(shape);
                    DrawSegment(b2Mul(xf, e->m_vertex1), b2Mul(xf, e->m_vertex2), color);
                    break;
                }
                case b2Shape::e_polygon: {
                    const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(shape);
                    // Box2D limits polygons to this many vertices, so the fixed array is large
                    // enough for each of them.
                    b2Vec2 vertices[b2_maxPolygonVertices];
                    for (int i = 0; i < poly->m_count; ++i) {
                        vertices[i] = b2Mul(xf, poly->m_vertices[i]);
                    }
                    DrawSolidPolygon(vertices, poly->m_count, color);
                    break;
                }
                case b2Shape::e_chain: {
                    const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
                    // Each pass draws one segment and the dot at its start, and the dot at the
                    // last vertex follows the loop: 4 vertices give 3 segments and 4 dots. Box2D
                    // stores a closed chain with its first vertex repeated at the end, so it needs
                    // no extra segment here.
                    b2Vec2 v1 = b2Mul(xf, chain->m_vertices[0]);
                    for (int i = 1; i < chain->m_count; ++i) {
                        const b2Vec2 v2 = b2Mul(xf, chain->m_vertices[i]);
                        DrawSegment(v1, v2, color);
                        DrawFilledCircle(v1, 0.05f, color);
                        v1 = v2;
                    }
                    DrawFilledCircle(v1, 0.05f, color);
                    break;
                }
                default: break;
                }
            }
        }
        if (flags & e_centerOfMassBit) {
            DrawTransform(xf);
        }
    }

    // A second pass after all bodies, so that no shape covers a joint line.
    if (flags & e_jointBit) {
        for (b2Joint* joint = w->GetJointList(); joint; joint = joint->GetNext()) {
            b2Transform xfA, xfB;
            drawingTransform(*joint->GetBodyA(), xfA);
            drawingTransform(*joint->GetBodyB(), xfB);
            DrawJoint(joint, xfA.p, xfB.p);
        }
    }
}

// x1 and x2 are the drawn positions of the two bodies, in metres, which may differ from their
// Box2D positions.
void PhysicsDebugDraw::DrawJoint(b2Joint* joint, const b2Vec2& x1, const b2Vec2& x2)
{
    b2Vec2 p1, p2, a, b;
    if (LocalAnchors(joint, a, b)) {
        p1 = x1 + a;
        p2 = x2 + b;
    } else {
        // The remaining kinds use the anchors that Box2D reports in world coordinates.
        p1 = joint->GetAnchorA();
        p2 = joint->GetAnchorB();
    }
    switch (joint->GetType()) {
    case e_mouseJoint: {
        DrawSegment(p1, p2, kJointColor);
        const b2Color green(0.0f, 1.0f, 0.0f);
        // Three pixels at any scale: at 30 pixels per metre the radius passed is 0.1 metres.
        DrawFilledCircle(p1, 3.0f * fInverseScale, green);
        DrawFilledCircle(p2, 3.0f * fInverseScale, green);
        break;
    }
    case e_pulleyJoint: {
        b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(joint);
        const b2Vec2 s1 = pulley->GetGroundAnchorA();
        const b2Vec2 s2 = pulley->GetGroundAnchorB();
        // Traces the rope: from each ground anchor down to its body, and across between the two
        // ground anchors.
        DrawSegment(s1, p1, kJointColor);
        DrawSegment(s2, p2, kJointColor);
        DrawSegment(s1, s2, kJointColor);
        break;
    }
    case e_distanceJoint: DrawSegment(p1, p2, kJointColor); break;
    default:
        // Links body, anchor, anchor and body in one path, so an anchor away from its body still
        // shows which body it belongs to.
        DrawSegment(x1, p1, kJointColor);
        DrawSegment(p1, p2, kJointColor);
        DrawSegment(x2, p2, kJointColor);
        break;
    }
}

} // namespace Vex
