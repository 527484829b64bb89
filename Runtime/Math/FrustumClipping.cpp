/*
 * Cuts a frustum given by eight corners down to an axis-aligned box, then pairs the remaining
 * vertices with the points where rays against the given direction leave that box. The corners
 * become six quads, which pass through the six box planes in turn, with two polygon lists swapping
 * roles so that the output of one plane is the input of the next. While a plane is applied, the
 * crossing points of all polygons collect in one cut list that can close the opening as a new
 * polygon. Storage has fixed limits, and exceeding one ends the clip with false.
 */
#include "Runtime/Math/FrustumClipping.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Intersection.h"

namespace
{
bool Append(ClipVertexBuffer& buffer, const Vector3f& v)
{
    if (buffer.m_Count >= buffer.m_Capacity)
    {
        buffer.m_Overflowed = true;
        return false;
    }
    buffer.m_Data[buffer.m_Count++] = v;
    return true;
}

// Appends a crossing point to both the polygon and the cut list.
bool AppendCut(ClipVertexBuffer& out, ClipVertexBuffer& cuts, const Vector3f& a, const Vector3f& b, const Plane& plane)
{
    Vector3f hit;
    // An edge without a hit adds nothing and is not a failure; false is kept for a full buffer.
    if (!SegmentPlaneHit(a, b, plane, hit))
        return true;
    return Append(out, hit) && Append(cuts, hit);
}
}

bool ClipPolygonAgainstPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, ClipVertexBuffer& out,
                             ClipVertexBuffer& cuts)
{
    // Only out is restarted. The cut list keeps growing, so one list can gather the crossings of
    // several polygons.
    out.m_Count = 0;
    if (vertexCount <= 2)
        return false;
    for (int j = 0; j < vertexCount; ++j)
    {
        const Vector3f& a = vertices[j];
        const Vector3f& b = vertices[(j + 1) % vertexCount];
        // A vertex exactly on the plane counts as inside.
        const bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        bool ok = true;
        // Each edge emits its end point, never its start, so a kept vertex is written once. A
        // triangle with one vertex outside yields four points: the two kept vertices and two
        // crossings, which also go to the cut list.
        if (aInside && bInside)
            ok = Append(out, b);
        else if (aInside)
            ok = AppendCut(out, cuts, a, b, plane);
        else if (bInside)
            ok = AppendCut(out, cuts, a, b, plane) && Append(out, b);
        if (!ok)
            break;
    }
    // Points written before an overflow still give true, so a caller must check m_Overflowed on
    // both buffers as well.
    return out.m_Count > 0;
}

namespace
{
// Polygons stored back to back: vertex counts plus one shared vertex array.
struct PolygonList
{
    // No start offsets are stored: a polygon begins at the sum of the counts before it, so readers
    // walk the list from the front.
    int m_Counts[kFrustumClipMaxPolygons];
    Vector3f m_Vertices[kFrustumClipMaxVertices];
    int m_PolygonCount = 0;
    int m_VertexCount = 0;

