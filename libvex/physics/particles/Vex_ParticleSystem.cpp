// Creation, destruction, queries and properties of a particle system (the
// step itself is in Vex_ParticleSolver.cpp).
#include "Vex_ParticleSystem.h"

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_edge_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Vex {

namespace {

// The default fill spacing, in diameters (also what a particle's mass covers).
const float kParticleStride = 0.75f;

} // namespace

// Gives the signed distance from the world point p to one child of the shape, and a unit world
// normal pointing from the shape towards p. Circles and polygons give negative distances inside.
// Edges and chains have no inside, so their distance stays at zero or above and the normal faces
// whichever side p is on. childIndex matters for chains alone.
void ParticleShapeDistance(const b2Shape& shape, const b2Transform& xf, const b2Vec2& p, int childIndex,
                           float& distance, b2Vec2& normal)
{
    switch (shape.GetType()) {
    case b2Shape::e_circle: {
        const b2CircleShape& circle = static_cast<const b2CircleShape&>(shape);
        const b2Vec2 d = p - b2Mul(xf, circle.m_p);
        const float length = d.Length();
        // At the circle's centre there is no direction to divide out, so a fixed normal stands in
        // for it and the division by zero is avoided.
        normal = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(0.0f, -1.0f);
        distance = length - circle.m_radius;
        return;
    }
    case b2Shape::e_polygon: {
        const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(shape);
        // The point is moved into the polygon's frame once, which saves transforming each vertex
        // and normal. The results then have to be turned back by the rotation.
        const b2Vec2 local = b2MulT(xf, p);
        float maxSeparation = -b2_maxFloat;
        b2Vec2 maxNormal = local;
        // Finds the edge whose line the point is furthest in front of. A positive result for one
        // edge is enough to put the point outside a convex shape. Inside, the largest value
        // belongs to the nearest face: with a square of half width 1 and the point (0.5, 0) the
        // four values are -0.5, -1.5, -1 and -1, so the right-hand face wins with -0.5.
        for (int i = 0; i < polygon.m_count; ++i) {
            const float s = b2Dot(polygon.m_normals[i], local - polygon.m_vertices[i]);
            if (s > maxSeparation) {
                maxSeparation = s;
                maxNormal = polygon.m_normals[i];
            }
        }
        if (maxSeparation > 0.0f) {
            // Outside: the nearest point of the outline.
            b2Vec2 best = maxSeparation * maxNormal;
            float bestSquared = maxSeparation * maxSeparation;
            for (int i = 0; i < polygon.m_count; ++i) {
                const b2Vec2 a = polygon.m_vertices[i];
                const b2Vec2 b = polygon.m_vertices[i + 1 < polygon.m_count ? i + 1 : 0];
                const b2Vec2 e = b - a;
                const float t = b2Clamp(b2Dot(local - a, e) / b2Max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
                const b2Vec2 d = local - (a + t * e);
                const float squared = d.LengthSquared();
                if (squared < bestSquared) {
                    bestSquared = squared;
                    best = d;
                }
            }
            distance = std::sqrt(bestSquared);
            normal = b2Mul(xf.q, distance > b2_epsilon ? (1.0f / distance) * best : maxNormal);
        } else {
            distance = maxSeparation;
            // A normal is a direction, so it takes the rotation without the translation.
            normal = b2Mul(xf.q, maxNormal);
        }
        // The polygon's skin counts as solid, so the distance is measured from a surface m_radius
        // beyond the edges.
        distance -= polygon.m_radius;
        return;
    }
    case b2Shape::e_edge:
    case b2Shape::e_chain: {
        b2EdgeShape edge;
        if (shape.GetType() == b2Shape::e_chain) {
            static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, childIndex);
        } else {
            edge = static_cast<const b2EdgeShape&>(shape);
        }
        const b2Vec2 a = b2Mul(xf, edge.m_vertex1);
        const b2Vec2 b = b2Mul(xf, edge.m_vertex2);
        const b2Vec2 e = b - a;
        // Projects p on the segment and clamps to its ends; b2Max keeps a zero-length edge from
        // dividing by zero. From (0, 0) to (2, 0) with p at (3, 1), t is 6 / 4 = 1.5, clamped to
        // 1, so d is (1, 1) and the distance about 1.41.
        const float t = b2Clamp(b2Dot(p - a, e) / b2Max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
        const b2Vec2 d = p - (a + t * e);
        distance = d.Length();
        if (distance > b2_epsilon) {
            normal = (1.0f / distance) * d;
        } else {
            // A point on the segment itself has no side, so the perpendicular to the left of the
            // run from vertex 1 to vertex 2 is used: an edge along +x gives (0, 1).
            normal = b2Cross(1.0f, e);
            normal.Normalize();
        }
        return;
    }
    default:
        // Other shape types report the largest distance, so that a test for nearness fails on
        // them.
        distance = b2_maxFloat;
        normal.SetZero();
        return;
    }
}

// ----------------------------------------------------------------------------

ParticleSystem::ParticleSystem(b2World& world, const ParticleSystemDef& def)
    : fWorld(world),
      fDef(def),
      fDiameter(2.0f * def.radius),
      fInvDiameter(1.0f / (2.0f * def.radius)),
      fPaused(false),
      fSolving(false),
      fHasZombies(false),
      fAllFlags(0),
      fAllGroupFlags(0),
      fListener(nullptr),
      fOwner(nullptr),
      fTime(0.0),
      fTicks(0),
      fNextAge(0)
{
    // Lifetimes are divided by the granularity, so it has to be positive. Writing the test as a
    // negation also catches NaN, which fails every comparison.
    if (!(fDef.lifetimeGranularity > 0.0f)) {
        fDef.lifetimeGranularity = 0.01f;
    }
}

ParticleSystem::~ParticleSystem()
{
    // The owner is told first, while the groups and particle arrays still exist.
    if (fOwner) {
        fOwner->ParticleSystemDestroyed(*this);
    }
    for (ParticleGroup* group : fGroups) {
        delete group;
    }
}

void ParticleSystem::SetDensity(float density)
{
    if (density > 0.0f && std::isfinite(density)) {
        fDef.density = density;
    }
}

// The diameter and its inverse are cached copies of the radius and must change with it. Particle
// mass is worked out from the diameter, so it changes too. Zero, negative and non-finite values
// leave the old radius in place.
void ParticleSystem::SetRadius(float radius)
{
    if (radius > 0.0f && std::isfinite(radius)) {
        fDef.radius = radius;
        fDiameter = 2.0f * radius;
        fInvDiameter = 1.0f / fDiameter;
    }
}

// A particle stands for a square of material one default stride wide, whatever stride its group
// was filled with. Density 1 and radius 0.05 give a stride of 0.075 and a mass of 0.005625.
float ParticleSystem::GetParticleMass() const
{
    const float stride = kParticleStride * fDiameter;
    return fDef.density * stride * stride;
}

float ParticleSystem::GetParticleInvMass() const
{
    return 1.0f / GetParticleMass();
}

// A maxCount of zero or less means no limit. Particles marked as zombies still count until they
// are removed.
bool ParticleSystem::IsFull() const
{
    return fDef.maxCount > 0 && GetParticleCount() >= fDef.maxCount;
}

// Returns whether one more particle fits, giving up an old one if the definition allows it.
// Removal compacts the arrays, so indices held by the caller may be stale afterwards, even when
// the result is true.
bool ParticleSystem::MakeRoom()
{
    if (!IsFull()) {
        return true;
    }
    // During a step the arrays must not be compacted, so nothing can be evicted. When the count is
    // already above the limit, losing one particle would not be enough.
    if (!fDef.destroyByAge || fSolving || GetParticleCount() > fDef.maxCount) {
        return false;
    }
    // The oldest goes: the one expiring first, else the first made.
    int oldest = -1;
    for (int i = 0; i < GetParticleCount(); ++i) {
        if (fFlags[i] & kZombieParticle) {
            continue;
        }
        if (oldest < 0) {
            oldest = i;
            continue;
        }
        const bool e1 = fExpiration[i] > 0;
        const bool e0 = fExpiration[oldest] > 0;
        // A particle with an expiry goes before one without. Between two with an expiry the
        // earlier tick loses, and between two without it the lower creation number does.
        if (e1 != e0 ? e1 : (e1 ? fExpiration[i] < fExpiration[oldest] : fAge[i] < fAge[oldest])) {
            oldest = i;
        }
    }
    // Every particle is already marked, so clearing them out is what makes the room.
    if (oldest < 0) {
        RemoveDestroyedParticles();
        return !IsFull();
    }
    DestroyParticle(oldest);
    RemoveDestroyedParticles();
    return !IsFull();
}

// Appends one entry to every per-particle array; they are parallel and must stay equal in length,
// so a new property needs a line here and in RemoveZombies. The limit is not checked: callers do
// that first.
int ParticleSystem::AddParticle(const ParticleDef& def)
{
    const int index = GetParticleCount();
    fFlags.push_back(def.flags);
    fPositions.push_back(def.position);
    fVelocities.push_back(def.velocity);
    fForces.push_back(b2Vec2(0.0f, 0.0f));
    fColors.push_back(def.color);
    fUserData.push_back(def.userData);
    fGroupIndex.push_back(-1);
    // Expiry is stored as an absolute tick, with 0 meaning that none is set. A lifetime of 0.025
    // at a granularity of 0.01 rounds up from 2.5 to 3 ticks from now. The minimum of 1 keeps a
    // tiny positive lifetime from ending on the current tick.
    fExpiration.push_back(def.lifetime > 0.0f
                              ? fTicks + b2Max<int64_t>(1, (int64_t)std::ceil(def.lifetime / fDef.lifetimeGranularity))
                              : 0);
    fAge.push_back(fNextAge++);
    fWeights.push_back(0.0f);
    fAccumulation.push_back(0.0f);
    fAccumulation2.push_back(b2Vec2(0.0f, 0.0f));
    fStaticPressures.push_back(0.0f);
    fAllFlags |= def.flags;
    if (def.flags & kZombieParticle) {
        fHasZombies = true;
    }
    return index;
}

int ParticleSystem::CreateParticle(const ParticleDef& def)
{
    if (!MakeRoom()) {
        return -1;
    }
    return AddParticle(def);
}

// Replaces the flags outright. The union in fAllFlags only gains bits here, so a bit cleared on
// the last particle that had it lingers there until UpdateAllFlags runs. The index is not checked.
void ParticleSystem::SetParticleFlags(int index, uint32_t flags)
{
    fFlags[index] = flags;
    fAllFlags |= flags;
    if (flags & kZombieParticle) {
        fHasZombies = true;
    }
}

const ParticleGroup* ParticleSystem::GetGroupOf(int index) const
{
    const int g = fGroupIndex[index];
    return g >= 0 ? fGroups[g] : nullptr;
}

// Returns the seconds left, in whole ticks, so it can read slightly more than was set: 0.025 at a
// granularity of 0.01 comes back as 0.03. Zero is also the answer for a particle with no expiry.
float ParticleSystem::GetParticleLifetime(int index) const
{
    if (fExpiration[index] <= 0) {
        return 0.0f;
    }
    return (float)(fExpiration[index] - fTicks) * fDef.lifetimeGranularity;
}

void ParticleSystem::SetParticleLifetime(int index, float seconds)
{
    fExpiration[index] =
        seconds > 0.0f ? fTicks + b2Max<int64_t>(1, (int64_t)std::ceil(seconds / fDef.lifetimeGranularity)) : 0;
}

// Fills the shapes with particles, then builds the springs, triangles or rigid rest shape that the
// flags ask for. The system owns the returned group, and the pointer dies when the group loses its
// last particle unless it may be empty. Hitting the limit keeps what was made so far and sets
// stopped; no older particles are evicted for a group.
ParticleGroup* ParticleSystem::CreateParticleGroup(const ParticleGroupDef& def, bool* stopped)
{
    if (stopped) {
        *stopped = false;
    }
    const float stride = def.stride > 0.0f ? def.stride : kParticleStride * fDiameter;
    const b2Transform xf(def.position, b2Rot(def.angle));
    const int first = GetParticleCount();
    // Without a maxCount the fill is still bounded, so a huge shape or a tiny stride cannot add
    // particles without end.
    const int limit = fDef.maxCount > 0 ? fDef.maxCount : first + kFillCeiling;

    ParticleGroup* group = new ParticleGroup();
    group->fGroupFlags = def.groupFlags;
    group->fStrength = def.strength;
    group->fUserData = def.userData;
    const int groupIndex = (int)fGroups.size();

    // A particle at a place in the group's frame, moving with the group.
    auto AddGroupParticle = [&](const b2Vec2& local) {
        ParticleDef pd;
        pd.flags = def.flags;
        pd.position = b2Mul(xf, local);
        // The angular part is the spin times the offset from the group's origin, so the particles
        // start out turning about def.position as one body.
        pd.velocity = def.linearVelocity + b2Cross(def.angularVelocity, pd.position - def.position);
        pd.color = def.color;
        pd.lifetime = def.lifetime;
        pd.userData = def.userData;
        return AddParticle(pd);
    };
    // Lattice places of the new particles, for springs and triangles.
    std::map<std::pair<int, int>, int> lattice;
    bool full = false;
    for (int s = 0; s < def.shapeCount && !full; ++s) {
        const b2Shape& shape = *def.shapes[s];
        const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
        for (int child = 0; child < shape.GetChildCount() && !full; ++child) {
            b2AABB box;
            shape.ComputeAABB(&box, identity, child);
            const bool outline = shape.GetType() == b2Shape::e_edge || shape.GetType() == b2Shape::e_chain;
            if (outline) {
                // Particles along the edge, a stride apart.
                b2EdgeShape edge;
                if (shape.GetType() == b2Shape::e_chain) {
                    static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
                } else {
                    edge = static_cast<const b2EdgeShape&>(shape);
                }
                const b2Vec2 d = edge.m_vertex2 - edge.m_vertex1;
                const float length = d.Length();
                // The cap is applied in double before the cast, as a very large quotient would not
                // fit an int. A length of 1 and a stride of 0.3 give 3 steps, hence particles at
                // 0, 0.3, 0.6 and 0.9.
                const int steps = (int)std::min<double>(std::floor(length / stride), (double)kFillCeiling);
                for (int k = 0; k <= steps; ++k) {
                    if (GetParticleCount() >= limit) {
                        full = true;
                        break;
                    }
                    // A zero-length edge still gets a single particle at its first vertex. Outline
                    // particles are not entered in the lattice, so they get no springs or
                    // triangles.
                    AddGroupParticle(edge.m_vertex1 + (length > 0.0f ? (k * stride / length) : 0.0f) * d);
                }
                continue;
            }
            // The start is snapped down to a multiple of the stride, which puts all shapes of the
            // group on one common grid. With a stride of 0.075 and a lower bound of 0.1 the first
            // column is at 0.075.
            const double y0 = std::floor(box.lowerBound.y / stride) * stride;
            const double x0 = std::floor(box.lowerBound.x / stride) * stride;
            const long rows = (long)std::ceil((box.upperBound.y - y0) / stride);
            const long columns = (long)std::ceil((box.upperBound.x - x0) / stride);
            for (long j = 0; j < rows && !full; ++j) {
                for (long i = 0; i < columns; ++i) {
                    const b2Vec2 local((float)(x0 + i * stride), (float)(y0 + j * stride));
                    if (!shape.TestPoint(identity, local)) {
                        continue;
                    }
                    if (GetParticleCount() >= limit) {
                        full = true;
                        break;
                    }
                    const int index = AddGroupParticle(local);
                    // Turns the place into whole grid coordinates shared by all the shapes, so
                    // neighbours can be found across a shape boundary. Rounding is needed because
                    // the division may land a hair off the integer.
                    const long ix = (long)std::lround(x0 / stride) + i;
                    const long iy = (long)std::lround(y0 / stride) + j;
                    // If an earlier shape already filled this place, emplace keeps the earlier
                    // index.
                    lattice.emplace(std::make_pair((int)ix, (int)iy), index);
                }
            }
        }
    }
    if (full && stopped) {
        *stopped = true;
    }
    const int last = GetParticleCount();
    // Nothing else is appended during the fill, so the group is exactly the contiguous range from
    // first up to, but not including, last. RemoveZombies relies on this.
    for (int i = first; i < last; ++i) {
        fGroupIndex[i] = groupIndex;
    }
    group->fFirst = first;
    group->fLast = last;
    fGroups.push_back(group);
    fAllGroupFlags |= def.groupFlags;

    // Index of the particle at a grid place, or -1 where the fill left a gap.
    auto at = [&lattice](int x, int y) {
        auto it = lattice.find(std::make_pair(x, y));
        return it == lattice.end() ? -1 : it->second;
    };
    if (def.flags & (kSpringParticle | kBarrierParticle)) {
        for (const auto& entry : lattice) {
            const int a = entry.second;
            const int x = entry.first.first;
            const int y = entry.first.second;
            // Looking only right, up and diagonally up-right makes each pair once, since the other
            // particle does not look back. The rest length is the distance at creation: with a
            // stride of 0.075 it is 0.075 along the axes and about 0.106 on the diagonal.
            const int neighbours[3] = {at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)};
            for (int b : neighbours) {
                if (b >= 0) {
                    fPairs.push_back({a, b, def.strength, b2Distance(fPositions[a], fPositions[b])});
                }
            }
        }
    }
    if (def.flags & kElasticParticle) {
        for (const auto& entry : lattice) {
            const int x = entry.first.first;
            const int y = entry.first.second;
            // Splits the grid cell above and to the right of this particle into two triangles
            // along the diagonal from (x + 1, y) to (x, y + 1). A triangle with a missing corner
            // is skipped.
            const int corners[2][3] = {{entry.second, at(x + 1, y), at(x, y + 1)},
                                       {at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}};
            for (const auto& c : corners) {
                if (c[0] < 0 || c[1] < 0 || c[2] < 0) {
                    continue;
                }
                // Corners are stored relative to the triangle's centre, so the rest shape does not
                // depend on where the group was placed.
                const b2Vec2 centre = (1.0f / 3.0f) * (fPositions[c[0]] + fPositions[c[1]] + fPositions[c[2]]);
                fTriads.push_back({c[0], c[1], c[2], def.strength, fPositions[c[0]] - centre,
                                   fPositions[c[1]] - centre, fPositions[c[2]] - centre});
            }
        }
    }
    if (def.groupFlags & kRigidParticleGroup) {
        group->fRest.clear();
        b2Vec2 centre(0.0f, 0.0f);
        for (int i = first; i < last; ++i) {
            centre += fPositions[i];
        }
        // An empty fill would divide by zero here; its centre stays at the origin.
        if (last > first) {
            centre *= 1.0f / (float)(last - first);
        }
        group->fCentre = centre;
        group->fAngle = 0.0f;
        for (int i = first; i < last; ++i) {
            // One offset per particle in index order, so entry i - fFirst belongs to particle i.
            // RemoveZombies filters the list in step with the particles.
            group->fRest.push_back(fPositions[i] - centre);
        }
    }
    return group;
}

// Only marks the particle, so indices stay valid and this can be called in the middle of a step.
// The entry disappears at the next RemoveZombies. An index out of range is ignored.
void ParticleSystem::DestroyParticle(int index)
{
    if (index < 0 || index >= GetParticleCount()) {
        return;
    }
    fFlags[index] |= kZombieParticle;
    fHasZombies = true;
}

// Returns how many particles this call marked, leaving out those marked before. Outside a step
// they are removed at once, together with any marked earlier, and the indices shift.
int ParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf)
{
    int count = 0;
    for (int i = 0; i < GetParticleCount(); ++i) {
        if (fFlags[i] & kZombieParticle) {
            continue;
        }
        bool inside = false;
        for (int child = 0; child < shape.GetChildCount() && !inside; ++child) {
            inside = shape.TestPoint(xf, fPositions[i]);
        }
        if (inside) {
            DestroyParticle(i);
            ++count;
        }
    }
    if (!fSolving) {
        RemoveDestroyedParticles();
    }
    return count;
}

