/*
 * Builds the view, projection and culling matrices from which shadow maps are drawn, and the
 * matrices that turn world positions into shadow texture coordinates. For a directional light the
 * camera frustum is found once, cut into slices by depth, and each slice is boxed in light space
 * and given an orthographic view; a second pass then moves the valid results into their atlas
 * tiles. Point and spot lights need no fitting, since their position, range and angle settle the
 * frustum. Results go into the job header, where a split counts as usable only once its valid flag
 * is set.
 */
#include "Runtime/Camera/Shadows/ShadowMapSplits.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Math/FrustumClipping.h"
#include "Runtime/Math/FrustumCorners.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// Light view placement: back from the fitted region by this share of its depth (or of the focus radius).
constexpr float kLightViewDistanceScale = 1.2f;
constexpr float kCascadeBorderTexels = 10.0f;
constexpr float kCascadeNearScale = 0.1f;
constexpr float kCascadeFarScale = 2.3f;
constexpr float kNearPlaneOffsetScale = 10.0f;
constexpr float kMinCascadeSliceFraction = 1e-5f;
constexpr float kUsableProjectionW = 1e-7f;
constexpr float kCubeFaceFieldOfView = 90.0f;
constexpr float kLocalNearRangeScale = 0.01f;
constexpr float kLocalNearLimit = 0.1f;
constexpr float kPointFarRangeScale = 1.01f;

