// One step of a particle system. The terms follow one pattern: each contact
// between two particles (or a particle and a fixture) has a weight, 1 when
// the centres meet and 0 a diameter apart, and a normal; pressure pushes the
// pair apart in proportion to how crowded both particles are, the other terms
// exchange velocity along or across the normal. Impulses on particles that
// touch a fixture go to its body with the opposite sign.
#include "Vex_ParticleSystem.h"

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_shape.h"
#include "box2d/b2_world.h"
#include "box2d/b2_world_callbacks.h"

#include <algorithm>
#include <cmath>

namespace Vex {

namespace {

// Pressure starts above this total weight, so a particle with few or distant neighbours makes
// none.
const float kMinParticleWeight = 1.0f;
// Caps the crowding that counts towards pressure, and also the push of a tensile pair.
const float kMaxParticleWeight = 5.0f;
// Upper limit of static pressure, as a multiple of the critical pressure.
const float kMaxParticlePressure = 0.25f;
const float kMinPowderWeight = 0.25f;  // a pair at the fill spacing (1 - 0.75)
const float kMinPairWeight = 0.5f;     // a pair a radius apart
// Makes cell numbers positive before they are packed. Cells are held within 1.0e9 either way, so
// the shifted values run from 73741824 to 2073741824 and fit an int32_t, with room for the
// neighbouring cell.
const int32_t kCellOffset = 0x40000000;

// The row goes in the high half and the column in the low half, so sorted keys run row by row and
// left to right, and a span of columns in one row is one unbroken run. Thanks to the offset, cell
// -1 (0x3fffffff) sorts before cell 0 (0x40000000).
uint64_t CellKey(int32_t x, int32_t y)
{
    return ((uint64_t)(uint32_t)(y + kCellOffset) << 32) | (uint64_t)(uint32_t)(x + kCellOffset);
}

// Rounds down rather than towards zero, so that -0.5 lands in cell -1 and cell 0 is no wider than
// the others. The clamp comes before the cast because converting an out-of-range float to an
// integer is undefined.
int32_t Cell(float v, float invDiameter)
{
    const float c = std::floor(v * invDiameter);
    return (int32_t)b2Clamp(c, -1.0e9f, 1.0e9f);
}

// The fixtures (one entry per child) whose boxes meet a box, in the order
// the broad phase reports them; each fixture once.
class FixtureCollector : public b2QueryCallback {
public:
    // A child of -1 marks a fixture that was examined but has no child in the box;
    // UpdateBodyContacts skips such entries.
    struct Entry {
        b2Fixture* fixture;
        int child;
    };

    explicit FixtureCollector(const b2AABB& box) : fBox(box) {}

    // The broad phase reports each child of a chain separately, so one fixture can arrive several
    // times. The first report records all its overlapping children and later ones find it listed.
    // Returning true keeps the query going.
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->IsSensor()) {
            return true;
        }
        for (const Entry& e : fEntries) {
            if (e.fixture == fixture) {
                return true;
            }
        }
        const int children = fixture->GetShape()->GetChildCount();
        bool any = false;
        for (int child = 0; child < children; ++child) {
            // The broad phase works with enlarged boxes, and only one child was reported, so each
            // child's own box is tested here.
            if (b2TestOverlap(fixture->GetAABB(child), fBox)) {
                fEntries.push_back({fixture, child});
                any = true;
            }
        }
        if (!any) {
            // Keeps it from being looked at again.
            fEntries.push_back({fixture, -1});
        }
        return true;
    }

    std::vector<Entry> fEntries;

private:
    b2AABB fBox;
};

} // namespace

// Runs one step. Contacts are found from the starting positions, then the terms change velocities
// in turn, and positions move only at the end. The contact lists hold particle indices, so
// particles must not be removed between UpdateGrid and the end of ReportBodyContacts' gathering.
void ParticleSystem::Solve(float dt)
{
    // Written in this form so that a NaN step is turned away along with zero and negative ones.
    if (!(dt > 0.0f)) {
        return;
    }
    // Comes before the pause test, so destroyed particles disappear from a paused system too.
    if (fHasZombies || (fAllFlags & kZombieParticle)) {
        RemoveZombies();
    }
    if (fPaused || fFlags.empty()) {
        return;
    }
    fSolving = true;
    // Expired particles are removed here, before the grid and contacts record any indices.
    SolveLifetimes(dt);

    UpdateGrid();
    UpdateContacts();
    UpdateBodyContacts();
    // Needs both contact lists complete; the tensile and pressure terms read the sums it leaves.
    ComputeWeight();
    SolveForces(dt);
    if (fAllFlags & kViscousParticle) {
        SolveViscous();
    }
    if (fAllFlags & kRepulsiveParticle) {
        SolveRepulsive(dt);
    }
    if (fAllFlags & kPowderParticle) {
        SolvePowder(dt);
    }
    if (fAllFlags & kTensileParticle) {
        SolveTensile(dt);
    }
    if (fAllGroupFlags & kSolidParticleGroup) {
        SolveSolid(dt);
    }
    if (fAllFlags & kColorMixingParticle) {
        SolveColorMixing();
    }
    // Gravity, as a body gets it.
    const b2Vec2 gravity = dt * fDef.gravityScale * fWorld.GetGravity();
    // Gravity is added before pressure and damping so that those terms can answer it within the
    // same step. Wall particles receive it too, and SolveWall clears it again.
    for (b2Vec2& v : fVelocities) {
        v += gravity;
    }
    if (fAllFlags & kStaticPressureParticle) {
        SolveStaticPressure(dt);
    }
    SolvePressure(dt);
    SolveDamping(dt);
    if (fAllFlags & kElasticParticle) {
        SolveElastic(dt);
    }
    if (fAllFlags & kSpringParticle) {
        SolveSpring(dt);
    }
    // Must follow the terms that add speed and precede the collision code, whose candidate boxes
    // are widened by just one diameter.
    LimitVelocity(dt);
    if (fAllFlags & (kBarrierParticle | kWallParticle)) {
        // Walls stand still whatever pushed them, and so stop what comes at them.
        SolveWall();
        SolveBarrier();
    }
    // Moves its groups itself, positions included, so SolveCollision and the loop below leave
    // groups with rest positions alone.
    if (fAllGroupFlags & kRigidParticleGroup) {
        SolveRigid(dt);
    }
    SolveCollision(dt);
    const int count = GetParticleCount();
    for (int i = 0; i < count; ++i) {
        const ParticleGroup* group = fGroupIndex[i] >= 0 ? fGroups[fGroupIndex[i]] : nullptr;
        if (!group || group->fRest.empty()) {
            fPositions[i] += dt * fVelocities[i];
        }
    }
    fSolving = false;
    ReportBodyContacts();
}