void ParticleSystem::RemoveDestroyedParticles()
{
    if (!fSolving) {
        RemoveZombies();
    }
}

// Compacts all the arrays in place, then rewrites everything that refers to particles by index.
// Survivors keep their order, which is what keeps the groups contiguous. Unlike
// RemoveDestroyedParticles this does not look at fSolving, so the caller must know that no one is
// holding indices.
void ParticleSystem::RemoveZombies()
{
    fHasZombies = false;
    const int count = GetParticleCount();
    // Maps old index to new, with -1 for removed. Alive, dead, alive gives 0, -1, 1 and n = 2.
    std::vector<int> remap((size_t)count, -1);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (fFlags[i] & kZombieParticle) {
            continue;
        }
        remap[i] = n;
        if (n != i) {
            fFlags[n] = fFlags[i];
            fPositions[n] = fPositions[i];
            fVelocities[n] = fVelocities[i];
            fForces[n] = fForces[i];
            fColors[n] = fColors[i];
            fUserData[n] = fUserData[i];
            fGroupIndex[n] = fGroupIndex[i];
            fExpiration[n] = fExpiration[i];
            fAge[n] = fAge[i];
            fWeights[n] = fWeights[i];
            fAccumulation[n] = fAccumulation[i];
            fAccumulation2[n] = fAccumulation2[i];
            fStaticPressures[n] = fStaticPressures[i];
        }
        ++n;
    }
    // With nothing removed, no index has moved and the contacts can be kept.
    if (n == count) {
        return;
    }
    fFlags.resize(n);
    fPositions.resize(n);
    fVelocities.resize(n);
    fForces.resize(n);
    fColors.resize(n);
    fUserData.resize(n);
    fGroupIndex.resize(n);
    fExpiration.resize(n);
    fAge.resize(n);
    fWeights.resize(n);
    fAccumulation.resize(n);
    fAccumulation2.resize(n);
    fStaticPressures.resize(n);

    // Both ends are rewritten before the test. A link that lost either end is dropped.
    auto alive2 = [&remap](int& a, int& b) {
        a = remap[a];
        b = remap[b];
        return a >= 0 && b >= 0;
    };
    fPairs.erase(std::remove_if(fPairs.begin(), fPairs.end(), [&](Pair& p) { return !alive2(p.a, p.b); }),
                 fPairs.end());
    fTriads.erase(std::remove_if(fTriads.begin(), fTriads.end(),
                                 [&](Triad& t) {
                                     const bool ab = alive2(t.a, t.b);
                                     t.c = remap[t.c];
                                     return !ab || t.c < 0;
                                 }),
                  fTriads.end());
    fTouches.erase(std::remove_if(fTouches.begin(), fTouches.end(),
                                  [&](FixtureTouch& t) {
                                      t.index = remap[t.index];
                                      return t.index < 0;
                                  }),
                   fTouches.end());
    // Contacts also hold old indices; they are discarded rather than remapped.
    fContacts.clear();
    fBodyContacts.clear();

    // Group ranges (groups stay contiguous); empty groups go unless they may
    // be empty.
    std::vector<ParticleGroup*> groups;
    std::vector<int> groupRemap(fGroups.size(), -1);
    for (size_t g = 0; g < fGroups.size(); ++g) {
        ParticleGroup* group = fGroups[g];
        int first = -1;
        int last = -1;
        std::vector<b2Vec2> rest;
        // Reads the old range through the map. A group covering 2 to 5 that loses particle 3 maps
        // to 2, -1, 3, 4, so its new range starts at 2 and ends before 5.
        for (int i = group->fFirst; i < group->fLast; ++i) {
            if (remap[i] >= 0) {
                if (first < 0) {
                    first = remap[i];
                }
                last = remap[i] + 1;
                if (!group->fRest.empty()) {
                    rest.push_back(group->fRest[i - group->fFirst]);
                }
            }
        }
        if (first < 0) {
            if (!(group->fGroupFlags & kParticleGroupCanBeEmpty)) {
                // No surviving particle belongs to this group, so its -1 in groupRemap is not
                // looked up below.
                delete group;
                continue;
            }
            first = last = n;
        }
        group->fFirst = first;
        group->fLast = last;
        if (!group->fRest.empty()) {
            group->fRest.swap(rest);
        }
        groupRemap[g] = (int)groups.size();
        groups.push_back(group);
    }
    fGroups.swap(groups);
    // Deleting groups shifts the later ones down in fGroups, so each particle's group index has to
    // follow.
    for (int i = 0; i < n; ++i) {
        if (fGroupIndex[i] >= 0) {
            fGroupIndex[i] = groupRemap[fGroupIndex[i]];
        }
    }
    // Empty groups that may be empty sit at the end.
    for (ParticleGroup* group : fGroups) {
        if (group->fFirst == group->fLast) {
            group->fFirst = group->fLast = n;
        }
    }
    UpdateAllFlags();
}