    // Appends a polygon; false when either limit would be passed.
    bool Add(const Vector3f* vertices, int count)
    {
        if (m_PolygonCount >= kFrustumClipMaxPolygons || count > kFrustumClipMaxVertices - m_VertexCount)
            return false;
        std::copy(vertices, vertices + count, m_Vertices + m_VertexCount);
        m_Counts[m_PolygonCount++] = count;
        m_VertexCount += count;
        return true;
    }
};

// Each row walks around one face, using the corner order of GetMinMaxAABBCorners.
const int kFrustumFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

// The box's faces, facing inwards.
void GetBoxPlanes(const MinMaxAABB& box, Plane planes[6])
{
    // The distance is normal · point plus this constant: with min.y = 2, a point at y = 5 is 3
    // inside.
    planes[0] = Plane(Vector3f(0, 1, 0), -box.m_Min.y);
    planes[1] = Plane(Vector3f(0, -1, 0), box.m_Max.y);
    planes[2] = Plane(Vector3f(1, 0, 0), -box.m_Min.x);
    planes[3] = Plane(Vector3f(-1, 0, 0), box.m_Max.x);
    planes[4] = Plane(Vector3f(0, 0, 1), -box.m_Min.z);
    planes[5] = Plane(Vector3f(0, 0, -1), box.m_Max.z);
}

// Slab test of the ray origin + dir * t, t in [0, 1e30]; outExit is the leaving parameter.
bool RayBoxExit(const Vector3f& origin, const Vector3f& dir, const MinMaxAABB& box, float& outExit)
{
    // Starting at 0 ignores everything behind the origin.
    float tNear = 0.0f;
    float tFar = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // A ray parallel to this pair of faces never crosses them, so only the origin's position
        // counts and the division is avoided.
        if (std::fabs(dir[axis]) <= 1e-10f)
        {
            if (origin[axis] < box.m_Min[axis] || origin[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t0 = (box.m_Min[axis] - origin[axis]) / dir[axis];
        float t1 = (box.m_Max[axis] - origin[axis]) / dir[axis];
        // With a negative direction the ray meets the max face first, so the two parameters change
        // places.
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar)
            return false;
    }
    outExit = tFar;
    return true;
}

// Working memory of one clip, about 14 KB: kept off the stack.
struct FrustumClipScratch
{
    PolygonList m_Lists[2];
    Vector3f m_CutPoints[kFrustumClipMaxCutPoints];
    Vector3f m_Clipped[kFrustumClipMaxVertices];
};

// Clips every polygon of source by the plane into destination; the cut points of the plane
// close the cut as one more polygon when closeCut is set. False when a limit would be passed.
bool ClipListAgainstPlane(const PolygonList& source, const Plane& plane, bool closeCut, PolygonList& destination,
                          FrustumClipScratch& scratch)
{
    destination.m_PolygonCount = 0;
    destination.m_VertexCount = 0;
    ClipVertexBuffer cuts = {scratch.m_CutPoints, 0, kFrustumClipMaxCutPoints, false};
    Vector3f* clipped = scratch.m_Clipped;
    int first = 0;
    for (int p = 0; p < source.m_PolygonCount; ++p)
    {
        const int count = source.m_Counts[p];
        ClipVertexBuffer out = {clipped, 0, kFrustumClipMaxVertices, false};
        const bool kept = ClipPolygonAgainstPlane(count, source.m_Vertices + first, plane, out, cuts);
        first += count;
        // Checked before kept, as an overflowed polygon may still hold points but is incomplete.
        if (out.m_Overflowed || cuts.m_Overflowed)
            return false;
        if (kept && !destination.Add(out.m_Data, out.m_Count))
            return false;
    }
    if (closeCut && cuts.m_Count > 0 && !destination.Add(cuts.m_Data, cuts.m_Count))
        return false;
    return true;
}
}

bool ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out)
{
    // Clearing first means a false return leaves out empty, as nothing is added until the clipping
    // has succeeded.
    out.clear();
    dynamic_array<FrustumClipScratch> scratchHolder(1, kMemTempAlloc);
    FrustumClipScratch& scratch = scratchHolder[0];
    PolygonList* source = &scratch.m_Lists[0];
    PolygonList* destination = &scratch.m_Lists[1];
    for (const int* face : kFrustumFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        source->Add(quad, 4);
    }

    Plane planes[6];
    GetBoxPlanes(box, planes);
    for (int i = 0; i < 6; ++i)
    {
        // The closing polygon matters only to later planes, which must cut across it. The last
        // plane has none after it, and its crossing points are already in the clipped polygons.
        if (!ClipListAgainstPlane(*source, planes[i], i < 5, *destination, scratch))
            return false;
        // After the swap, source holds the newest result, also once the loop ends.
        std::swap(source, destination);
    }
    // The frustum lies wholly outside the box: a success with no points.
    if (source->m_PolygonCount == 0)
        return true;

    out.reserve(static_cast<uint64_t>(source->m_VertexCount) * 2);
    const Vector3f away = -direction;
    for (int i = 0; i < source->m_VertexCount; ++i)
    {
        const Vector3f& r = source->m_Vertices[i];
        out.push_back(r);
        float exit;
        // A vertex that rounding has left just outside the box may miss it, and then only the
        // vertex itself is output. A zero direction repeats the vertex.
        if (RayBoxExit(r, away, box, exit))
            out.push_back(r + away * exit);
    }
    return true;
}
