/*
 * Finds when two moving convex shapes first come within a small target distance, by advancing a
 * time t1 in steps. Each round runs r2Distance at t1, which fills the simplex cache, and builds a
 * separating axis from that cache, so the order of the two matters. It then pulls a later time t2
 * back from the end of the interval until the separation along the axis is close to the target,
 * and t1 moves there for the next round. The search ends as overlapped, touching, separated or
 * failed, with a time for each.
 */
#include <cmath>
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"

namespace
{
// The separating axis of two proxies built from a GJK simplex, evaluated at
// any time of the sweeps.
struct R2SeparationFunction
{
    // For e_points the axis is fixed in world space. For the face types it is stored in the local
    // frame of the proxy that owns the face, and turns with it.
    enum Type
    {
        e_points,
        e_faceA,
        e_faceB
    };

    // Borrowed, not copied: both proxies must outlive this object.
    const r2DistanceProxy* proxyA;
    const r2DistanceProxy* proxyB;
    r2Sweep sweepA, sweepB;
    Type type;
    // The middle of the face, in its proxy's frame; not set for e_points.
    r2Vec2 localPoint;
    r2Vec2 axis;

    float Initialize(const r2SimplexCache* cache, const r2DistanceProxy* pA, const r2Sweep& sA,
                     const r2DistanceProxy* pB, const r2Sweep& sB, float t1)
    {
        proxyA = pA;
        proxyB = pB;
        sweepA = sA;
        sweepB = sB;
        r2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        // One vertex on each proxy: the axis runs from A to B, and its length before normalizing
        // is the separation.
        if (cache->count == 1)
        {
            type = e_points;
            const r2Vec2 pointA = r2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            const r2Vec2 pointB = r2Mul(xfB, proxyB->GetVertex(cache->indexB[0]));
            axis = pointB - pointA;
            return axis.Normalize();
        }
        // Two points on one proxy make a face; the other proxy gives the point.
        const bool faceOnB = cache->indexA[0] == cache->indexA[1];
        // With indexA {2, 2} and indexB {0, 1}, A gives a single vertex and B the face.
        type = faceOnB ? e_faceB : e_faceA;
        if (faceOnB)
            return InitializeFace(*proxyB, cache->indexB, xfB, proxyA->GetVertex(cache->indexA[0]), xfA);
        return InitializeFace(*proxyA, cache->indexA, xfA, proxyB->GetVertex(cache->indexB[0]), xfB);
    }

    // The face axis of two vertices of `face`, turned so that the other
    // proxy's point lies on its positive side; returns that point's separation.
    float InitializeFace(const r2DistanceProxy& face, const uint8_t* faceIndices, const r2Transform& xfFace,
                         const r2Vec2& otherVertex, const r2Transform& xfOther)
    {
        const r2Vec2 v1 = face.GetVertex(faceIndices[0]);
        const r2Vec2 v2 = face.GetVertex(faceIndices[1]);
        axis = r2Cross(v2 - v1, 1.0f);
        axis.Normalize();
        localPoint = 0.5f * (v1 + v2);
        const r2Vec2 normal = r2Mul(xfFace.q, axis);
        float s = r2Dot(r2Mul(xfOther, otherVertex) - r2Mul(xfFace, localPoint), normal);
        // The cross product may point to either side of the edge, depending on the order of the
        // two vertices, so the sign is settled by the other proxy's point.
        if (s < 0.0f)
        {
            axis = -axis;
            s = -s;
        }
        return s;
    }

    // The deepest points along the axis at t, and their separation.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        r2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t);
        sweepB.GetTransform(&xfB, t);
        *indexA = -1;
        *indexB = -1;
        // A proxy that owns the face needs no support vertex; its index stays -1, and Evaluate
        // does not read it for that type.
        if (type != e_faceB)
        {
            // The vertex of B furthest against the normal is the one closest to A, or deepest in
            // it. The direction is turned into B's frame because the vertices are stored there.
            const r2Vec2 normal = type == e_points ? axis : r2Mul(xfA.q, axis);
            *indexB = proxyB->GetSupport(r2MulT(xfB.q, -normal));
        }
        if (type != e_faceA)
        {
            // For e_points the two negations cancel, so A is searched along the axis, towards B.
            const r2Vec2 normal = type == e_points ? -axis : r2Mul(xfB.q, axis);
            *indexA = proxyA->GetSupport(r2MulT(xfA.q, -normal));
        }
        return Evaluate(*indexA, *indexB, t);
    }