void ParticleSystem::SolveLifetimes(float dt)
{
    // Lifetimes count whole ticks of the granularity.
    const int64_t before = fTicks;
    fTime += dt;
    // The small addition absorbs rounding in the summed time: a quotient of 2.99999 becomes
    // 3.00009 and counts as tick 3 instead of waiting another step.
    fTicks = (int64_t)std::floor(fTime / fDef.lifetimeGranularity + 1.0e-4);
    // Nothing can newly expire within one tick, so the scan over the particles is skipped.
    if (fTicks == before) {
        return;
    }
    bool any = false;
    for (int i = 0; i < GetParticleCount(); ++i) {
        // An expiration of 0 or less means the particle has no time limit.
        if (fExpiration[i] > 0 && fExpiration[i] <= fTicks) {
            fFlags[i] |= kZombieParticle;
            any = true;
        }
    }
    if (any) {
        RemoveZombies();
    }
}

// Sorts the particles by cell. fCellKeys is indexed by particle, while fSortedKeys and fCellOrder
// run in parallel by sorted place: entry k gives a key and the particle it belongs to. Cells are
// one diameter wide, which the contact search relies on.
void ParticleSystem::UpdateGrid()
{
    const int count = GetParticleCount();
    fCellKeys.resize(count);
    fCellOrder.resize(count);
    for (int i = 0; i < count; ++i) {
        fCellOrder[i] = i;
        fCellKeys[i] = CellKey(Cell(fPositions[i].x, fInvDiameter), Cell(fPositions[i].y, fInvDiameter));
    }
    // Equal keys are settled by index because std::sort does not keep the order of equals; without
    // it the order within a cell would be unspecified.
    std::sort(fCellOrder.begin(), fCellOrder.end(), [this](int a, int b) {
        return fCellKeys[a] != fCellKeys[b] ? fCellKeys[a] < fCellKeys[b] : a < b;
    });
    // Keys in sorted order, for the searches.
    fSortedKeys.resize(count);
    for (int k = 0; k < count; ++k) {
        fSortedKeys[k] = fCellKeys[fCellOrder[k]];
    }
}

// Calls f for each particle in the cells the box touches, one binary-searched run per row. Whole
// cells are visited, so f may get particles outside the box and has to test for itself. With a
// diameter of 0.5, x from 0.2 to 1.1 covers cells 0 to 2. Uses the positions UpdateGrid last saw.
template <typename F>
void ParticleSystem::ForEachInBox(const b2AABB& box, F&& f) const
{
    const int32_t x0 = Cell(box.lowerBound.x, fInvDiameter);
    const int32_t x1 = Cell(box.upperBound.x, fInvDiameter);
    const int32_t y0 = Cell(box.lowerBound.y, fInvDiameter);
    const int32_t y1 = Cell(box.upperBound.y, fInvDiameter);
    for (int32_t y = y0; y <= y1; ++y) {
        auto first = std::lower_bound(fSortedKeys.begin(), fSortedKeys.end(), CellKey(x0, y));
        auto last = std::upper_bound(first, fSortedKeys.end(), CellKey(x1, y));
        for (auto it = first; it != last; ++it) {
            f(fCellOrder[it - fSortedKeys.begin()]);
        }
    }
}

