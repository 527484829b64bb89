/*
 * Merges the geometry that colliders hand over, one member per collider id, and tidies the
 * resulting outlines with Clipper. An add call finds or empties the member, converts the points to
 * scaled integers, unions the paths and processes the outline. Additions and removals of an entry
 * both end in FinishHandOver2D, which marks the composite dirty and regenerates it unless that is
 * deferred. Coordinates and distances must use the same scale throughout.
 */
#include "Modules/Physics2D/CompositeGeometry2D.h"
#include <cmath>
#include <cstddef>
#include <polyclipping/clipper.hpp>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kCompositeGeometry2DFile[] = "Modules/Physics2D/CompositeGeometry2D";
// Clipper works on integers, so lengths are multiplied first: 1.5 becomes 15000000, and the finest
// step is 0.0000001. With the limit below, values up to 1e11 either way can be held.
constexpr double kCompositeScale2D = 1e7;
// Well inside the range Clipper accepts (2^62), with room for the offsets.
constexpr double kCompositeCoordinateLimit2D = 1e18;

ClipperLib::Paths ToClipperPaths2D(const CompositePaths2D& paths)
{
    ClipperLib::Paths out(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        out[i].reserve(paths[i].size());
        for (const CompositePoint2D& point : paths[i])
            out[i].emplace_back(point.x, point.y);
    }
    return out;
}

void FromClipperPaths2D(const ClipperLib::Paths& paths, CompositePaths2D& out)
{
    out.clear();
    for (const ClipperLib::Path& path : paths)
    {
        CompositePath2D& converted = out.emplace_back();
        converted.reserve(path.size());
        for (const ClipperLib::IntPoint& point : path)
            converted.push_back(CompositePoint2D{point.X, point.Y});
    }
}

// Appends the converted points as a path; false (nothing appended) when one cannot be held.
bool AppendCompositePath2D(ClipperLib::Paths& paths, const Vector2f* points, size_t count)
{
    ClipperLib::Path path;
    path.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        int64_t x, y;
        if (!ToCompositeCoordinate2D(points[i].x, x) || !ToCompositeCoordinate2D(points[i].y, y))
            return false;
        path.emplace_back(x, y);
    }
    paths.push_back(std::move(path));
    return true;
}

CompositeGeometry2D::Member& FindOrAddMember2D(CompositeGeometry2D& composite, int32_t colliderID)
{
    for (CompositeGeometry2D::Member& member : composite.m_Members)
    {
        if (member.colliderID == colliderID)
        {
            // Reusing the emptied entry keeps one member per collider. The reference points into
            // m_Members, so it must not be used after that list grows or shrinks.
            member.paths.clear();
            return member;
        }
    }
    CompositeGeometry2D::Member& member = composite.m_Members.emplace_back();
    member.colliderID = colliderID;
    return member;
}

// Unions the paths into the member and finishes its outline; geometry the
// library refuses leaves the member empty with an error.
void MergeIntoMember2D(CompositeGeometry2D& composite, CompositeGeometry2D::Member& member, const ClipperLib::Paths& subjects, bool single)
{
    try
    {
        ClipperLib::Paths merged;
        // A lone path is taken as it is, without a union that could split or reorder it. With no
        // subjects at all, merged stays empty and so does the member.
        if (single)
            merged = subjects;
        else if (!subjects.empty())
        {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
            // Nonzero filling fuses overlapping paths that wind the same way: where two overlap,
            // the winding is 2 and still filled, while even-odd filling would leave a hole.
            clipper.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        }
        FromClipperPaths2D(merged, member.paths);
        ProcessCompositeOutline2D(member.paths, static_cast<double>(composite.m_OffsetDistance) * kCompositeScale2D,
                                  static_cast<double>(composite.m_CleanDistance) * kCompositeScale2D);
    }
    catch (const ClipperLib::clipperException&)
    {
        // The failure can come from the processing step, after the paths were already stored, so
        // they are cleared here.
        member.paths.clear();
        SubmitLogEntry(MakeLogEntry("Composite collider geometry could not be merged.", kLogModeError, kCompositeGeometry2DFile, __LINE__));
    }
}

