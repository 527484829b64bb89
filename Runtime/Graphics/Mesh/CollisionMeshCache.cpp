/*
 * Keeps one convex and one triangle collision mesh per render mesh, each cooked by the physics
 * module on first request or taken from bytes cooked earlier. The cache owns both pointers and
 * hands them back to physics in Release. Without a physics module nothing is created and requests
 * return null.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace CollisionMeshCacheInternals
{
// Cook for faster simulation, clean the mesh, no engine-side welding.
constexpr int32_t kCacheCookingOptions = 14;
constexpr int32_t kPrebakeTriangleMesh = 0x10;
constexpr int32_t kPrebakeConvexMesh = 0x8;

// The identity matrix means the mesh is cooked in its own space, with no scale or placement baked
// in.
void* CreateCachedKitMesh(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    if (!physics)
        return nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    return physics->CreateMeshWithOptions(&mesh, convex, kCacheCookingOptions, identity, 0);
}
} // namespace CollisionMeshCacheInternals

// Forgets the pointers without releasing them, so meshes still owned here must go through Release
// instead.
void CollisionMeshCache::Reset()
{
    m_Convex = nullptr;
    m_Triangles = nullptr;
    m_Dirty = false;
}

void CollisionMeshCache::Release()
{
    if (IPhysics* physics = GetIPhysics())
    {
        if (m_Convex)
            physics->ReleaseConvexMesh(m_Convex);
        if (m_Triangles)
            physics->ReleaseTriangleMesh(m_Triangles);
    }
    m_Convex = nullptr;
    m_Triangles = nullptr;
}

void CollisionMeshCache::MarkDirty()
{
    if (HasAny())
        m_Dirty = true;
}

// A failed creation leaves null behind, so the next call tries again. m_Dirty is not consulted: a
// mesh already held is returned even after MarkDirty.
void* CollisionMeshCache::GetOrCreateTriangleMesh(Mesh& mesh)
{
    if (!m_Triangles)
        m_Triangles = CollisionMeshCacheInternals::CreateCachedKitMesh(mesh, false);
    return m_Triangles;
}

void* CollisionMeshCache::GetOrCreateConvexMesh(Mesh& mesh)
{
    if (!m_Convex)
        m_Convex = CollisionMeshCacheInternals::CreateCachedKitMesh(mesh, true);
    return m_Convex;
}

void CollisionMeshCache::Prebake(Mesh& mesh)
{
    if (mesh.GetMeshUsageFlags() & CollisionMeshCacheInternals::kPrebakeTriangleMesh)
        GetOrCreateTriangleMesh(mesh);
    if (mesh.GetMeshUsageFlags() & CollisionMeshCacheInternals::kPrebakeConvexMesh)
        GetOrCreateConvexMesh(mesh);
}

void CollisionMeshCache::AdoptBakedBytes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles)
{
    IPhysics* physics = GetIPhysics();
    if (!physics)
        return;
    // Refuses sizes above INT32_MAX because the physics call takes a signed 32-bit length.
    auto read = [physics](const dynamic_array<uint8_t>& bytes, bool isConvex) -> void* {
        if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
            return nullptr;
        return physics->CreateMeshFromCookedBytes(isConvex, bytes.data(), static_cast<int32_t>(bytes.size()));
    };
    if (void* mesh = read(convex, true))
    {
        // The old mesh is released only once its replacement exists, so empty or unreadable bytes
        // leave the current one in place.
        if (m_Convex)
            physics->ReleaseConvexMesh(m_Convex);
        m_Convex = mesh;
    }
    if (void* mesh = read(triangles, false))
    {
        if (m_Triangles)
            physics->ReleaseTriangleMesh(m_Triangles);
        m_Triangles = mesh;
    }
}