// Particles closer than a diameter lie in the same or adjoining cells, so half of the eight
// neighbours need searching: the others are covered when their own particles take the role of a.
void ParticleSystem::UpdateContacts()
{
    fContacts.clear();
    const int count = GetParticleCount();
    const float diameterSquared = fDiameter * fDiameter;
    auto consider = [&](int a, int b) {
        const b2Vec2 d = fPositions[b] - fPositions[a];
        const float squared = d.LengthSquared();
        // At exactly one diameter the weight would be 0, so such a pair is no contact.
        if (squared >= diameterSquared) {
            return;
        }
        const uint32_t flags = fFlags[a] | fFlags[b];
        if (flags & kZombieParticle) {
            return;
        }
        // Walls do not move, so two of them have nothing to exchange.
        if ((fFlags[a] & kWallParticle) && (fFlags[b] & kWallParticle)) {
            return;
        }
        const float distance = std::sqrt(squared);
        Contact c;
        // The lower index always becomes a. The normal is worked out after this swap and therefore
        // points from a to b, which all the pair terms assume.
        if (a > b) {
            std::swap(a, b);
        }
        c.a = a;
        c.b = b;
        c.flags = flags;
        // With a diameter of 0.5, centres 0.2 apart give 1 - 0.4 = 0.6.
        c.weight = 1.0f - distance * fInvDiameter;
        // Particles on the same spot have no direction between them. The zero normal avoids a
        // division by zero; the pair still counts as crowding, but terms along the normal do not
        // separate it.
        c.normal = distance > b2_epsilon ? (1.0f / distance) * (fPositions[b] - fPositions[a]) : b2Vec2(0.0f, 0.0f);
        fContacts.push_back(c);
    };
    // Each pair once: the rest of this cell and the next, then the three
    // cells of the next row.
    for (int k = 0; k < count; ++k) {
        const int a = fCellOrder[k];
        const uint64_t key = fSortedKeys[k];
        const int32_t x = (int32_t)(uint32_t)(key & 0xffffffffu) - kCellOffset;
        const int32_t y = (int32_t)(uint32_t)(key >> 32) - kCellOffset;
        const uint64_t rightEnd = CellKey(x + 1, y);
        // Starting after k takes the rest of this cell and then the cell to the right, which
        // follows it directly in key order. Starting at the beginning would find pairs twice.
        for (int j = k + 1; j < count && fSortedKeys[j] <= rightEnd; ++j) {
            consider(a, fCellOrder[j]);
        }
        // Keys of the next row sort after every key of this one, so the search can start at k.
        auto first = std::lower_bound(fSortedKeys.begin() + k, fSortedKeys.end(), CellKey(x - 1, y + 1));
        const uint64_t rowEnd = CellKey(x + 1, y + 1);
        for (auto it = first; it != fSortedKeys.end() && *it <= rowEnd; ++it) {
            consider(a, fCellOrder[it - fSortedKeys.begin()]);
        }
    }
    // Index order, whatever the grid's.
    std::sort(fContacts.begin(), fContacts.end(),
              [](const Contact& l, const Contact& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
}

// Finds the fixtures near the particles and the particles touching each. It also fills
// fCandidates, which SolveRigid and SolveCollision use later in the step, so a fixture is kept
// there even if nothing touches it yet.
void ParticleSystem::UpdateBodyContacts()
{
    fBodyContacts.clear();
    fCandidates.clear();
    const int count = GetParticleCount();
    if (count == 0) {
        return;
    }
    b2AABB box;
    // Starts inside out, so the first particle sets both corners.
    box.lowerBound = b2Vec2(b2_maxFloat, b2_maxFloat);
    box.upperBound = b2Vec2(-b2_maxFloat, -b2_maxFloat);
    for (int i = 0; i < count; ++i) {
        box.lowerBound = b2Min(box.lowerBound, fPositions[i]);
        box.upperBound = b2Max(box.upperBound, fPositions[i]);
    }
    // A diameter is the reach of a contact and also the furthest LimitVelocity lets a particle
    // travel in a step, so one margin serves both contacts and collisions.
    const b2Vec2 margin(fDiameter, fDiameter);
    box.lowerBound -= margin;
    box.upperBound += margin;
    FixtureCollector collector(box);
    fWorld.QueryAABB(&collector, box);

    const float invMass = GetParticleInvMass();
    for (const FixtureCollector::Entry& e : collector.fEntries) {
        if (e.child < 0) {
            continue;
        }
        b2AABB fixtureBox = e.fixture->GetAABB(e.child);
        fixtureBox.lowerBound -= margin;
        fixtureBox.upperBound += margin;
        fCandidates.push_back({e.fixture, e.child, fixtureBox});
        b2Body* body = e.fixture->GetBody();
        const b2Vec2 centre = body->GetWorldCenter();
        // Static and kinematic bodies get 0, which makes them immovable in the shared mass below.
        const float bodyInvMass = body->GetType() == b2_dynamicBody && body->GetMass() > 0.0f ? 1.0f / body->GetMass() : 0.0f;
        // Box2D gives inertia about the body's origin, while the lever arm below is measured from
        // its centre of mass, so the offset part is taken off. With mass 2, a centre 0.5 from the
        // origin and inertia 1.5, that leaves 1.5 - 2 * 0.25 = 1.0.
        const float bodyInvI =
            body->GetType() == b2_dynamicBody && body->GetInertia() > 0.0f && !body->IsFixedRotation()
                ? 1.0f / (body->GetInertia() - body->GetMass() * body->GetLocalCenter().LengthSquared())
                : 0.0f;
        const b2Shape& shape = *e.fixture->GetShape();
        const b2Transform& xf = body->GetTransform();
        ForEachInBox(fixtureBox, [&](int a) {
            if (fFlags[a] & kZombieParticle) {
                return;
            }
            float distance;
            b2Vec2 n;
            ParticleShapeDistance(shape, xf, fPositions[a], e.child, distance, n);
            // Written so that a NaN distance is dropped as well.
            if (!(distance < fDiameter)) {
                return;
            }
            // A wall particle counts as infinitely heavy, so it has no inverse mass.
            const float invAm = (fFlags[a] & kWallParticle) ? 0.0f : invMass;
            const b2Vec2 rp = fPositions[a] - centre;
            const float rpn = b2Cross(rp, n);
            // How easily the body gives way at this point along the normal: its own inverse mass
            // plus the share from turning, which grows with the lever arm.
            const float invBm = bodyInvMass + bodyInvI * rpn * rpn;
            ParticleBodyContact c;
            c.index = a;
            c.body = body;
            c.fixture = e.fixture;
            c.childIndex = e.child;
            c.weight = 1.0f - distance * fInvDiameter;
            // Turned round to point from the particle to the body, like a pair's normal from a to
            // b. The terms below subtract along it from the particle and add along it to the body.
            c.normal = -n;
            // The mass the pair shows along the normal. Inverse masses of 4 and 1 give 1 / 5 =
            // 0.2, and 4 against a static body gives 0.25. A wall on a static body has neither,
            // and 0 avoids the division and makes the impulse vanish.
            c.mass = invAm + invBm > 0.0f ? 1.0f / (invAm + invBm) : 0.0f;
            fBodyContacts.push_back(c);
        });
    }
}

// Compares this step's touches with those of the last one: new ones are begun, missing ones ended.
// If fixture A touched particles 1 and 2 and now A and B both touch 2, then B with 2 begins and A
// with 1 ends.
void ParticleSystem::ReportBodyContacts()
{
    // This step's touches of the particles that ask for reports, each
    // fixture and particle once.
    std::vector<FixtureTouch> touches;
    for (const ParticleBodyContact& c : fBodyContacts) {
        if (c.index < GetParticleCount() && (fFlags[c.index] & kFixtureContactListenerParticle)) {
            touches.push_back({c.fixture, c.index});
        }
    }
    // std::less is used because the plain < on pointers to unrelated objects has no specified
    // order, and the sorts and binary searches need a consistent one.
    auto less = [](const FixtureTouch& l, const FixtureTouch& r) {
        return l.fixture != r.fixture ? std::less<b2Fixture*>()(l.fixture, r.fixture) : l.index < r.index;
    };
    // Sorted copies serve only the look-ups; reports go in step order.
    std::vector<FixtureTouch> now(touches);
    std::sort(now.begin(), now.end(), less);
    now.erase(std::unique(now.begin(), now.end(),
                          [](const FixtureTouch& l, const FixtureTouch& r) {
                              return l.fixture == r.fixture && l.index == r.index;
                          }),
              now.end());
    // Has to be copied before fTouches is replaced below.
    std::vector<FixtureTouch> before(fTouches);
    std::sort(before.begin(), before.end(), less);

    std::vector<FixtureTouch> previous;
    previous.swap(fTouches);
    // Stored before the listener is looked at, so the record stays current without one, and a
    // listener set later is not told of touches that had already begun.
    fTouches = touches;
    if (!fListener) {
        return;
    }
    std::vector<ParticleBodyContact> began;
    std::vector<FixtureTouch> reported;
    for (const ParticleBodyContact& c : fBodyContacts) {
        const FixtureTouch t = {c.fixture, c.index};
        if (c.index >= GetParticleCount() || !(fFlags[c.index] & kFixtureContactListenerParticle)) {
            continue;
        }
        if (std::binary_search(before.begin(), before.end(), t, less)) {
            continue;
        }
        // Two children of a chain can touch the same particle, giving two contacts but one fixture
        // and index; only the first is reported.
        bool seen = false;
        for (const FixtureTouch& r : reported) {
            seen = seen || (r.fixture == t.fixture && r.index == t.index);
        }
        if (!seen) {
            reported.push_back(t);
            began.push_back(c);
        }
    }
    std::vector<FixtureTouch> ended;
    for (const FixtureTouch& t : previous) {
        if (!std::binary_search(now.begin(), now.end(), t, less)) {
            // The stored touches may hold the same fixture and particle twice, so ends are
            // filtered in the same way.
            bool seen = false;
            for (const FixtureTouch& r : ended) {
                seen = seen || (r.fixture == t.fixture && r.index == t.index);
            }
            if (!seen) {
                ended.push_back(t);
            }
        }
    }
    // The listener may destroy or create particles; they go at the next step.
    fSolving = true;
    // The loops run over local copies, so they do not depend on the system's contact lists while
    // the listener is being called.
    for (const ParticleBodyContact& c : began) {
        fListener->BeginParticleContact(*this, c);
    }
    for (const FixtureTouch& t : ended) {
        fListener->EndParticleContact(t.fixture, *this, t.index);
    }
    fSolving = false;
}

void ParticleSystem::ComputeWeight()
{
    std::fill(fWeights.begin(), fWeights.end(), 0.0f);
    for (const ParticleBodyContact& c : fBodyContacts) {
        fWeights[c.index] += c.weight;
    }
    for (const Contact& c : fContacts) {
        fWeights[c.a] += c.weight;
        fWeights[c.b] += c.weight;
    }
}

// Turns gathered forces into velocity and clears them, so a force acts for one step and has to be
// applied again to last. A paused system does not get here, so its forces wait.
void ParticleSystem::SolveForces(float dt)
{
    const float k = dt * GetParticleInvMass();
    for (int i = 0; i < GetParticleCount(); ++i) {
        if (fForces[i].x != 0.0f || fForces[i].y != 0.0f) {
            fVelocities[i] += k * fForces[i];
            fForces[i].SetZero();
        }
    }
}

// Pulls the velocities of touching partners together in all directions, not just along the normal.
void ParticleSystem::SolveViscous()
{
    const float strength = fDef.viscousStrength;
    const float mass = GetParticleMass();
    const float invMass = GetParticleInvMass();
    for (const ParticleBodyContact& c : fBodyContacts) {
        if (fFlags[c.index] & kViscousParticle) {
            const b2Vec2 p = fPositions[c.index];
            const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p) - fVelocities[c.index];
            const b2Vec2 f = strength * mass * c.weight * v;
            fVelocities[c.index] += invMass * f;
            // The particle's mass is in f so that the body receives exactly the momentum the
            // particle gained, reversed.
            c.body->ApplyLinearImpulse(-f, p, true);
        }
    }
    for (const Contact& c : fContacts) {
        // The contact's flags combine those of both particles, so one viscous partner is enough.
        if (c.flags & kViscousParticle) {
            // Strength 0.25, weight 0.4 and a difference of 10 give 1: one side gains it, the
            // other loses it, and the difference falls to 8. All particles weigh the same, so
            // momentum is kept.
            const b2Vec2 f = strength * c.weight * (fVelocities[c.b] - fVelocities[c.a]);
            fVelocities[c.a] += f;
            fVelocities[c.b] -= f;
        }
    }
}

void ParticleSystem::SolveRepulsive(float dt)
{
    const float strength = fDef.repulsiveStrength * CriticalVelocity(dt);
    for (const Contact& c : fContacts) {
        // Particles with the same group index are left alone, so a group does not push itself
        // apart.
        if ((c.flags & kRepulsiveParticle) && fGroupIndex[c.a] != fGroupIndex[c.b]) {
            const b2Vec2 f = strength * c.weight * c.normal;
            fVelocities[c.a] -= f;
            fVelocities[c.b] += f;
        }
    }
}

// Acts only on partners closer than 0.75 of a diameter, and in proportion to the excess: a weight
// of 0.45 counts as 0.2. Grains at rest spacing therefore feel nothing and there is no pull.
void ParticleSystem::SolvePowder(float dt)
{
    const float strength = fDef.powderStrength * CriticalVelocity(dt);
    const float mass = GetParticleMass();
    const float invMass = GetParticleInvMass();
    for (const ParticleBodyContact& c : fBodyContacts) {
        if ((fFlags[c.index] & kPowderParticle) && c.weight > kMinPowderWeight) {
            const b2Vec2 f = strength * mass * (c.weight - kMinPowderWeight) * c.normal;
            fVelocities[c.index] -= invMass * f;
            c.body->ApplyLinearImpulse(f, fPositions[c.index], true);
        }
    }
    for (const Contact& c : fContacts) {
        if ((c.flags & kPowderParticle) && c.weight > kMinPowderWeight) {
            const b2Vec2 f = strength * (c.weight - kMinPowderWeight) * c.normal;
            fVelocities[c.a] -= f;
            fVelocities[c.b] += f;
        }
    }
}

void ParticleSystem::SolveTensile(float dt)
{
    // Each particle's lopsidedness: where its neighbours are missing.
    std::fill(fAccumulation2.begin(), fAccumulation2.end(), b2Vec2(0.0f, 0.0f));
    // The sums must be complete before the second loop reads them. The factor (1 - weight) *
    // weight is greatest at half a diameter and fades to 0 at both ends; inside the fluid,
    // neighbours on opposite sides cancel.
    for (const Contact& c : fContacts) {
        if (c.flags & kTensileParticle) {
            const b2Vec2 weighted = (1.0f - c.weight) * c.weight * c.normal;
            fAccumulation2[c.a] -= weighted;
            fAccumulation2[c.b] += weighted;
        }
    }
    const float velocity = CriticalVelocity(dt);
    const float pressureStrength = fDef.surfaceTensionPressureStrength * velocity;
    const float normalStrength = fDef.surfaceTensionNormalStrength * velocity;
    const float maxVelocityVariation = kMaxParticleWeight * velocity;
    for (const Contact& c : fContacts) {
        if (c.flags & kTensileParticle) {
            const float h = fWeights[c.a] + fWeights[c.b];
            const b2Vec2 s = fAccumulation2[c.b] - fAccumulation2[c.a];
            // A pair with weights of 0.7 and 0.8 gives h - 2 = -0.5, a negative push that draws
            // them together; above 2 they are driven apart. The second part evens out the surface.
            // The limit applies only to the pushing side.
            const float fn =
                b2Min(pressureStrength * (h - 2.0f) + normalStrength * b2Dot(s, c.normal), maxVelocityVariation)
                * c.weight;
            const b2Vec2 f = fn * c.normal;
            fVelocities[c.a] -= f;
            fVelocities[c.b] += f;
        }
    }
}

void ParticleSystem::SolveSolid(float dt)
{
    // Particles of different solid groups are pushed out of each other.
    const float strength = fDef.ejectionStrength * CriticalVelocity(dt);
    for (const Contact& c : fContacts) {
        const int ga = fGroupIndex[c.a];
        const int gb = fGroupIndex[c.b];
        if (ga == gb) {
            continue;
        }
        // One solid group is enough, whatever the other particle belongs to. The index is tested
        // first because a negative one means no group and must not reach fGroups.
        const bool solid = (ga >= 0 && (fGroups[ga]->fGroupFlags & kSolidParticleGroup))
                           || (gb >= 0 && (fGroups[gb]->fGroupFlags & kSolidParticleGroup));
        if (solid) {
            const b2Vec2 f = strength * c.weight * c.normal;
            fVelocities[c.a] -= f;
            fVelocities[c.b] += f;
        }
    }
}

void ParticleSystem::SolveColorMixing()
{
    // At most 128, which divided by 256 moves each colour half of the way, so a pair can meet but
    // not swap.
    const int strength = (int)(128.0f * b2Clamp(fDef.colorMixingStrength, 0.0f, 1.0f));
    for (const Contact& c : fContacts) {
        // Unlike the velocity terms, this needs the flag on both particles.
        if ((fFlags[c.a] & fFlags[c.b] & kColorMixingParticle) == 0) {
            continue;
        }
        // Steps through the colour as four consecutive bytes beginning at r.
        uint8_t* a = &fColors[c.a].r;
        uint8_t* b = &fColors[c.b].r;
        for (int k = 0; k < 4; ++k) {
            // At full strength 200 and 100 give d = -50 and both become 150. Integer division
            // drops small steps, so a difference of 1 stays, and the sum of the two channels is
            // kept.
            const int d = ((int)b[k] - (int)a[k]) * strength / 256;
            a[k] = (uint8_t)((int)a[k] + d);
            b[k] = (uint8_t)((int)b[k] - d);
        }
    }
}

// Finds by repeated rounds a pressure that agrees with the neighbours' pressures. The values of
// the last step are the starting guess, so fStaticPressures must persist. fAccumulation is only
// scratch here, and SolvePressure overwrites it.
void ParticleSystem::SolveStaticPressure(float dt)
{
    const float critical = fDef.density * CriticalVelocity(dt) * CriticalVelocity(dt);
    const float pressurePerWeight = fDef.staticPressureStrength * critical;
    const float maxPressure = kMaxParticlePressure * critical;
    const float relaxation = fDef.staticPressureRelaxation;
    const int count = GetParticleCount();
    for (int t = 0; t < fDef.staticPressureIterations; ++t) {
        // All neighbour sums of a round are taken from the previous round's pressures before any
        // is replaced, so the result does not depend on particle order.
        std::fill(fAccumulation.begin(), fAccumulation.end(), 0.0f);
        for (const Contact& c : fContacts) {
            if (c.flags & kStaticPressureParticle) {
                fAccumulation[c.a] += c.weight * fStaticPressures[c.b];
                fAccumulation[c.b] += c.weight * fStaticPressures[c.a];
            }
        }
        for (int i = 0; i < count; ++i) {
            const float w = fWeights[i];
            if (fFlags[i] & kStaticPressureParticle) {
                const float wh = fAccumulation[i] + pressurePerWeight * (w - kMinParticleWeight);
                // The neighbours' weighted pressures plus the particle's own crowding, divided by
                // the weight plus the relaxation, which damps each round. The lower limit prevents
                // static pressure from pulling.
                fStaticPressures[i] = b2Clamp(wh / (w + relaxation), 0.0f, maxPressure);
            } else {
                // Clears values left from a time when the particle had the flag.
                fStaticPressures[i] = 0.0f;
            }
        }
    }
}

void ParticleSystem::SolvePressure(float dt)
{
    const float critical = fDef.density * CriticalVelocity(dt) * CriticalVelocity(dt);
    const float pressurePerWeight = fDef.pressureStrength * critical;
    const int count = GetParticleCount();
    for (int i = 0; i < count; ++i) {
        const float w = fWeights[i];
        // In units of pressurePerWeight, a weight of 0.8 gives 0, 1.4 gives 0.4, and 7 is cut to 5
        // and gives 4.
        const float h = pressurePerWeight * b2Max(0.0f, b2Min(w, kMaxParticleWeight) - kMinParticleWeight);
        fAccumulation[i] = h;
    }
    // Powder and tensile particles make no pressure of their own.
    if (fAllFlags & (kPowderParticle | kTensileParticle)) {
        for (int i = 0; i < count; ++i) {
            if (fFlags[i] & (kPowderParticle | kTensileParticle)) {
                fAccumulation[i] = 0.0f;
            }
        }
    }
    // Added after the clearing above, so a powder or tensile particle that also has this flag
    // keeps its static pressure.
    if (fAllFlags & kStaticPressureParticle) {
        for (int i = 0; i < count; ++i) {
            if (fFlags[i] & kStaticPressureParticle) {
                fAccumulation[i] += fStaticPressures[i];
            }
        }
    }
    const float velocityPerPressure = dt / (fDef.density * fDiameter);
    const float invMass = GetParticleInvMass();
    for (const ParticleBodyContact& c : fBodyContacts) {
        // The contact's own weight is added so that a lone particle, too uncrowded to make
        // pressure, is still pushed off a fixture.
        const float h = fAccumulation[c.index] + pressurePerWeight * c.weight;
        // The shared mass makes the push an impulse: the particle divides it by its own mass and
        // the body takes it whole.
        const b2Vec2 f = velocityPerPressure * c.weight * c.mass * h * c.normal;
        fVelocities[c.index] -= invMass * f;
        c.body->ApplyLinearImpulse(f, fPositions[c.index], true);
    }
    for (const Contact& c : fContacts) {
        // Crowding of both particles, and of the pair itself when the two
        // are closer than a radius (so two lone particles do not stay inside
        // each other).
        const float h = fAccumulation[c.a] + fAccumulation[c.b]
                        + pressurePerWeight * b2Max(0.0f, c.weight - kMinPairWeight);
        const b2Vec2 f = velocityPerPressure * c.weight * h * c.normal;
        fVelocities[c.a] -= f;
        fVelocities[c.b] += f;
    }
}

// Slows partners that are approaching along the normal and leaves parting ones alone, so it does
// not hold a spreading fluid together.
void ParticleSystem::SolveDamping(float dt)
{
    const float linear = fDef.dampingStrength;
    const float quadratic = 1.0f / CriticalVelocity(dt);
    const float invMass = GetParticleInvMass();
    for (const ParticleBodyContact& c : fBodyContacts) {
        const b2Vec2 p = fPositions[c.index];
        const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p) - fVelocities[c.index];
        const float vn = b2Dot(v, c.normal);
        if (vn < 0.0f) {
            // With a critical velocity of 10, an approach of 2 gives 0.2 and one of 8 is cut to
            // 0.5, unless the linear part is larger. In a pair both sides change by this share, so
            // 0.5 ends the approach without a rebound.
            const float damping = b2Max(linear * c.weight, b2Min(-quadratic * vn, 0.5f));
            const b2Vec2 f = damping * c.mass * vn * c.normal;
            fVelocities[c.index] += invMass * f;
            c.body->ApplyLinearImpulse(-f, p, true);
        }
    }
    for (const Contact& c : fContacts) {
        const b2Vec2 v = fVelocities[c.b] - fVelocities[c.a];
        const float vn = b2Dot(v, c.normal);
        if (vn < 0.0f) {
            const float damping = b2Max(linear * c.weight, b2Min(-quadratic * vn, 0.5f));
            const b2Vec2 f = damping * vn * c.normal;
            fVelocities[c.a] += f;
            fVelocities[c.b] -= f;
        }
    }
}

