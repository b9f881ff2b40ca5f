// Bodies shaped like an image's outline: the outline (pixel points around the
// opaque part of an image) is checked, cut into convex pieces along its reflex
// vertices and mapped into the body's frame, one polygon fixture per piece.
#pragma once

#include "box2d/b2_math.h"

#include <vector>

class b2Body;
struct b2FixtureDef;

namespace Vex {

class PhysicsOutline {
public:
    typedef std::vector<b2Vec2> Piece;

    // Pieces queued at once before the cut stops short.
    static const size_t kMaxQueuedPieces = 64;
    // Points a new piece copies at most.
    static const size_t kMaxPiecePoints = 128;

    // False when two edges that are not neighbours cross, or when an edge has
    // no point on its positive-turn side (the interior lies there).
    static bool IsValid(const Piece& outline);
    // Convex pieces in the order they were completed. A queue that grows past
    // kMaxQueuedPieces prints a warning and ends the cut; cutShort tells it.
    static std::vector<Piece> Decompose(const Piece& outline, bool* cutShort = nullptr);
    // One polygon fixture per usable piece (at least 3 points, the first 8
    // used, with an area); a point p becomes ((p + origin) * scale) in metres.
    // element numbers the fixtures on from its value. True when one was made.
    static bool AddFixtures(b2Body& body, b2FixtureDef& def, int& element, const Piece& outline,
                            const b2Vec2& origin, const b2Vec2& scale);
};

} // namespace Vex