// World to face space per cube face (+X, -X, +Y, -Y, +Z, -Z), one row each; the face looks along the negated third row.
const Vector3f kCubeFaceRows[kShadowCubeFaceCount][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

// The light's axes in world space. They must be unit length and perpendicular, because plain dot
// products with them are used as distances.
struct CascadeAxes
{
    Vector3f right, up, forward;
};

// A harmless placeholder that keeps the projection well formed for a cascade with nothing to draw.
// It leaves the valid flag alone, so the split stays unusable.
void SetInvalidCascadeProjection(ShadowMapSplit& split)
{
    split.projectionMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}

Vector3f ToCascadeLightSpace(const Vector3f& point, const Vector3f& origin, const CascadeAxes& axes)
{
    const Vector3f d = point - origin;
    return Vector3f(Dot(d, axes.right), Dot(d, axes.up), Dot(d, axes.forward));
}

// The comparisons are negated so that a NaN bound counts as empty too. A box with equal corners is
// a point and not empty.
bool IsEmptyFocusBounds(const MinMaxAABB& bounds)
{
    return !(bounds.m_Min.x <= bounds.m_Max.x) || !(bounds.m_Min.y <= bounds.m_Max.y) || !(bounds.m_Min.z <= bounds.m_Max.z);
}

// The configured near plane, but no closer than a hundredth of the range, with that floor capped
// at 0.1: range 5 gives at least 0.05, range 50 at least 0.1.
float LocalShadowNearPlane(const ShadowMapJobHeader& header)
{
    return std::max(header.shadowNearPlane, std::min(header.range * kLocalNearRangeScale, kLocalNearLimit));
}

// The camera frustum the cascades slice: from the inverse projection (camera
// space) for a stable fit that can use it, with the share of the shadow
// distance the cull sphere covers; else from clip to world, all of it.
struct CascadeFrustum
{
    Vector3f corners[8];
    bool cameraSpace = false;
    float fraction = 1.0f;
};

CascadeFrustum GetCascadeFrustum(const ShadowMapJobHeader& header)
{
    CascadeFrustum frustum;
    const ShadowCullData& camera = header.camera;
    Matrix4x4f inverseProjection;
    if (header.shadowProjection == 1 && InvertGeneralMatrix(header.stableProjection, inverseProjection))
    {
        const float* m = inverseProjection.m_Data;
        // The inverse projection applied to clip point (1, 1, 1, 1), a far corner, written out as
        // the sum of the columns. Its w is tested before the divide below.
        const Vector4f farCorner(m[0] + m[4] + m[8] + m[12], m[1] + m[5] + m[9] + m[13], m[2] + m[6] + m[10] + m[14],
                                 m[3] + m[7] + m[11] + m[15]);
        if (std::fabs(farCorner.w) > kUsableProjectionW && camera.projectionFar != 0.0f)
        {
            const float v = CalculateShadowCullSphereFraction(camera.isOrthographic, camera.fieldOfView);
            const float distance = Magnitude(farCorner.GetXYZ() / farCorner.w) / camera.projectionFar;
            const float q = distance * distance;
            if (q > 0.0f)
            {
                // In units of the shadow distance, the sphere is centred v along the view axis
                // with radius 1 - v, and q is the squared length of the corner ray at depth 1.
                // This is the larger root of t*t*q - 2*t*v + 2*v - 1 = 0, the depth where that ray
                // leaves the sphere: v = 0 and q = 2 give 0.707, v = 0.5 and q = 2 give 0.5. The
                // max keeps the root real when the ray misses the sphere.
                frustum.fraction = (v + std::sqrt(std::max(v * v + (1.0f - v) * (1.0f - v) * q - v * v * q, 0.0f))) / q;
                ComputeFrustumCorners(inverseProjection, frustum.corners);
                frustum.cameraSpace = true;
                return frustum;
            }
        }
    }
    Matrix4x4f clipToWorld;
    if (!InvertGeneralMatrix(camera.worldToClip, clipToWorld))
        clipToWorld = Matrix4x4f::identity;
    // These corners are in world space and cameraSpace stays false, which later tells the stable
    // fit not to transform the sphere centre again.
    ComputeFrustumCorners(clipToWorld, frustum.corners);
    return frustum;
}

// The light-space box of one cascade slice; false (invalid) when close fit leaves nothing.
bool FitCascadeSlice(const ShadowMapJobHeader& header, const CascadeFrustum& frustum, const Vector3f slice[8], const Vector3f& origin,
                     const CascadeAxes& axes, ShadowMapSplit& split, MinMaxAABB& box)
{
    if (header.shadowProjection == 1)
    {
        Vector3f center;
        float radius = 0.0f;
        FrustumSliceBoundingSphere(slice, center, radius);
        // Depth of the sphere centre along the view direction. In camera space that is simply z,
        // whose sign is dropped; in world space it is measured from the camera position.
        const float depth = frustum.cameraSpace ? std::fabs(center.z) : std::fabs(Dot(center - header.camera.position, header.camera.viewDirection));
        // Replaces the slice's end set by the caller: the sphere bulges past the slice, so the
        // cascade reaches further, though not beyond the shadow distance.
        split.farDistance = std::min(header.camera.shadowDistance, radius + depth);
        const Vector3f world = frustum.cameraSpace ? header.stableCameraToWorld.MultiplyPoint3(center) : center;
        split.sphereCenter = world;
        split.sphereRadius = radius;
        const Vector3f light = ToCascadeLightSpace(world, origin, axes);
        // A cube around the sphere has the same size whichever way the camera turns, so the texel
        // size holds steady under rotation.
        box = MinMaxAABB(light - Vector3f(radius, radius, radius), light + Vector3f(radius, radius, radius));
        return true;
    }
    dynamic_array<Vector3f> points(kMemTempJobAlloc);
    if (!ClipFrustumToBoxAndExtrude(slice, axes.forward, header.casterBounds, points) || points.empty())
        return false;
    // Starting from the first point is why an empty list has to be rejected above.
    box.m_Min = box.m_Max = ToCascadeLightSpace(points[0], origin, axes);
    for (const Vector3f& point : points)
    {
        const Vector3f light = ToCascadeLightSpace(point, origin, axes);
        box.m_Min = Min(box.m_Min, light);
        box.m_Max = Max(box.m_Max, light);
    }
    return true;
}

// The cascade's light view and projection around its light-space box, moved by whole texels.
void PlaceCascadeView(const ShadowMapJobHeader& header, const MinMaxAABB& box, const Vector3f& origin, const CascadeAxes& axes,
                      ShadowMapSplit& split)
{
    const Vector3f size = box.m_Max - box.m_Min;
    float width = size.x, height = size.y;
    const float tileWidth = static_cast<float>(std::max(header.tileWidth, 1));
    const float tileHeight = static_cast<float>(std::max(header.tileHeight, 1));
    // Cascades sharing an atlas get ten more texels across, five on each side: a width of 100 on a
    // 1000 texel tile becomes 101. The texel size below must be taken from the widened box, as
    // that is what the projection covers.
    if (header.cascadeCount > 1)
    {
        width += width / tileWidth * kCascadeBorderTexels;
        height += height / tileHeight * kCascadeBorderTexels;
    }
    split.texelSize = Vector2f(width / tileWidth, height / tileHeight);
    const float halfDepth = size.z * 0.5f;
    // The view sits 1.2 half depths behind the box centre, so the box spans 0.2 to 2.2 half depths
    // and the planes leave 0.1 spare at both ends. With a half depth of 50 the box lies from 10 to
    // 110 and the planes at 5 and 115. A near plane offset of 2 moves the near plane to -15, which
    // an orthographic projection allows.
    const float nearPlane = halfDepth * kCascadeNearScale - kNearPlaneOffsetScale * std::max(header.nearPlaneOffset, 0.0f);
    const float farPlane = halfDepth * kCascadeFarScale;

    const Vector3f local = box.GetCenter();
    const Vector3f center = origin + axes.right * local.x + axes.up * local.y + axes.forward * local.z;
    const double texelX = split.texelSize.x, texelY = split.texelSize.y;
    // Removes the remainder so the view lands on a whole multiple of the texel size, measured from
    // the world origin: 10.3 with texel 0.5 becomes 10.0, and -10.3 becomes -10.0. Without it
    // shadow edges would crawl as the camera moves. A zero texel size skips the fmod, which would
    // give NaN.
    const float snapX = texelX > 0.0 ? static_cast<float>(std::fmod(static_cast<double>(Dot(center, axes.right)), texelX)) : 0.0f;
    const float snapY = texelY > 0.0 ? static_cast<float>(std::fmod(static_cast<double>(Dot(center, axes.up)), texelY)) : 0.0f;
    const Vector3f position = center - axes.right * snapX - axes.up * snapY - axes.forward * (halfDepth * kLightViewDistanceScale);

    split.lightMatrix.SetBasisAndPosition(position, axes.right, axes.up, axes.forward);
    Matrix4x4f looking;
    // View space looks down its negative z axis, so forward is negated here, while lightMatrix
    // keeps the light's own direction.
    looking.SetBasisAndPosition(position, axes.right, axes.up, -axes.forward);
    if (!InvertAffineMatrix(looking, split.viewMatrix))
        split.viewMatrix = Matrix4x4f::identity;
    split.projectionMatrix.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, nearPlane, farPlane);
    split.cullingMatrix = split.projectionMatrix;
    MultiplyMatrices4x4(split.cullingMatrix, split.viewMatrix);
    split.worldToShadow = MakeShadowTextureMatrix(split.projectionMatrix, split.viewMatrix, header.usesReversedDepth != 0);
}
} // namespace

