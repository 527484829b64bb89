#pragma once
// What a composite collider keeps of its member colliders: one merged,
// cleaned outline per member, in integer coordinates (world units x 1e7,
// truncated toward zero). A hand-over replaces the member's outline and
// regenerates the composite unless it defers that.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector2.h"

class r2PolygonShape;

struct CompositePoint2D
{
    int64_t x;
    int64_t y;
    constexpr bool operator==(const CompositePoint2D&) const = default;
};
using CompositePath2D = std::vector<CompositePoint2D>;
using CompositePaths2D = std::vector<CompositePath2D>;

class CompositeGeometry2D
{
public:
    struct Member
    {
        int32_t colliderID = 0;
        CompositePaths2D paths;
    };

    virtual ~CompositeGeometry2D() = default;
    // Rebuilds the composite's own fixtures from the member table.
    virtual void Regenerate() = 0;

    float m_CleanDistance = 0.0f;
    float m_OffsetDistance = 0.0f;
    std::vector<Member> m_Members;
    bool m_GeometryDirty = false;
    bool m_RegenerationDeferred = false;
};

// False for a value that is not finite or too large for the integer geometry.
bool ToCompositeCoordinate2D(float value, int64_t& out);

// The union of the collider's polygons (collider id 0 for none). A shape
// with a coordinate the geometry cannot hold is left out.
void AddCompositeShapes2D(CompositeGeometry2D& composite, int32_t colliderID, const r2PolygonShape* const* shapes, size_t count);
// A single path is taken as it is; of several, those of three points or
// more are merged. A path with a coordinate the geometry cannot hold is left out.
void AddCompositePaths2D(CompositeGeometry2D& composite, int32_t colliderID, const std::vector<std::vector<Vector2f>>& paths);
// Nothing happens for a collider that never handed geometry.
void RemoveCompositeEntry2D(CompositeGeometry2D& composite, int32_t colliderID);
// Cleans the outline, closes gaps narrower than twice the offset distance
// and drops parts thinner than it (grow, shrink twice as far, grow), and
// cleans again. Both distances are in integer units.
void ProcessCompositeOutline2D(CompositePaths2D& paths, double offsetDistance, double cleanDistance);