void ParticleSystem::SolveElastic(float dt)
{
    // Each triangle is pulled towards its rest shape, turned to fit best.
    const float strength = fDef.elasticStrength / dt;
    for (const Triad& t : fTriads) {
        // All three corners must be elastic, since the pull is shared among them.
        if (!(fFlags[t.a] & fFlags[t.b] & fFlags[t.c] & kElasticParticle)) {
            continue;
        }
        // Works on where the corners would be at the end of the step, so velocity already given by
        // other terms is taken into account.
        b2Vec2 pa = fPositions[t.a] + dt * fVelocities[t.a];
        b2Vec2 pb = fPositions[t.b] + dt * fVelocities[t.b];
        b2Vec2 pc = fPositions[t.c] + dt * fVelocities[t.c];
        const b2Vec2 mid = (1.0f / 3.0f) * (pa + pb + pc);
        pa -= mid;
        pb -= mid;
        pc -= mid;
        b2Rot r;
        // Summed crosses and dots of rest and present offsets are the sine and cosine of the
        // best-fitting turn, up to a common scale that the normalising below removes.
        r.s = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        r.c = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        const float r2 = r.s * r.s + r.c * r.c;
        // Corners fallen together give no direction, so the rest shape is used unturned instead of
        // dividing by 0.
        if (!(r2 > 0.0f)) {
            r.Set(0.0f);
        } else {
            const float inv = 1.0f / std::sqrt(r2);
            r.s *= inv;
            r.c *= inv;
        }
        // Strength is divided by dt to turn a gap into a speed: 0.25 with a gap of 0.04 and dt of
        // 0.02 gives 0.5, which closes 0.01, a quarter of the gap, in this step.
        const float k = strength * t.strength;
        fVelocities[t.a] += k * (b2Mul(r, t.pa) - pa);
        fVelocities[t.b] += k * (b2Mul(r, t.pb) - pb);
        fVelocities[t.c] += k * (b2Mul(r, t.pc) - pc);
    }
}

