/*
 * Cuts a closed ring of outline pixels into convex polygons and makes them Box2D fixtures. The
 * interior has to lie on the positive-turn side of the edges, and both the check and the cut rely
 * on that winding. AddFixtures runs the cut itself but not the validity check, which is left to
 * the caller. The on-segment and nearness tests share one tolerance that absorbs the rounding of
 * computed intersections. Nothing is kept between calls.
 */
#include "Vex_PhysicsOutline.h"

#include "Vex_Console.h"

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"

#include <climits>
#include <cmath>
#include <deque>

namespace Vex {

namespace {

// In outline pixels, because these tests run before points are scaled to metres.
const float kTolerance = 0.1f;

// Twice the signed area of the triangle a, b, c. For (0,0), (10,0), (10,10) it is 100, a clockwise
// turn when y points down; 0 means the points are collinear.
float Turn(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The box test, widened by the tolerance, bounds q to the segment's extent; what follows measures
// how far q lies from the line itself.
bool OnSegment(const b2Vec2& s, const b2Vec2& e, const b2Vec2& q)
{
    if (q.x < std::fmin(s.x, e.x) - kTolerance || q.x > std::fmax(s.x, e.x) + kTolerance ||
        q.y < std::fmin(s.y, e.y) - kTolerance || q.y > std::fmax(s.y, e.y) + kTolerance) {
        return false;
    }
    // The distance is taken along y: on (0,0)-(10,10) the point (5,5.05) is 0.05 off and passes.
    // Edges narrower than the tolerance count as vertical, which also avoids dividing by almost
    // nothing.
    if (std::fabs(e.x - s.x) > kTolerance) {
        const float y = s.y + (e.y - s.y) / (e.x - s.x) * (q.x - s.x);
        return std::fabs(q.y - y) < kTolerance;
    }
    return std::fabs(q.x - s.x) < kTolerance;
}

// The intersection of the lines a1-a2 and b1-b2; false for parallel lines.
bool LineIntersection(const b2Vec2& a1, const b2Vec2& a2, const b2Vec2& b1, const b2Vec2& b2, b2Vec2& out)
{
    const float d = (a1.x - a2.x) * (b1.y - b2.y) - (a1.y - a2.y) * (b1.x - b2.x);
    // Also zero when either pair of points coincides. Nearly parallel lines get past this and may
    // overflow, which the finite check at the end catches.
    if (d == 0.0f) {
        return false;
    }
    const float ca = a1.x * a2.y - a1.y * a2.x;
    const float cb = b1.x * b2.y - b1.y * b2.x;
    out.x = (ca * (b1.x - b2.x) - (a1.x - a2.x) * cb) / d;
    out.y = (ca * (b1.y - b2.y) - (a1.y - a2.y) * cb) / d;
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Touching within the tolerance counts as crossing. Collinear edges that overlap do not, since
// their lines have no single intersection.
bool SegmentIntersection(const b2Vec2& s1, const b2Vec2& e1, const b2Vec2& s2, const b2Vec2& e2)
{
    b2Vec2 x;
    return LineIntersection(s1, e1, s2, e2, x) && OnSegment(s1, e1, x) && OnSegment(s2, e2, x);
}

bool Near(const b2Vec2& a, const b2Vec2& b)
{
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

} // namespace

// An empty outline passes, while one or two points fail because no third point can lie on the
// positive side. A triangle wound the other way fails too.
bool PhysicsOutline::IsValid(const Piece& p)
{
    const int n = (int)p.size();
    for (int i = 0; i < n; ++i) {
        const b2Vec2& s = p[i];
        const b2Vec2& e = p[(i + 1) % n];
        for (int h = 0; h < n; ++h) {
            // Neighbouring edges share an end point and would otherwise be reported as crossing
            // there.
            if (h == i || h == (i + 1) % n || h == (i + n - 1) % n) {
                continue;
            }
            if (SegmentIntersection(s, e, p[h], p[(h + 1) % n])) {
                return false;
            }
        }
        // One point on the positive side is enough, as a concave outline may have points on both
        // sides of an edge.
        bool positive = false;
        for (int k = 0; k < n && !positive; ++k) {
            if (k == i || k == (i + 1) % n) {
                continue;
            }
            positive = Turn(s, e, p[k]) > 0.0f;
        }
        if (!positive) {
            return false;
        }
    }
    return true;
}

// Works breadth first: the front piece is either finished or replaced by two pieces at the back,
// which are examined again later.
std::vector<PhysicsOutline::Piece> PhysicsOutline::Decompose(const Piece& outline, bool* cutShort)
{
    std::vector<Piece> result;
    std::deque<Piece> queue;
    if (cutShort) {
        *cutShort = false;
    }
    if (outline.empty()) {
        return result;
    }
    queue.push_back(outline);
    while (!queue.empty()) {
        // A cut adds one piece to the queue and a convex piece removes one. When the limit is
        // passed, the finished pieces are still returned and the queued ones are dropped.
        if (queue.size() > kMaxQueuedPieces) {
            Vex_Printf("WARNING: The generation of the physics body for this outline had to be cut short. "
                       "Please provide a simpler input.\n");
            if (cutShort) {
                *cutShort = true;
            }
            break;
        }
        const Piece p = queue.front();
        const int n = (int)p.size();
        // Wraps in both directions; j - 1 below is -1 when edge 0 was hit.
        auto at = [&p, n](int i) -> const b2Vec2& { return p[((i % n) + n) % n]; };

        // k starts the edge that runs into the first reflex vertex, p(k+1). For (0,0), (10,0),
        // (10,10), (5,10), (5,5), (0,5) the turn at (5,5) is -25, so k is 3. Extending that edge
        // upwards hits edge 0 at (5,0), giving the pieces (10,0), (10,10), (5,10), (5,0) and
        // (5,0), (5,5), (0,5), (0,0).
        int k = -1;
        for (int i = 0; i < n; ++i) {
            if (Turn(at(i), at(i + 1), at(i + 2)) < 0.0f) {
                k = i;
                break;
            }
        }
        // A piece the ray finds no edge for is taken as convex.
        int hitEdge = -1;
        b2Vec2 hit(0.0f, 0.0f);
        if (k >= 0) {
            long long best = INT_MAX;
            for (int j = 0; j < n; ++j) {
                if (j == k || j == (k + 1) % n) {
                    continue;
                }
                b2Vec2 x;
                if (!LineIntersection(at(k), at(k + 1), at(j), at(j + 1), x)) {
                    continue;
                }
                // The reflex vertex must lie between p(k) and the hit, so only hits ahead of the
                // edge count, not those behind it.
                if (!OnSegment(at(k), x, at(k + 1)) || !OnSegment(at(j), at(j + 1), x)) {
                    continue;
                }
                const b2Vec2 d = x - at(k + 1);
                const double squared = (double)d.x * d.x + (double)d.y * d.y;
                // The nearest hit wins, so the cut does not run across another edge on its way.
                if (squared < (double)best) {
                    best = squared >= (double)INT_MAX ? INT_MAX : (long long)squared;
                    hit = x;
                    hitEdge = j;
                }
            }
        }
        if (k < 0 || hitEdge < 0) {
            result.push_back(p);
            queue.pop_front();
            continue;
        }
        const int j = hitEdge;
        Piece first;
        // p(j+1), ..., p(k), then the hit.
        {
            int count = ((k - (j + 1)) % n + n) % n + 1;
            // The first point is left out when it lies on the line from its successor to p(k),
            // where it would add no corner.
            const bool dropStart = OnSegment(at(j + 2), at(k), at(j + 1)) && count > 1;
            for (int i = 0; i < count && first.size() < kMaxPiecePoints; ++i) {
                if (i == 0 && dropStart) {
                    continue;
                }
                first.push_back(at(j + 1 + i));
            }
            // A hit that falls on a corner is not added beside it, which would make a zero-length
            // edge.
            if (!Near(hit, at(j + 1)) && first.size() < kMaxPiecePoints) {
                first.push_back(hit);
            }
            if ((j + 1) % n == (k + 1) % n) {
                first.assign(1, hit);
            }
        }
        // The other side of the cut: the hit, p(k+1) to p(j-1), then p(j) unless it is collinear
        // with its neighbours.
        Piece second;
        {
            if (!Near(hit, at(j))) {
                second.push_back(hit);
            }
            const int count = ((j - 1 - (k + 1)) % n + n) % n + 1;
            for (int i = 0; i < count && second.size() < kMaxPiecePoints; ++i) {
                second.push_back(at(k + 1 + i));
            }
            if (!OnSegment(at(j - 1), at(k + 1), at(j)) && second.size() < kMaxPiecePoints) {
                second.push_back(at(j));
            }
        }
        queue.pop_front();
        queue.push_back(first);
        queue.push_back(second);
    }
    return result;
}

// Unusable pieces are skipped without failing the rest, so a true result does not mean that the
// whole outline is covered.
bool PhysicsOutline::AddFixtures(b2Body& body, b2FixtureDef& def, int& element, const Piece& outline,
                                 const b2Vec2& origin, const b2Vec2& scale)
{
    bool made = false;
    for (const Piece& piece : Decompose(outline)) {
        if (piece.size() < 3) {
            continue;
        }
        b2Vec2 points[b2_maxPolygonVertices];
        const int count = (int)std::min<size_t>(piece.size(), b2_maxPolygonVertices);
        bool finite = true;
        for (int i = 0; i < count; ++i) {
            // With origin (-50,-50) and scale 1/30, the pixel (80,20) becomes (1,-1) metres.
            points[i].Set((piece[i].x + origin.x) * scale.x, (piece[i].y + origin.y) * scale.y);
            finite = finite && points[i].IsValid();
        }
        b2PolygonShape shape;
        if (!finite || !shape.Set(points, count)) {
            continue;
        }
        // CreateFixture clones the shape, so a local one is enough. The number is raised only
        // here, which keeps the fixtures numbered without gaps for skipped pieces.
        def.shape = &shape;
        def.userData.pointer = (uintptr_t)(++element);
        body.CreateFixture(&def);
        made = true;
    }
    return made;
}

} // namespace Vex