void FinishHandOver2D(CompositeGeometry2D& composite)
{
    // Set before the deferral is checked, so a deferred composite still records that its geometry
    // changed.
    composite.m_GeometryDirty = true;
    if (!composite.m_RegenerationDeferred)
        composite.Regenerate();
}

void OffsetCompositePaths2D(ClipperLib::Paths& paths, double distance)
{
    // An earlier shrinking pass may have removed the whole outline.
    if (paths.empty())
        return;
    // With square joins neither the miter limit nor the arc tolerance has an effect.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPaths(paths, ClipperLib::jtSquare, ClipperLib::etClosedPolygon);
    offset.Execute(paths, distance);
}
} // namespace

bool ToCompositeCoordinate2D(float value, int64_t& out)
{
    const double scaled = static_cast<double>(value) * kCompositeScale2D;
    // Checked before the cast, since converting NaN or an out-of-range double to an integer is
    // undefined. On false, out is left unset.
    if (!std::isfinite(scaled) || std::fabs(scaled) > kCompositeCoordinateLimit2D)
        return false;
    out = static_cast<int64_t>(scaled);
    return true;
}

void AddCompositeShapes2D(CompositeGeometry2D& composite, int32_t colliderID, const r2PolygonShape* const* shapes, size_t count)
{
    CompositeGeometry2D::Member& member = FindOrAddMember2D(composite, colliderID);
    ClipperLib::Paths subjects;
    for (size_t i = 0; i < count; ++i)
    {
        const r2PolygonShape* shape = shapes[i];
        // The count must fit the shape's vertex array before it is used as a loop bound.
        if (!shape || shape->m_count < 0 || shape->m_count > r2::kMaxPolygonVertices)
            continue;
        dynamic_array<Vector2f> points(kMemTempAlloc);
        for (int32_t v = 0; v < shape->m_count; ++v)
            points.push_back(Vector2f(shape->m_vertices[v].x, shape->m_vertices[v].y));
        // The result is ignored on purpose of the loop: a polygon with a point that cannot be held
        // is left out whole, and the others are still merged.
        AppendCompositePath2D(subjects, points.data(), points.size());
    }
    MergeIntoMember2D(composite, member, subjects, false);
    FinishHandOver2D(composite);
}

void AddCompositePaths2D(CompositeGeometry2D& composite, int32_t colliderID, const std::vector<std::vector<Vector2f>>& paths)
{
    CompositeGeometry2D::Member& member = FindOrAddMember2D(composite, colliderID);
    ClipperLib::Paths subjects;
    // Counted before short paths are dropped. Paths of 4 and 2 points are not single: the second
    // encloses no area and is skipped, and the first still goes through the union.
    const bool single = paths.size() == 1;
    for (const std::vector<Vector2f>& path : paths)
    {
        if (single || path.size() >= 3)
            AppendCompositePath2D(subjects, path.data(), path.size());
    }
    MergeIntoMember2D(composite, member, subjects, single);
    FinishHandOver2D(composite);
}

void RemoveCompositeEntry2D(CompositeGeometry2D& composite, int32_t colliderID)
{
    for (size_t i = 0; i < composite.m_Members.size(); ++i)
    {
        if (composite.m_Members[i].colliderID != colliderID)
            continue;
        composite.m_Members.erase(composite.m_Members.begin() + static_cast<std::ptrdiff_t>(i));
        // Reached only when an entry was removed, so a call for an unknown id does not trigger a
        // regeneration.
        FinishHandOver2D(composite);
        return;
    }
}

void ProcessCompositeOutline2D(CompositePaths2D& paths, double offsetDistance, double cleanDistance)
{
    if (paths.empty())
        return;
    ClipperLib::Paths working = ToClipperPaths2D(paths);
    ClipperLib::CleanPolygons(working, cleanDistance);
    // The three passes add up to zero: a distance of 1000 gives +1000, -2000, +1000. Growing
    // closes gaps narrower than twice the distance, shrinking removes parts thinner than that, and
    // the last pass brings the remaining outline back to about its former size.
    OffsetCompositePaths2D(working, offsetDistance);
    OffsetCompositePaths2D(working, -2.0 * offsetDistance);
    OffsetCompositePaths2D(working, offsetDistance);
    // Cleaned again because the offset passes can add points that lie very close together.
    ClipperLib::CleanPolygons(working, cleanDistance);
    FromClipperPaths2D(working, paths);
}