void ParticleSystem::SolveSpring(float dt)
{
    const float strength = fDef.springStrength / dt;
    for (const Pair& p : fPairs) {
        if (!(fFlags[p.a] & fFlags[p.b] & kSpringParticle)) {
            continue;
        }
        const b2Vec2 pa = fPositions[p.a] + dt * fVelocities[p.a];
        const b2Vec2 pb = fPositions[p.b] + dt * fVelocities[p.b];
        const b2Vec2 d = pb - pa;
        // Keeps the division below defined when both ends meet; d is then 0 and so is the push.
        const float r1 = b2Max(d.Length(), b2_epsilon);
        // Rest length 1 stretched to 1.25 gives -0.25 / 1.25 = -0.2, and the negative sign draws
        // the ends together. A shortened spring gives a positive value and pushes.
        const b2Vec2 f = strength * p.strength * (p.distance - r1) / r1 * d;
        fVelocities[p.a] -= f;
        fVelocities[p.b] += f;
    }
}

void ParticleSystem::LimitVelocity(float dt)
{
    // No particle moves more than a diameter in one step.
    const float critical = CriticalVelocity(dt);
    const float criticalSquared = critical * critical;
    for (b2Vec2& v : fVelocities) {
        const float squared = v.LengthSquared();
        // Also catches finite speeds whose square overflows a float, such as 1e20.
        if (!std::isfinite(squared)) {
            // Forces beyond any float: the particle stops rather than leave.
            v.SetZero();
        } else if (squared > criticalSquared) {
            // Shortens the velocity but keeps its direction: with a limit of 10, (30, 40) is
            // scaled by 0.2 to (6, 8).
            v *= std::sqrt(criticalSquared / squared);
        }
    }
}