// The product is built left to right, so a point meets the view first and the 0.5 scale and offset
// last. Clip z of -1 ends at 0, or at 1 with reversed depth.
Matrix4x4f MakeShadowTextureMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedDepth)
{
    Matrix4x4f result = Matrix4x4f::identity;
    for (int32_t row = 0; row < 3; ++row)
    {
        result.Get(row, row) = 0.5f;
        result.Get(row, 3) = 0.5f;
    }
    Matrix4x4f deviceProjection = projection;
    if (reversedDepth)
        for (int32_t column = 0; column < 4; ++column)
            deviceProjection.Get(2, column) = -deviceProjection.Get(2, column);
    MultiplyMatrices4x4(result, deviceProjection);
    MultiplyMatrices4x4(result, view);
    return result;
}

void ComputeDirectionalCascades(ShadowMapJobHeader& header, const MinMaxAABB& focus)
{
    const int32_t n = header.cascadeCount;
    // Two cascades sit side by side and four form a 2 by 2 grid; other counts get a single tile. A
    // 2048 square map thus has tiles of 1024 by 2048 for two and 1024 by 1024 for four.
    header.cascadeColumns = n == 2 || n == 4 ? 2 : 1;
    header.cascadeRows = n == 4 ? 2 : 1;
    header.tileWidth = header.width / header.cascadeColumns;
    header.tileHeight = header.height / header.cascadeRows;
    const Matrix4x4f& lightToWorld = header.light->localToWorld;
    const CascadeAxes axes{lightToWorld.GetAxisX(), lightToWorld.GetAxisY(), lightToWorld.GetAxisZ()};
    const bool focusEmpty = IsEmptyFocusBounds(focus);
    const Vector3f focusCenter = focus.GetCenter();
    const float focusRadius = focusEmpty ? 0.0f : Magnitude(focus.m_Max - focus.m_Min) * 0.5f;
    const Vector3f origin = focusCenter - axes.forward * (focusRadius * kLightViewDistanceScale);

    const CascadeFrustum frustum = GetCascadeFrustum(header);
    const float nearDistance = header.camera.projectionNear;
    const float farDistance = header.camera.projectionFar;
    const float span = farDistance - nearDistance;
    // The share of the near to far range that shadows reach. With near 1, far 101, shadow distance
    // 51 and fraction 1 it is 0.5, so split ratios 0.2 and 0.4 become 0.1 and 0.2, that is depths
    // 11 and 21.
    const float a = span != 0.0f ? (frustum.fraction * header.camera.shadowDistance - nearDistance) / span : 0.0f;

    int32_t k = 0;
    for (int32_t row = 0; row < header.cascadeRows; ++row)
    {
        for (int32_t column = 0; column < header.cascadeColumns; ++column, ++k)
        {
            ShadowMapSplit& split = header.splits[k];
            // Clears results of an earlier run, so a cascade skipped below keeps the default
            // state.
            split = ShadowMapSplit();
            if (focusEmpty)
                SetInvalidCascadeProjection(split);
            else if (a > kMinCascadeSliceFraction)
            {
                const float from = a * header.splitRatios[k], to = a * header.splitRatios[k + 1];
                Vector3f slice[8];
                LerpFrustumCorners(frustum.corners, from, to, slice);
                // Both distances are set before the fit, because a stable fit overwrites
                // farDistance.
                split.nearDistance = nearDistance + span * from;
                split.farDistance = nearDistance + span * to;
                MinMaxAABB box;
                if (FitCascadeSlice(header, frustum, slice, origin, axes, split, box))
                {
                    PlaceCascadeView(header, box, origin, axes, split);
                    split.valid = 1;
                }
                else
                    SetInvalidCascadeProjection(split);
            }
            // The radius is stored squared, ready to compare with a squared distance. Only a
            // stable fit sets the sphere; otherwise the split's defaults are stored.
            header.splitSpheres[k] = Vector4f(split.sphereCenter, split.sphereRadius * split.sphereRadius);
        }
    }
    header.splitsComputed = k;

    k = 0;
    for (int32_t row = 0; row < header.cascadeRows; ++row)
    {
        for (int32_t column = 0; column < header.cascadeColumns; ++column, ++k)
        {
            // An invalid cascade leaves its entry in header.worldToShadow as it was, so check the
            // flag before using that matrix.
            if (!header.splits[k].valid)
                continue;
            // Shrinks the 0 to 1 texture range to one tile and shifts it there. For the last of
            // four cascades, x and y are halved and offset by 0.5, covering 0.5 to 1. The split's
            // own worldToShadow stays relative to its tile.
            Matrix4x4f atlas = Matrix4x4f::identity;
            atlas.Get(0, 0) = 1.0f / static_cast<float>(header.cascadeColumns);
            atlas.Get(1, 1) = 1.0f / static_cast<float>(header.cascadeRows);
            atlas.Get(0, 3) = static_cast<float>(column) / static_cast<float>(header.cascadeColumns);
            atlas.Get(1, 3) = static_cast<float>(row) / static_cast<float>(header.cascadeRows);
            MultiplyMatrices4x4(atlas, header.splits[k].worldToShadow);
            header.worldToShadow[k] = atlas;
        }
    }
}