// Rebuilds both unions from scratch, which is how bits that no particle or group carries any more
// are dropped.
void ParticleSystem::UpdateAllFlags()
{
    fAllFlags = 0;
    for (uint32_t f : fFlags) {
        fAllFlags |= f;
    }
    fAllGroupFlags = 0;
    for (const ParticleGroup* group : fGroups) {
        fAllGroupFlags |= group->fGroupFlags;
    }
}

// Adds to the particle's stored force and leaves the velocity alone, whereas
// ParticleApplyLinearImpulse changes the velocity at once.
void ParticleSystem::ParticleApplyForce(int index, const b2Vec2& force)
{
    if (index >= 0 && index < GetParticleCount()) {
        fForces[index] += force;
    }
}

void ParticleSystem::ParticleApplyLinearImpulse(int index, const b2Vec2& impulse)
{
    if (index >= 0 && index < GetParticleCount()) {
        fVelocities[index] += GetParticleInvMass() * impulse;
    }
}

// Reports particles in index order, not by distance along the ray. The callback's result steers
// the search: 0 ends it, a positive value below the current limit shortens the ray, and anything
// else leaves it as it was. Returning the fraction it was given therefore narrows the search to
// the nearest hit.
void ParticleSystem::RayCast(MParticleRayCastCallback& callback, const b2Vec2& p1, const b2Vec2& p2) const
{
    const b2Vec2 d = p2 - p1;
    const float dd = b2Dot(d, d);
    // A ray without length has no direction and would divide by zero below; NaN is turned away
    // too.
    if (!(dd > 0.0f)) {
        return;
    }
    const float radius = 0.5f * fDiameter;
    float maxFraction = 1.0f;
    for (int i = 0; i < GetParticleCount(); ++i) {
        if (fFlags[i] & kZombieParticle) {
            continue;
        }
        // |p1 + t d - c| = radius, the entering t.
        const b2Vec2 s = p1 - fPositions[i];
        const float b = b2Dot(s, d);
        const float c = b2Dot(s, s) - radius * radius;
        // The quadratic in its half-b form. A ray from (0, 0) along (10, 0) and a particle of
        // radius 0.05 at (5, 0) give b = -50, dd = 100 and c = 24.9975, so the discriminant is
        // 0.25 and t = (50 - 0.5) / 100 = 0.495.
        const float discriminant = b * b - dd * c;
        if (discriminant < 0.0f) {
            continue;
        }
        const float t = (-b - std::sqrt(discriminant)) / dd;
        // A ray starting inside a particle has a negative entry, so that particle is not reported.
        if (t < 0.0f || t > maxFraction) {
            continue;
        }
        const b2Vec2 point = p1 + t * d;
        b2Vec2 normal = point - fPositions[i];
        normal.Normalize();
        const float r = callback.ReportParticle(i, point, normal, t);
        if (r == 0.0f) {
            return;
        }
        if (r > 0.0f && r < maxFraction) {
            maxFraction = r;
        }
    }
}