void ParticleSystem::SolveBarrier()
{
    // A barrier or wall particle lets no other particle come closer.
    const uint32_t kStops = kBarrierParticle | kWallParticle;
    for (const Contact& c : fContacts) {
        const bool ba = (fFlags[c.a] & kStops) != 0;
        const bool bb = (fFlags[c.b] & kStops) != 0;
        // Two stoppers, or none, leave nothing to decide.
        if (ba == bb) {
            continue;
        }
        const int other = ba ? c.b : c.a;
        const int barrier = ba ? c.a : c.b;
        const b2Vec2 n = ba ? c.normal : -c.normal;  // from the barrier to the other
        const float vn = b2Dot(fVelocities[other] - fVelocities[barrier], n);
        if (vn < 0.0f) {
            // Takes away just the approaching part, so the particle can still slide past. Against
            // a barrier at rest with n = (1, 0), (-3, 1) becomes (0, 1). The barrier's own
            // velocity does not change.
            fVelocities[other] -= vn * n;
        }
    }
}

void ParticleSystem::SolveCollision(float dt)
{
    // Each particle's move this step is cut at the first fixture in its way.
    const float invDt = 1.0f / dt;
    const float mass = GetParticleMass();
    for (const Candidate& candidate : fCandidates) {
        b2Body* body = candidate.fixture->GetBody();
        ForEachInBox(candidate.box, [&](int a) {
            // Walls do not move, and particles marked for removal need no collision.
            if (fFlags[a] & (kWallParticle | kZombieParticle)) {
                return;
            }
            const int g = fGroupIndex[a];
            if (g >= 0 && !fGroups[g]->fRest.empty()) {
                return;
            }
            b2RayCastInput input;
            input.p1 = fPositions[a];
            input.p2 = fPositions[a] + dt * fVelocities[a];
            input.maxFraction = 1.0f;
            // A ray without length has no direction to cast along.
            if (input.p1.x == input.p2.x && input.p1.y == input.p2.y) {
                return;
            }
            b2RayCastOutput output;
            if (!candidate.fixture->RayCast(&output, input, candidate.child)) {
                return;
            }
            const b2Vec2 n = output.normal;
            // The stopping point is lifted off the surface by the slop, so the particle ends just
            // outside and the next step's ray starts there.
            const b2Vec2 p = (1.0f - output.fraction) * input.p1 + output.fraction * input.p2 + b2_linearSlop * n;
            // The velocity is set so that the final move in Solve lands on p. Falling at 30 with
            // dt 0.02 the particle would drop 0.6; a floor 0.3 below leaves a speed of 15, before
            // the slop. Later candidates cast this shortened move, so the nearest hit prevails.
            const b2Vec2 v = invDt * (p - fPositions[a]);
            const b2Vec2 f = mass * (fVelocities[a] - v);
            fVelocities[a] = v;
            // The body receives the momentum the particle lost.
            body->ApplyLinearImpulse(f, p, true);
        });
    }
}