void ComputePointLightFaces(ShadowMapJobHeader& header)
{
    const float nearPlane = LocalShadowNearPlane(header);
    const float farPlane = header.range * kPointFarRangeScale;
    Matrix4x4f translation;
    translation.SetTranslate(-header.lightPosition);
    for (int32_t face = 0; face < kShadowCubeFaceCount; ++face)
    {
        const Vector3f(&rows)[3] = kCubeFaceRows[face];
        Matrix4x4f view;
        view.SetBasisRows(rows[0], rows[1], rows[2]);
        // The light is moved to the origin before the face rotation. Six square 90 degree views
        // then cover every direction without overlap.
        MultiplyMatrices4x4(view, translation);
        header.cubeViews[face] = view;
        header.cubeProjections[face].SetPerspective(kCubeFaceFieldOfView, 1.0f, nearPlane, farPlane);
        header.cubeDirections[face] = -rows[2];
    }
}

void ComputeSpotLightSplit(ShadowMapJobHeader& header)
{
    Matrix4x4f view;
    // The spot light shines along its local positive z while the projection looks down negative z,
    // hence the flip after worldToLocal.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(view, header.light->worldToLocal);
    Matrix4x4f projection;
    projection.SetPerspective(header.light->spotAngle, 1.0f, LocalShadowNearPlane(header), header.range);
    header.spotView = view;
    header.spotProjection = projection;
    header.worldToShadow[0] = MakeShadowTextureMatrix(projection, view, header.usesReversedDepth != 0);
    ShadowMapSplit& split = header.splits[0];
    split = ShadowMapSplit();
    split.valid = 1;
    split.viewMatrix = view;
    split.projectionMatrix = projection;
    split.cullingMatrix = projection;
    MultiplyMatrices4x4(split.cullingMatrix, view);
    split.worldToShadow = header.worldToShadow[0];
}