    // With the indices held fixed, the separation depends on t alone, which is what the root
    // search needs. It is negative once the points have passed each other along the axis.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        r2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t);
        sweepB.GetTransform(&xfB, t);
        switch (type)
        {
        case e_points:
        {
            const r2Vec2 pointA = r2Mul(xfA, proxyA->GetVertex(indexA));
            const r2Vec2 pointB = r2Mul(xfB, proxyB->GetVertex(indexB));
            return r2Dot(pointB - pointA, axis);
        }
        case e_faceA:
        {
            const r2Vec2 normal = r2Mul(xfA.q, axis);
            const r2Vec2 pointA = r2Mul(xfA, localPoint);
            const r2Vec2 pointB = r2Mul(xfB, proxyB->GetVertex(indexB));
            return r2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const r2Vec2 normal = r2Mul(xfB.q, axis);
            const r2Vec2 pointB = r2Mul(xfB, localPoint);
            const r2Vec2 pointA = r2Mul(xfA, proxyA->GetVertex(indexA));
            return r2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }
};
} // namespace

void r2TimeOfImpact(r2TOIOutput* output, const r2TOIInput* input)
{
    output->state = r2TOIOutput::e_unknown;
    output->t = input->tMax;

    const r2DistanceProxy* proxyA = &input->proxyA;
    const r2DistanceProxy* proxyB = &input->proxyB;
    // Normalize changes a sweep and the input is const, so it works on copies.
    r2Sweep sweepA = input->sweepA;
    r2Sweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();
    const float tMax = input->tMax;

    const float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // The shapes aim to overlap by three slops within their radii, but their cores stay at least
    // one slop apart. A total radius of 10 slops gives a target of 7, accepted from 6.75 to 7.25;
    // a total of 2 gives a target of 1.
    const float target = r2MaxFloat(r2::kLinearSlop, totalRadius - 3.0f * r2::kLinearSlop);
    const float tolerance = 0.25f * r2::kLinearSlop;

    float t1 = 0.0f;
    // Lives outside the loop, so each r2Distance call gets the simplex left by the round before.
    r2SimplexCache cache;
    r2DistanceInput distanceInput;
    distanceInput.proxyA = *proxyA;
    distanceInput.proxyB = *proxyB;
    // Distances are between the cores, since the target already accounts for the radii.
    distanceInput.useRadii = false;

    for (int32_t iteration = 0; iteration < r2::kTOIIterations; ++iteration)
    {
        r2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);
        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        r2DistanceOutput distanceOutput;
        r2Distance(&distanceOutput, &cache, &distanceInput);

        // Cores that touch or overlap give no usable axis, so the search ends with time 0,
        // whatever t1 has reached.
        if (distanceOutput.distance <= 0.0f)
        {
            output->state = r2TOIOutput::e_overlapped;
            output->t = 0.0f;
            return;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = r2TOIOutput::e_touching;
            output->t = t1;
            return;
        }

        R2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        float t2 = tMax;
        // Each pass looks for the deepest points again, because another vertex may lead at the
        // earlier t2.
        for (int32_t pushBack = 0; pushBack < r2::kMaxPolygonVertices; ++pushBack)
        {
            int32_t indexA = 0, indexB = 0;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);
            // The first pass tests tMax itself: if even the deepest points are beyond the target
            // there, this axis keeps the shapes apart at the end of the motion.
            if (s2 > target + tolerance)
            {
                output->state = r2TOIOutput::e_separated;
                output->t = tMax;
                return;
            }
            // Close enough to the target at t2: t1 advances, and the next round builds a new axis
            // there.
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }
            // The points that are deepest at t2, measured at t1, give the other end of the
            // bracket.
            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // These points are already too close at t1, so no crossing lies between t1 and t2 to
            // search for.
            if (s1 < target - tolerance)
            {
                output->state = r2TOIOutput::e_failed;
                output->t = t1;
                return;
            }
            if (s1 <= target + tolerance)
            {
                output->state = r2TOIOutput::e_touching;
                output->t = t1;
                return;
            }

            // Root of s(t) = target on [a1, a2]: secant on odd, bisection on even iterations.
            float a1 = t1, a2 = t2;
            // a1 keeps a separation above the target and a2 one at or below it, so s2 - s1 is
            // never zero. With s1 5, s2 1, target 2 and the interval [0, 1], the secant gives
            // 0.75. Bisection halves the interval even when the secant moves only one end slowly.
            for (int32_t rootIteration = 1; rootIteration <= r2::kRootFinderIterations; ++rootIteration)
            {
                float t;
                if (rootIteration & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                const float s = fcn.Evaluate(indexA, indexB, t);
                if (std::fabs(s - target) < tolerance)
                {
                    // Only t2 is pulled back; the next pass checks whether other points are deeper
                    // at that time.
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
            }
        }
    }
    // The rounds ran out before the distance settled; t1 is the latest time reached.
    output->state = r2TOIOutput::e_failed;
    output->t = t1;
}
