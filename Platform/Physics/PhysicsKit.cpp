/*
 * Hands the making of the foundation and the physics object to a back end, and does the kit's pose
 * arithmetic. Both creators look up the back end on each call, so SetBackEnd changes later
 * creations and leaves existing objects alone. The installed table is kept by pointer, not copied,
 * so it has to outlive its use. The pose functions expect unit quaternions and turn before they
 * translate.
 */
#include "Platform/Physics/PhysicsKit.h"
#include <cmath>
#include "Platform/Physics/Bullet/BulletBackEnd.h"

namespace PhysicsKit
{
namespace
{
const BackEnd* gInstalledBackEnd = nullptr;

const BackEnd& CurrentBackEnd()
{
    static const BackEnd kBulletBackEnd{&CreateBulletFoundation, &CreateBulletPhysics};
    return gInstalledBackEnd ? *gInstalledBackEnd : kBulletBackEnd;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

Foundation* CreateFoundation(AllocatorCallback& allocator, ErrorCallback& errors)
{
    return CurrentBackEnd().createFoundation(allocator, errors);
}

Physics* CreatePhysics(Foundation& foundation, const TolerancesScale& scale)
{
    return CurrentBackEnd().createPhysics(foundation, scale);
}

void SetBackEnd(const BackEnd* backEnd)
{
    gInstalledBackEnd = backEnd;
}

uint32_t CreateRegionsFromWorldBounds(const Bounds& world, uint32_t subdivisions, Bounds* regions, uint32_t capacity)
{
    const float width = (world.maximum.x - world.minimum.x) / static_cast<float>(subdivisions);
    const float depth = (world.maximum.z - world.minimum.z) / static_cast<float>(subdivisions);
    uint32_t written = 0;
    for (uint32_t j = 0; j < subdivisions; ++j)
    {
        for (uint32_t i = 0; i < subdivisions; ++i)
        {
            if (written < capacity)
            {
                Bounds& region = regions[written];
                region.minimum = {world.minimum.x + width * static_cast<float>(i), world.minimum.y, world.minimum.z + depth * static_cast<float>(j)};
                region.maximum = {region.minimum.x + width, world.maximum.y, region.minimum.z + depth};
            }
            // Counted even when nothing is written: 4 subdivisions with room for 10 write 10
            // regions and answer 16.
            ++written;
        }
    }
    return written;
}

Vec3 Rotate(const Quat& q, const Vec3& v)
{
    // v + 2w (u × v) + 2 u × (u × v), u the vector part.
    const Vec3 u{q.x, q.y, q.z};
    // For a quarter turn about Y and v = (1, 0, 0), t2 is (0, 0, -1.414) and c is (-1, 0, 0),
    // which gives (0, 0, -1).
    const Vec3 t = Cross(u, v);
    const Vec3 t2{t.x * 2.0f, t.y * 2.0f, t.z * 2.0f};
    const Vec3 c = Cross(u, t2);
    return {v.x + q.w * t2.x + c.x, v.y + q.w * t2.y + c.y, v.z + q.w * t2.z + c.z};
}

Pose Multiply(const Pose& a, const Pose& b)
{
    // Applies b first, then a: b's position is turned by a before a's is added, so swapping the
    // arguments gives another pose.
    Pose result;
    result.q = {a.q.w * b.q.x + a.q.x * b.q.w + a.q.y * b.q.z - a.q.z * b.q.y, a.q.w * b.q.y - a.q.x * b.q.z + a.q.y * b.q.w + a.q.z * b.q.x,
                a.q.w * b.q.z + a.q.x * b.q.y - a.q.y * b.q.x + a.q.z * b.q.w, a.q.w * b.q.w - a.q.x * b.q.x - a.q.y * b.q.y - a.q.z * b.q.z};
    const Vec3 moved = Rotate(a.q, b.p);
    result.p = {a.p.x + moved.x, a.p.y + moved.y, a.p.z + moved.z};
    return result;
}

Pose Inverse(const Pose& pose)
{
    Pose result;
    // The conjugate undoes the rotation only for a unit quaternion.
    result.q = {-pose.q.x, -pose.q.y, -pose.q.z, pose.q.w};
    const Vec3 back = Rotate(result.q, pose.p);
    result.p = {-back.x, -back.y, -back.z};
    return result;
}

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool IsFinite(const Pose& pose)
{
    return IsFinite(pose.p) && IsFinite(pose.q);
}
} // namespace PhysicsKit