// Tests particle centres, bounds included, without their radius. Hits are appended and found is
// not cleared first.
void ParticleSystem::QueryAABB(const b2AABB& box, std::vector<int>& found) const
{
    for (int i = 0; i < GetParticleCount(); ++i) {
        const b2Vec2& p = fPositions[i];
        if (!(fFlags[i] & kZombieParticle) && p.x >= box.lowerBound.x && p.x <= box.upperBound.x
            && p.y >= box.lowerBound.y && p.y <= box.upperBound.y) {
            found.push_back(i);
        }
    }
}

// Must run while the body and its fixtures still exist, because each touch reaches its body
// through the fixture pointer.
void ParticleSystem::ForgetBody(const b2Body* body)
{
    fTouches.erase(std::remove_if(fTouches.begin(), fTouches.end(),
                                  [body](const FixtureTouch& t) { return t.fixture->GetBody() == body; }),
                   fTouches.end());
    fBodyContacts.erase(std::remove_if(fBodyContacts.begin(), fBodyContacts.end(),
                                       [body](const ParticleBodyContact& c) { return c.body == body; }),
                        fBodyContacts.end());
}

// ----------------------------------------------------------------------------

ParticleSystemSet::~ParticleSystemSet()
{
    for (ParticleSystem* system : fSystems) {
        delete system;
    }
    // DestroySystem takes a system out of fSystems before putting it here, so no system is deleted
    // twice.
    for (ParticleSystem* system : fDoomed) {
        delete system;
    }
}