void ParticleSystem::SolveRigid(float dt)
{
    const float mass = GetParticleMass();
    for (ParticleGroup* group : fGroups) {
        if (!(group->fGroupFlags & kRigidParticleGroup) || group->fRest.empty()) {
            continue;
        }
        // A group's particles lie side by side from fFirst up to but not including fLast, and
        // fRest follows the same order, so entry i belongs to particle first + i.
        const int first = group->fFirst;
        const int n = group->fLast - first;
        // The group's motion: mean velocity and the spin about its centre.
        b2Vec2 v(0.0f, 0.0f);
        for (int i = 0; i < n; ++i) {
            v += fVelocities[first + i];
        }
        v *= 1.0f / (float)n;
        float angular = 0.0f;
        float inertia = 0.0f;
        for (int i = 0; i < n; ++i) {
            const b2Vec2 r = fPositions[first + i] - group->fCentre;
            // The mean velocity is taken out so that only spin remains. Every particle has the
            // same mass, so mass cancels between the two sums.
            angular += b2Cross(r, fVelocities[first + i] - v);
            inertia += r.LengthSquared();
        }
        // A group whose particles all sit on its centre has no inertia and gets no spin.
        float w = inertia > 0.0f ? angular / inertia : 0.0f;
        // The whole group stops at the first fixture any of its particles
        // would reach, sliding along it.
        float fraction = 1.0f;
        b2Vec2 normal(0.0f, 0.0f);
        b2Body* hitBody = nullptr;
        b2Vec2 hitPoint(0.0f, 0.0f);
        for (const Candidate& candidate : fCandidates) {
            for (int i = 0; i < n; ++i) {
                const b2Vec2 p = fPositions[first + i];
                const b2Vec2 move = dt * (v + b2Cross(w, p - group->fCentre));
                b2RayCastInput input;
                input.p1 = p;
                input.p2 = p + move;
                input.maxFraction = 1.0f;
                b2RayCastOutput output;
                // Keeps the earliest hit over all fixtures and particles; particles that do not
                // move are not cast.
                if (move.LengthSquared() > 0.0f && candidate.fixture->RayCast(&output, input, candidate.child)
                    && output.fraction < fraction) {
                    fraction = output.fraction;
                    normal = output.normal;
                    hitBody = candidate.fixture->GetBody();
                    hitPoint = p + output.fraction * move;
                }
            }
        }
        if (hitBody) {
            const b2Vec2 before = v;
            const float vn = b2Dot(v, normal);
            // Removes only motion into the surface and keeps what runs along it.
            if (vn < 0.0f) {
                v -= vn * normal;
            }
            w *= 0.5f;
            // The velocity lost, times the mass of all n particles, goes to the body at the point
            // of contact.
            hitBody->ApplyLinearImpulse((float)n * mass * (before - v), hitPoint, true);
            // Moves as far as it could, and slides with what is left.
            group->fCentre += (fraction * dt) * before + b2_linearSlop * normal;
        }
        group->fCentre += dt * v;
        group->fAngle += dt * w;
        const b2Rot rotation(group->fAngle);
        for (int i = 0; i < n; ++i) {
            // Positions are rebuilt from the rest offsets and the total angle instead of being
            // stepped one by one, so rounding cannot slowly bend the group.
            const b2Vec2 r = b2Mul(rotation, group->fRest[i]);
            fPositions[first + i] = group->fCentre + r;
            // Replaces each particle's own velocity with that of the common motion, so differences
            // given by other terms do not carry into the next step.
            fVelocities[first + i] = v + b2Cross(w, r);
        }
    }
}

// Runs before SolveBarrier, which measures approach against the wall's velocity and therefore
// needs it to be 0 already.
void ParticleSystem::SolveWall()
{
    for (int i = 0; i < GetParticleCount(); ++i) {
        if (fFlags[i] & kWallParticle) {
            fVelocities[i].SetZero();
        }
    }
}

} // namespace Vex