ParticleSystem* ParticleSystemSet::CreateSystem(const ParticleSystemDef& def)
{
    ParticleSystem* system = new ParticleSystem(fWorld, def);
    system->SetContactListener(fListener);
    fSystems.push_back(system);
    return system;
}

// The system leaves the list at once, so Contains denies it straight away, but during a step its
// deletion waits until Solve has finished. Pointers not in the list are ignored.
void ParticleSystemSet::DestroySystem(ParticleSystem* system)
{
    auto it = std::find(fSystems.begin(), fSystems.end(), system);
    if (it != fSystems.end()) {
        fSystems.erase(it);
        if (fSolving) {
            fDoomed.push_back(system);
        } else {
            delete system;
        }
    }
}

bool ParticleSystemSet::Contains(const ParticleSystem* system) const
{
    return std::find(fSystems.begin(), fSystems.end(), system) != fSystems.end();
}

void ParticleSystemSet::Solve(float dt)
{
    // A listener may add or remove systems: index, not iterator; a removed
    // one lives until the step is over.
    fSolving = true;
    // Walks a copy, so changes to fSystems cannot disturb the loop. A system created during the
    // step is first solved on the next call.
    std::vector<ParticleSystem*> systems(fSystems);
    for (ParticleSystem* system : systems) {
        // The copy may still hold a system that was destroyed earlier in this same step; it must
        // not be stepped.
        if (std::find(fDoomed.begin(), fDoomed.end(), system) == fDoomed.end()) {
            system->Solve(dt);
        }
    }
    fSolving = false;
    for (ParticleSystem* system : fDoomed) {
        delete system;
    }
    fDoomed.clear();
}

void ParticleSystemSet::ForgetBody(const b2Body* body)
{
    for (ParticleSystem* system : fSystems) {
        system->ForgetBody(body);
    }
}

void ParticleSystemSet::SetContactListener(MParticleContactListener* listener)
{
    // Kept as well as passed on, so that CreateSystem can give it to systems made later.
    fListener = listener;
    for (ParticleSystem* system : fSystems) {
        system->SetContactListener(listener);
    }
}

} // namespace Vex
